#pragma once
#include "scanner/scanner_engine.h"

/// Converts standard input into the output stream, on one thread or with worker threads
/// as the input and the machine allow. A failed scan writes its message after the HTML
/// converted so far and ends the process with status 2.
void convertStandardInput();

/// Writes the message of a failed scan after the HTML converted so far and ends the
/// process with status 2.
[[noreturn]] void scanFailed(ScanStatus status);
