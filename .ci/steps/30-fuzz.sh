#!/bin/bash
# Short libFuzzer runs of the scanner, the modern lexer and the tags reader (60 s each) from seeds made
# of the test fixtures. Any crash, sanitizer report, broken invariant, leak or hang fails
# the step; the failing input is kept and its path printed. Runs as root from the
# repository root. Long runs and AFL++ are described in fuzz/README.md.
set -euo pipefail

say() { printf '30-fuzz: %s\n' "$*"; }
seconds=${QUILLMARK_FUZZ_SECONDS:-60}

.ci/install-deps clang
# clang's own libFuzzer runtime ships separately on Debian.
if [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    pkg="libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
    .ci/install-deps "$pkg"
fi

say "building the fuzz preset"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d /tmp/quillmark-fuzz.XXXXXX)
python3 fuzz/make_seeds.py "$work/seeds"

failed=0
run_target() {
    local target=$1 dict=$2
    shift 2
    mkdir -p "$work/corpus-$target" "$work/artifacts-$target"
    say "$target for ${seconds}s"
    if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -dict="$dict" -artifact_prefix="$work/artifacts-$target/" "$@" \
        "$work/corpus-$target" "$work/seeds/${target%_fuzzer}" >"$work/$target.log" 2>&1; then
        say "FAILED: $target; log $work/$target.log, inputs in $work/artifacts-$target/"
        grep -E 'invariant broken|ERROR|SUMMARY|first difference' "$work/$target.log" | head -20 || true
        failed=1
        return
    fi
    # The last status line and the final counters, for the record.
    grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -1 || true
    grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
}

run_target scanner_fuzzer "$work/seeds/java.dict" -max_len=16384
run_target modern_lexer_fuzzer "$work/seeds/modern.dict" -max_len=16384
run_target tags_fuzzer fuzz/tags.dict

if [ "$failed" -ne 0 ]; then
    say "FAILED"
    exit 1
fi
rm -rf "$work"
say "passed"
