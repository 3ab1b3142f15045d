#include "scanner/input_scan.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scanner/parallel_scan.h"
#include "scanner/stream_scan.h"
#include "support/exit_status.h"
#include "support/processors.h"
#include "support/messages.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text_input.h"

namespace {

// Below this, starting threads costs more than they save.
constexpr long long kParallelFrom = 1024 * 1024;
// Each worker needs a few chunks of its own, or it is started for nothing.
constexpr long long kInputPerWorker = 2 * static_cast<long long>(ParallelPlan().chunkSize);
// More would not be fed (the reading and the writing in order are one thread's each), and
// their buffers would take a run beyond 8 MB.
constexpr int kMostWorkers = 5;

// The number of threads that are runnable on the whole machine right now, this one
// included (the fourth field of /proc/loadavg), or 1 if it cannot be read.
long runnableThreads() {
    int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    char text[128];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 1;
    text[n] = '\0';
    double averages[3];
    long running, total;
    if (std::sscanf(text, "%lf %lf %lf %ld/%ld", &averages[0], &averages[1], &averages[2], &running, &total) != 5)
        return 1;
    return running > 0 ? running : 1;
}

// Processors this process may use that nothing else wants right now. On a busy machine
// a worker would only take time from someone else, and its turn to write would wait
// behind them. The run queue is the whole machine's: which of them our affinity mask
// holds is not known, so a mask of few processors on a busy machine may count some
// that are taken.
int idleProcessors() {
    int allowed = allowedProcessors();
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online < allowed) online = allowed;
    long idle = online - (runnableThreads() - 1);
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
    long long workers = idleProcessors();
    long long bySize = (st.st_size - at) / kInputPerWorker;
    if (workers > bySize) workers = bySize;
    // One worker alone would only add a hand-off to the work of one thread.
    if (workers < 2) return 0;
    return workers > kMostWorkers ? kMostWorkers : static_cast<int>(workers);
}

// For the tests only: QUILLMARK_TEST_THREAD_LOG names a file that gets one line per run
// saying how many workers started and how many chunks they converted, so a test can tell
// that the threads it compares really ran. Standard error stays as it is.
void logThreads(const ParallelStats& stats) {
    const char* name = std::getenv("QUILLMARK_TEST_THREAD_LOG");
    if (name == nullptr) return;
    int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[96];
    int n = std::snprintf(line, sizeof line, "workers %d chunks %zu taken %zu\n", stats.workers, stats.chunks,
                          stats.taken);
    if (n > 0) (void)!::write(fd, line, static_cast<std::size_t>(n));
    ::close(fd);
}

}  // namespace

void scannerFatal(const char* message) {
    errorLine(message);
    std::exit(kExitScannerFatal);
}

int runScanner(const PieceSink& sink) {
    static FdSource standardInput(0);
    // Created once and kept for the life of the process, like the rest of the run.
    static TextInput* input = new TextInput(standardInput, ::isatty(0) == 1);
    ScanStatus status;
    ParallelStats stats;
    if (int workers = workerCount(input->interactive())) {
        ParallelPlan plan;
        plan.workers = workers;
        status = runParallel(sink, *input, plan, &stats);
    } else {
        status = scanStream(sink, *input);
    }
    logThreads(stats);
    if (status != ScanStatus::done) scannerFatal(scanStatusMessage(status));
    return 0;
}
