#pragma once
// One task per file on all processors: `run(i)` for every i below `count`, each exactly
// once, on a fixed set of threads that take the next index as they finish one. The
// calling thread waits and, when asked, reports progress in between.
#include <cstddef>
#include <functional>

/// The number of threads the tree mode uses: QUILLMARK_THREADS when set (at least 1),
/// else the processors the system reports.
unsigned treeThreads();

/// `progress(done)` is called on the calling thread now and then while tasks run, and
/// once at the end with `count`; it may be empty.
void runTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& run,
              const std::function<void(std::size_t)>& progress);
