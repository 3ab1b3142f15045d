#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
// Each worker needs a few chunks of its own, or it is started for nothing.
constexpr long long kInputPerWorker = 512 * 1024;
constexpr int kMostWorkers = 6;

// Processors this process may use that nothing else wants right now. The run queue of the
// whole machine is counted (the fourth field of /proc/loadavg, which includes this
// thread): on a busy machine a worker would only take time from someone else, and its
// turn to write would wait behind them.
int idleProcessors() {
    cpu_set_t cpus;
    int allowed = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) online = allowed;
    long running = 1;
    int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[128];
        ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n > 0) {
            text[n] = '\0';
            double averages[3];
            long total;
            if (std::sscanf(text, "%lf %lf %lf %ld/%ld", &averages[0], &averages[1], &averages[2], &running, &total) != 5)
                running = 1;
        }
    }
    long idle = online - (running > 1 ? running - 1 : 0);
    if (idle > allowed) idle = allowed;
    return idle > 0 ? static_cast<int>(idle) : 0;
}

// Threads for converting standard input, besides the main one: none unless the input is
// a large regular file and nobody watches the output line by line. QUILLMARK_THREADS
// sets the number (0: none).
int workerCount(bool interactive) {
    if (interactive || outputStream == nullptr || outputStream->flushLines) return 0;
    struct stat st;
    if (::fstat(0, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    off_t at = ::lseek(0, 0, SEEK_CUR);
    if (at < 0 || st.st_size - at < kParallelFrom) return 0;
    if (const char* wanted = std::getenv("QUILLMARK_THREADS")) {
        int n = std::atoi(wanted);
        return n < 0 ? 0 : n > 64 ? 64 : n;
    }
    // The main thread mostly waits for the kernel, so it does not need a processor of its own.
    int workers = idleProcessors();
    if (workers < 2) return 0;
    long long bySize = (st.st_size - at) / kInputPerWorker;
    if (workers > bySize) workers = static_cast<int>(bySize);
    return workers > kMostWorkers ? kMostWorkers : workers;
}

}  // namespace

int runScanner() {
    static FdSource standardInput(0);
    // Created once and kept for the life of the process, like the rest of the run.
    static TextInput* input = new TextInput(standardInput, ::isatty(0) == 1);
    ScanStatus status;
    if (int workers = workerCount(input->interactive())) {
        ParallelPlan plan;
        plan.workers = workers;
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
