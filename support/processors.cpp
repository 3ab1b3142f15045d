/*
 * Counts the calling thread's affinity mask, falling back to 1 on failure.
 */
#include "support/processors.h"

#include <sched.h>

int allowedProcessors() {
    cpu_set_t cpus;
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    int n = CPU_COUNT(&cpus);
    return n > 0 ? n : 1;
}
