#pragma once
// How many processors this process may run on: its affinity mask, which taskset, a
// container's CPU set or a batch system narrow, and which the count of processors
// online knows nothing about.

/// At least 1.
int allowedProcessors();
