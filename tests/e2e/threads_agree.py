#!/usr/bin/env python3
"""Large inputs, end to end: converting with worker threads gives the very same run.

    python3 tests/e2e/threads_agree.py --binary build/release/quillmark \
        --java-text build/release/tests/support/quillmark_java_text

Inputs of a few megabytes (worker threads start from 1 MB) are converted with
QUILLMARK_THREADS=0 (one thread), with 3 workers and with the default. Standard output,
standard error, the exit status and the output file must be byte for byte the same. The
runs with 3 workers must really have used them: the log the program writes for tests
(QUILLMARK_TEST_THREAD_LOG) must show three workers and chunks whose output a worker made.
The default may use none (a busy machine, few processors), so its log is only shown.
"""

import argparse
import os
import subprocess
import sys
import tempfile

TIMEOUT = 300  # seconds; only guards against a hang


def java_text(generator, size):
    """The tests' generated Java (tests/support/java_text.cpp), at least `size` bytes."""
    return subprocess.run([generator, str(size)], check=True, capture_output=True, timeout=TIMEOUT).stdout


def cases(generator):
    base = java_text(generator, 3 << 20)
    middle = len(base) // 2
    cut = base.index(b"\n", middle) + 1
    return {
        "java-to-file": (base, ["in.java", "out.html"]),
        "java-doc-tabs": (base, ["in.java", "out.html", "-doc", "-tab=3"]),
        "java-to-stdout": (base, ["in.java"]),
        "java-to-full-device": (base, ["in.java", "/dev/full"]),
        "token-too-large-midway": (base[:cut] + b"x" * 9000 + b"\n" + base[cut:], ["in.java", "out.html"]),
        "byte-26-midway": (base[:cut] + b"\x1a" + base[cut:], ["in.java", "out.html"]),
        "long-line-midway": (base[:cut] + b"w " * 200000 + b"\n" + base[cut:], ["in.java", "out.html"]),
        "long-comment-line-midway": (base[:cut] + b"/* " + b"w " * 200000 + b"\n" + base[cut:], ["in.java", "out.html"]),
    }


def run(binary, workdir, args, threads):
    """(status, stdout, stderr, out.html), and the thread log as a dict."""
    env = dict(os.environ)
    env.pop("QUILLMARK_THREADS", None)
    if threads is not None:
        env["QUILLMARK_THREADS"] = str(threads)
    log = os.path.join(workdir, "threads.log")
    env["QUILLMARK_TEST_THREAD_LOG"] = log
    out = os.path.join(workdir, "out.html")
    for path in (out, log):
        if os.path.exists(path):
            os.remove(path)
    done = subprocess.run([binary] + args, cwd=workdir, env=env, capture_output=True, timeout=TIMEOUT)
    html = open(out, "rb").read() if os.path.exists(out) else None
    words = open(log).read().split() if os.path.exists(log) else []
    threads_used = dict(zip(words[::2], map(int, words[1::2])))
    return (done.returncode, done.stdout, done.stderr, html), threads_used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--java-text", required=True, help="the program that writes the generated Java")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    failures = 0
    for name, (java, args) in cases(options.java_text).items():
        with tempfile.TemporaryDirectory() as workdir:
            with open(os.path.join(workdir, "in.java"), "wb") as f:
                f.write(java)
            one, _ = run(binary, workdir, args, 0)
            differences = []
            used = {}
            for threads in (3, None):
                many, used[threads] = run(binary, workdir, args, threads)
                for what, a, b in zip(("exit status", "stdout", "stderr", "out.html"), one, many):
                    if a != b:
                        differences.append("%s with threads %s differs" % (what, threads))
            if used[3].get("workers") != 3 or used[3].get("taken", 0) < 1:
                differences.append("3 workers asked for, log says %s" % (used[3] or "nothing"))
        if differences:
            failures += 1
            print("FAIL %s: %s" % (name, ", ".join(differences)))
        else:
            print("ok   %s (status %d; default: %s)" % (name, one[0], used[None] or "no log"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
