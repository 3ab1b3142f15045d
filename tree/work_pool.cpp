/*
 * Worker threads draw indexes from one shared atomic counter, so no index is handed out twice and
 * a slow task holds up only its own thread. The caller sleeps between progress reports and joins
 * the threads once the last worker has signed off.
 */
#include "tree/work_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "support/processors.h"

unsigned treeThreads() {
    if (const char* set = std::getenv("QUILLMARK_THREADS")) {
        // strtol gives 0 for text without a leading number, which becomes one thread; 1000 is cut
        // to 256.
        long n = std::strtol(set, nullptr, 10);
        return n < 1 ? 1u : n > 256 ? 256u : static_cast<unsigned>(n);
    }
    return static_cast<unsigned>(allowedProcessors());
}

void runTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& run,
              const std::function<void(std::size_t)>& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            run(i);
            done.fetch_add(1);
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so the waiting caller cannot miss the last worker's
        // notification.
        if (--running == 0) finished.notify_all();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; }))
            if (progress) progress(done.load());
    }
    for (std::thread& t : pool) t.join();
    if (progress) progress(count);
}
