#pragma once
// The default mode's entry point: standard input converted by the scanner, on this thread
// or, for a large regular file on an idle machine, with worker threads besides.
#include "scanner/scanner_engine.h"

/// Converts standard input into the output stream through `sink`, on one thread or with worker threads
/// as the input and the machine allow, and returns 0 at its end. A failed scan ends the
/// process through scannerFatal.
int runScanner(const PieceSink& sink);

/// Writes `message` and a line feed on standard error, after the HTML converted so far,
/// and ends the process with status 2.
[[noreturn]] void scannerFatal(const char* message);
