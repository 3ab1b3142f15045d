#!/usr/bin/env python3
"""How much larger the -modern output of ordinary Java is with one build than with another.

Converts every .java file of java.base, java.desktop and java.sql (src.zip of
openjdk-17-source) file by file with both binaries, as a fragment (-modern) and as a page
(-modern -doc), and sums the output bytes. The two binaries see the same files under the
same names (the page's title is the name), from a folder without tags.qmk (the built-in
styles). Output sizes do not depend on the load, so the run can go four at a time.

It also splits the growth into the frame (everything outside <pre class="qm"><code> ...
</code></pre>: head, stylesheet, script) and the code, per line of the input, and exits 1
when either mode grows by more than --limit per cent.

Usage: page_growth.py --old BIN [--new BIN] [--limit PERCENT] [--jobs N] [--modules M,M]
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
from jdk_sources import find_src_zip  # noqa: E402

MODES = (("-modern", ["-modern"]), ("-modern -doc", ["-modern", "-doc"]))


OPEN, CLOSE = b'<pre class="qm"><code>', b"</code></pre>"


def output_size(binary, name, mode, cwd):
    """(bytes of the frame, bytes of the code) of one conversion."""
    proc = subprocess.run([binary, name, "-"] + mode, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, QUILLMARK_THREADS="0"), timeout=300)
    if proc.returncode != 0:
        raise SystemExit("%s %s %s: status %d\n%s" % (binary, name, " ".join(mode), proc.returncode,
                                                      proc.stderr.decode(errors="replace")[-1000:]))
    out = proc.stdout
    start, end = out.find(OPEN), out.rfind(CLOSE)
    if start < 0 or end < start:
        raise SystemExit("%s %s %s: no %r ... %r in the output" % (binary, name, " ".join(mode), OPEN, CLOSE))
    code = end - start - len(OPEN)
    return len(out) - code, code


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--old", required=True, help="the binary before the change")
    ap.add_argument("--new", default=os.path.join(REPO, "build", "release", "quillmark"))
    ap.add_argument("--limit", type=float, default=10.0, help="largest growth allowed, per cent (default 10)")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--modules", default="java.base,java.desktop,java.sql")
    args = ap.parse_args()
    binaries = {"old": os.path.abspath(args.old), "new": os.path.abspath(args.new)}
    zip_path = find_src_zip()
    if zip_path is None:
        raise SystemExit("no src.zip (install openjdk-17-source)")
    prefixes = tuple(m + "/" for m in args.modules.split(","))

    with tempfile.TemporaryDirectory(prefix="qm-page-growth-") as work:
        with zipfile.ZipFile(zip_path) as z:
            names = sorted(n for n in z.namelist() if n.endswith(".java") and n.startswith(prefixes))
            for n in names:
                z.extract(n, work)
        in_bytes = sum(os.path.getsize(os.path.join(work, n)) for n in names)
        lines = 0
        for n in names:
            with open(os.path.join(work, n), "rb") as f:
                data = f.read()
            # A last line without a line end is a line too.
            lines += data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)
        with open("/proc/loadavg") as f:
            load = f.read().split()[0]
        print("corpus: %d files, %d bytes, %d lines (%s of %s); load %s" % (
            len(names), in_bytes, lines, ", ".join(args.modules.split(",")), zip_path, load))

        worst = 0.0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for label, mode in MODES:
                frame, code = {}, {}
                for which, binary in binaries.items():
                    sizes = list(pool.map(lambda n: output_size(binary, n, mode, work), names))
                    frame[which] = sum(f for f, _ in sizes)
                    code[which] = sum(c for _, c in sizes)
                old, new = frame["old"] + code["old"], frame["new"] + code["new"]
                growth = 100.0 * (new - old) / old
                worst = max(worst, growth)
                print("%-13s old %d bytes, new %d bytes: %+.2f%%; frame %+.1f bytes a file, code %+.2f bytes a line" % (
                    label, old, new, growth, (frame["new"] - frame["old"]) / len(names),
                    (code["new"] - code["old"]) / lines))
    if worst > args.limit:
        print("growth above %.1f%%" % args.limit)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
