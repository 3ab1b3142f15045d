#!/usr/bin/env bash
# Smoke run of the benchmark: the script works and quillmark's outputs are produced.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 bench/run --quick
