#!/bin/bash
# Renders converted Java files in headless Chromium and checks what a reader
# sees: the text of the <pre> and the colour and style of every character.
# Runs as root from the repository root, after the main build.
set -euo pipefail

say() { printf '60-browser: %s\n' "$*"; }

# Text needs a font to be laid out and to show in the screenshot.
.ci/install-deps chromium fonts-dejavu-core

work=$(mktemp -d /tmp/quillmark-browser.XXXXXX)
trap 'rm -rf "$work"' EXIT

bin=build/release/quillmark
if [ ! -x "$bin" ]; then
    say "no $bin yet, building one in $work/build"
    cmake --preset release -B "$work/build" -DQUILLMARK_BUILD_TESTS=OFF >"$work/configure.log" 2>&1 \
        || { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/build" -j"$(nproc)" --target quillmark >"$work/build.log" 2>&1 \
        || { cat "$work/build.log"; exit 1; }
    bin=$work/build/quillmark
fi

say "$(chromium --version 2>/dev/null)"
# The screenshots go to scratch files: the committed docs/screenshot*.png are
# refreshed by hand (see tests/browser/README.md), never by CI.
status=0
python3 tests/browser/check_rendering.py --quillmark "$bin" --screenshot "$work/screenshot.png" \
    --screenshot-modern "$work/screenshot-modern.png" --scheme-screenshots "$work" || status=$?
if [ "$status" -eq 77 ]; then
    say "FAILED: chromium still missing after the install"
    exit 1
fi
exit "$status"
