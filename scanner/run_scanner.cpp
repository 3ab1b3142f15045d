#include <cstdlib>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scanner/parallel_scan.h"
#include "scanner/scanner_engine.h"
#include "support/exit_status.h"
#include "support/messages.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text_input.h"

namespace {

// Below this, starting threads costs more than they save.
constexpr long long kParallelFrom = 1024 * 1024;
constexpr int kMostWorkers = 6;

// Threads for converting standard input, besides the main one: none unless the input is
// a large regular file and nobody watches the output line by line. QUILLMARK_THREADS
// sets the number (0: none).
int workerCount(bool interactive, int& available) {
    if (interactive || outputStream == nullptr || outputStream->flushLines) return 0;
    struct stat st;
    if (::fstat(0, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    off_t at = ::lseek(0, 0, SEEK_CUR);
    if (at < 0 || st.st_size - at < kParallelFrom) return 0;
    cpu_set_t cpus;
    available = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    if (const char* wanted = std::getenv("QUILLMARK_THREADS")) {
        int n = std::atoi(wanted);
        return n < 0 ? 0 : n > 64 ? 64 : n;
    }
    // The main thread mostly waits for the kernel, so it does not need a processor of its own.
    if (available < 2) return 0;
    return available > kMostWorkers ? kMostWorkers : available;
}

}  // namespace

int runScanner() {
    static FdSource standardInput(0);
    // Created once and kept for the life of the process, like the rest of the run.
    static TextInput* input = new TextInput(standardInput, ::isatty(0) == 1);
    ScanStatus status;
    int available = 1;
    if (int workers = workerCount(input->interactive(), available)) {
        ParallelPlan plan;
        plan.workers = workers;
        plan.spin = available > workers;
        status = runParallel(*input, plan);
    } else {
        static ScannerEngine* engine = new ScannerEngine(*input);
        status = engine->run();
    }
    if (status != ScanStatus::done) scannerFatal(scanStatusMessage(status));
    return 0;
}

void scannerFatal(const char* message) {
    errorLine(message);
    std::exit(exitScannerFatal);
}
