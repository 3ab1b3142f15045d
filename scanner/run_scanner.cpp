#include <cstdlib>
#include <unistd.h>

#include "scanner/scanner_engine.h"
#include "support/exit_status.h"
#include "support/messages.h"
#include "support/text_input.h"

int runScanner() {
    static FdSource standardInput(0);
    // Created once and kept for the life of the process, like the rest of the run.
    static TextInput* input = new TextInput(standardInput, ::isatty(0) == 1);
    static ScannerEngine* engine = new ScannerEngine(*input);
    ScanStatus status = engine->run();
    if (status != ScanStatus::done) scannerFatal(scanStatusMessage(status));
    return 0;
}

void scannerFatal(const char* message) {
    errorLine(message);
    std::exit(exitScannerFatal);
}
