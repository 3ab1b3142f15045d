#!/bin/bash
# The scanner classifies its input in blocks with SIMD compares where the processor has
# them; the portable classifier must give the same HTML. The whole suite runs once more
# on a build that has only the portable one (where the lexer and writer of -modern also
# take their byte-by-byte ways).
set -euo pipefail
cmake --workflow --preset scalar
