#pragma once
/// The whole program: command line, tags, emitters, input, output, conversion.
/// Returns the exit status.
int runQuillmark(int argc, char** argv);
