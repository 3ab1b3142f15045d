#!/usr/bin/env python3
"""Large inputs, end to end: converting with worker threads gives the very same run.

    python3 tests/e2e/threads_agree.py --binary build/release/quillmark

Inputs of a few megabytes (worker threads start from 1 MB) are converted with
QUILLMARK_THREADS=0 (one thread), with 3 workers and with the default. Standard output,
standard error, the exit status and the output file must be byte for byte the same.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

TIMEOUT = 300  # seconds; only guards against a hang


def java_block(rng, i):
    lines = [
        "/**\r\n * Entry %d of the <ledger>; see \"notes\".\r\n" % i,
        " * more words, // and /* inside a comment\n" * rng.randrange(6),
        " */\npublic final class Entry%d extends Base {\n" % i,
        "\tprivate static final long ID = %dL; // id\n" % (i * 7919),
        "\tString text = \"spans\n\tlines /* not a comment */\";\n",
        "\tint f(int x) { return x > 0 ? x << 2 : -x; } /* one line */ /* open\n",
        "\t   still open */ double d = 3.14e%d;\n}\n" % (i % 30),
    ]
    return "".join(lines).encode()


def java_text(size, seed):
    rng = random.Random(seed)
    parts, total, i = [], 0, 0
    while total < size:
        block = java_block(rng, i)
        parts.append(block)
        total += len(block)
        i += 1
    return b"".join(parts)


def cases():
    base = java_text(3 << 20, 1)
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
    env = dict(os.environ)
    env.pop("QUILLMARK_THREADS", None)
    if threads is not None:
        env["QUILLMARK_THREADS"] = str(threads)
    out = os.path.join(workdir, "out.html")
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([binary] + args, cwd=workdir, env=env, capture_output=True, timeout=TIMEOUT)
    html = open(out, "rb").read() if os.path.exists(out) else None
    return done.returncode, done.stdout, done.stderr, html


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    binary = os.path.abspath(parser.parse_args().binary)
    failures = 0
    for name, (java, args) in cases().items():
        with tempfile.TemporaryDirectory() as workdir:
            with open(os.path.join(workdir, "in.java"), "wb") as f:
                f.write(java)
            one = run(binary, workdir, args, 0)
            differences = []
            for threads in (3, None):
                many = run(binary, workdir, args, threads)
                for what, a, b in zip(("exit status", "stdout", "stderr", "out.html"), one, many):
                    if a != b:
                        differences.append("%s with threads %s" % (what, threads))
        if differences:
            failures += 1
            print("FAIL %s: %s differs" % (name, ", ".join(differences)))
        else:
            print("ok   %s (status %d)" % (name, one[0]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
