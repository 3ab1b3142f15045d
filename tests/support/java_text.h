#pragma once
// Java text for the tests of large inputs: comments and strings that span lines, CRLF
// lines, tabs and markup, the same bytes for the same arguments.
#include <cstddef>
#include <string>

/// `entries` classes, each with a comment, a string over two lines and a comment left
/// open to the next line.
std::string javaText(int entries);
/// As many entries as it takes to reach `size` bytes.
std::string javaTextOfSize(std::size_t size);
