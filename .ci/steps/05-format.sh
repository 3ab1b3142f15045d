#!/bin/bash
# Fails when a tracked C++ file is not laid out as .clang-format says, and names the
# files; `clang-format-14 -i FILE` puts one right. clang-format 14 exactly: another
# version may lay the same code out otherwise. Runs from the repository root.
set -euo pipefail

say() { printf '05-format: %s\n' "$*"; }

.ci/install-deps clang-format-14
format=clang-format-14

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${#files[@]}" -eq 0 ]; then
    say "FAILED: no C++ files found (not a git checkout?)"
    exit 1
fi
unformatted=()
for f in "${files[@]}"; do
    "$format" --dry-run -Werror --style=file "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ "${#unformatted[@]}" -ne 0 ]; then
    say "FAILED: ${#unformatted[@]} file(s) not formatted:"
    for f in "${unformatted[@]}"; do
        say "  $f"
    done
    say "the first differences in ${unformatted[0]}:"
    "$format" --dry-run --style=file "${unformatted[0]}" 2>&1 | head -20 || true
    exit 1
fi
say "passed (${#files[@]} files)"
