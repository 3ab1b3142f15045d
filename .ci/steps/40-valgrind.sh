#!/bin/bash
# The unit tests and the real program under valgrind memcheck, on a plain build (no
# sanitizers: they and valgrind exclude each other). Any invalid read or write, use of
# uninitialised memory, bad free or (for the program) unexpected leak fails the step.
# Runs as root from the repository root.
set -euo pipefail

say() { printf '40-valgrind: %s\n' "$*"; }
fail() { say "FAILED: $*"; exit 1; }

.ci/install-deps valgrind

say "building the plain preset"
cmake --preset plain >/dev/null
cmake --build --preset plain

repo=$(pwd)
bin=$repo/build/plain/quillmark
work=$(mktemp -d /tmp/quillmark-valgrind.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Memcheck reports with a status of its own, so they cannot be mistaken for the
# program's statuses 1 and 2.
memcheck=(valgrind -q --error-exitcode=99 --track-origins=yes)

# The unit tests rebuild the program's never-freed emitters and tables for every case and
# drop the old ones on purpose, so leaks say nothing there: only memory errors count.
# Memcheck runs one thread at a time, many times slower: a quarter of the generated
# differential cases, as under the sanitizers (the full set runs in the release suite).
say "unit tests"
QUILLMARK_DIFFERENTIAL_SCALE=0.25 "${memcheck[@]}" --leak-check=no "$repo/build/plain/tests/quillmark_tests" --gtest_brief=1 \
    >"$work/unit.log" 2>&1 || { tail -40 "$work/unit.log"; fail "unit tests under memcheck"; }

# The program keeps its tables, emitters and buffers until it ends: they are still
# reachable then and are not reported, so any leak memcheck finds is real.
program=("${memcheck[@]}" --leak-check=full --show-leak-kinds=definite,indirect,possible
         --errors-for-leak-kinds=definite,indirect,possible "$bin")

# run NAME EXPECTED-STATUS ARGS...: in a scratch dir prepared by the caller.
run() {
    local name=$1 want=$2 status=0
    shift 2
    (cd "$work/$name" && "${program[@]}" "$@" <"$work/$name/stdin" >"$work/$name/stdout" 2>"$work/$name/stderr") ||
        status=$?
    if [ "$status" = 99 ] || grep -q '^==[0-9]*==' "$work/$name/stderr"; then
        cat "$work/$name/stderr"
        fail "$name: memcheck reported errors"
    fi
    [ "$status" = "$want" ] || { cat "$work/$name/stderr"; fail "$name: status $status, expected $want"; }
    say "$name ok"
}
scratch() {
    mkdir -p "$work/$1"
    : >"$work/$1/stdin"
}

scratch worked-example
cp tests/e2e/cases/tags-worked-example/files/* "$work/worked-example/"
cp tests/e2e/cases/cli-worked-example/files/A.java "$work/worked-example/"
run worked-example 0 A.java A.html -doc -tab=4

scratch tags-error-after-rows
printf 'keyword blue b ;\ntype red i , u ;\nstring green bold ;\n' >"$work/tags-error-after-rows/tags.qmk"
cp examples/Hello.java "$work/tags-error-after-rows/stdin"
run tags-error-after-rows 0

scratch every-byte
python3 -c 'import sys; sys.stdout.buffer.write(bytes(b for b in range(256) if b != 26) * 40 + b"\r\n/* a\0b */\n\x1a tail")' \
    >"$work/every-byte/in.java"
run every-byte 0 in.java out.html -tab=3

scratch token-too-large
python3 -c 'import sys; sys.stdout.buffer.write(b"int x; /*" + b" " * 20000 + b"\n")' >"$work/token-too-large/in.java"
run token-too-large 2 in.java out.html

# 2.3 MB: converted by worker threads.
scratch long-input
python3 -c 'import sys; sys.stdout.buffer.write(b"class A { int n = 10; /* c */ String s = \"a<b\"; } // x\n\t" * 40000)' \
    >"$work/long-input/in.java"
run long-input 0 in.java out.html -doc

# -modern: every byte value, tokens over lines, a text block left open, the stylesheet.
scratch modern
cp tests/browser/fixtures/Modern.java "$work/modern/"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 40 + b"\r\n/* a\0b\n c */ \"\\\"\" \x27\"\x27 0x1.8p3\n\"\"\"\n open")' \
    >"$work/modern/in.java"
run modern 0 in.java out.html -modern -doc -tab=3
run modern 0 Modern.java out.html -modern -doc
run modern 0 -css

scratch missing-input
run missing-input 1 absent.java out.html

# -tree: a small tree with cross-references, on worker threads, then an unchanged run and
# a run after a deletion (removals).
scratch tree
mkdir -p "$work/tree/src/p" "$work/tree/src/q r"
cp tests/browser/fixtures/Modern.java "$work/tree/src/p/"
printf 'package p;\nimport java.util.List;\npublic class A { List<B> bs; B.C c; }\nclass B { static class C {} }\n' \
    >"$work/tree/src/p/A.java"
printf 'package q;\nclass D extends p.A { p.A a; }\n' >"$work/tree/src/q r/D.java"
run tree 0 src site -tree
run tree 0 src site -tree
rm "$work/tree/src/q r/D.java"
run tree 0 src site -tree -tab=4

say "passed"
