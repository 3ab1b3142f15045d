#pragma once
// Every way the process can end, in one place.
enum ExitStatus : int {
    exitOk = 0,             // conversion finished (warnings included), or usage shown
    exitFileError = 1,      // input not opened, output not created or not written
    exitScannerFatal = 2,   // token too large, input read failure, no scanner buffer
    exitNoMemory = 255,     // operator new could not get memory
};
