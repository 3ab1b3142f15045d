#pragma once
// Every way the process can end, in one place.
constexpr int kExitOk = 0;            // conversion finished (warnings included), or usage shown
constexpr int kExitFileError = 1;     // input not opened, output not created or not written
constexpr int kExitScannerFatal = 2;  // token too large, input read failure, no scanner buffer
constexpr int kExitNoMemory = 255;    // operator new could not get memory
