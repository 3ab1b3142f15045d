#!/bin/bash
# Large inputs are converted by worker threads: the tests that drive them run again under
# ThreadSanitizer, which fails the step on any data race or lock-order problem.
set -euo pipefail
cmake --workflow --preset tsan
