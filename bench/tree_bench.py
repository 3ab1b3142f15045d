#!/usr/bin/env python3
"""The tree mode on the JDK's own sources, side by side with what a user would do instead.

Extracts every .java file of src.zip (openjdk-17-source) into a scratch folder and times,
in rounds that alternate the order of the commands (whole processes, wall time):

  tree        quillmark SRC OUT -tree                 (a fresh OUT each time)
  tree-again  the same over an unchanged tree         (after a full run)
  xargs       the README's recipe: find SRC -name '*.java' -print0 |
              xargs -0 -P$(nproc) -I{} quillmark {} {}.html -doc   (on a copy of the tree)
  xargs-modern  the same with -modern -doc
  cp          cp -r SRC COPY

and the peak memory of the tree mode (/usr/bin/time -v). With --peers it also runs
javadoc -linksource and GNU GLOBAL's gtags + htags, once each, on one module (java.sql
by default) beside the tree mode on the same module.

Targets: tree <= 0.5 x xargs, tree <= 3 x cp, tree-again <= 0.2 x tree, peak RSS
<= 100 MB. The machine is shared: the load average before and after is reported, and
only ratios measured in the same run mean anything.

Usage: tree_bench.py [--binary BIN] [--rounds N] [--peers] [--module NAME] [--json FILE]
                     [--work DIR] [--keep]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
from jdk_sources import find_src_zip  # noqa: E402


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def timed(cmd, shell=False, cwd=None):
    started = time.monotonic()
    proc = subprocess.run(cmd, shell=shell, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    took = time.monotonic() - started
    if proc.returncode not in (0,):
        raise SystemExit("%s: status %d\n%s" % (cmd, proc.returncode, proc.stderr.decode(errors="replace")[-2000:]))
    return took, proc.stderr


def extract(zip_path, into, prefix=""):
    count = 0
    with zipfile.ZipFile(zip_path) as z:
        for name in z.namelist():
            if name.endswith(".java") and name.startswith(prefix):
                z.extract(name, into)
                count += 1
    return count


def peak_rss_kb(cmd):
    proc = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    match = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return int(match.group(1)) if match else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", default=os.path.join(REPO, "build", "release", "quillmark"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--peers", action="store_true", help="also javadoc -linksource and htags on one module")
    ap.add_argument("--module", default="java.sql")
    ap.add_argument("--json")
    ap.add_argument("--work", help="scratch folder (default: a new one under /tmp)")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    zip_path = find_src_zip()
    if zip_path is None:
        raise SystemExit("no src.zip (install openjdk-17-source)")
    work = args.work or tempfile.mkdtemp(prefix="qm-tree-bench-")
    os.makedirs(work, exist_ok=True)
    # A copy of its own: a rebuild meanwhile changes neither the timings nor the program
    # (which the unchanged run compares with its last one).
    shutil.copy2(binary, os.path.join(work, "quillmark"))
    binary = os.path.join(work, "quillmark")
    src = os.path.join(work, "src")
    if not os.path.isdir(src):
        files = extract(zip_path, src)
    else:
        files = sum(1 for _d, _s, names in os.walk(src) for n in names if n.endswith(".java"))
    size = sum(os.path.getsize(os.path.join(d, n)) for d, _s, names in os.walk(src) for n in names)
    nproc = os.cpu_count()
    result = {"files": files, "bytes": size, "cpus": nproc, "load_before": load(), "times": {}}
    print("corpus: %d files, %.1f MB, %d CPUs, load %s" % (files, size / 1e6, nproc, result["load_before"]))

    out = os.path.join(work, "out")
    copy = os.path.join(work, "copy")
    recipe = os.path.join(work, "recipe")

    def run_tree():
        shutil.rmtree(out, ignore_errors=True)
        return timed([binary, src, out, "-tree"], cwd=work)[0]

    def run_again():
        if not os.path.isdir(out):
            timed([binary, src, out, "-tree"], cwd=work)
        took, stderr = timed([binary, src, out, "-tree"], cwd=work)
        if b" 0 written, 0 removed" not in stderr:
            raise SystemExit("the unchanged run wrote something: %r" % stderr[-300:])
        return took

    def run_xargs(modern):
        def go():
            shutil.rmtree(recipe, ignore_errors=True)
            shutil.copytree(src, recipe)
            opts = "-modern -doc" if modern else "-doc"
            cmd = ("find . -name '*.java' -print0 | xargs -0 -P%d -I{} %s {} {}.html %s" % (nproc, binary, opts))
            return timed(cmd, shell=True, cwd=recipe)[0]
        return go

    def run_cp():
        shutil.rmtree(copy, ignore_errors=True)
        return timed(["cp", "-r", src, copy])[0]

    commands = [("tree", run_tree), ("xargs", run_xargs(False)), ("xargs-modern", run_xargs(True)),
                ("cp", run_cp), ("tree-again", run_again)]
    for r in range(args.rounds):
        order = commands if r % 2 == 0 else list(reversed(commands))
        for name, fn in order:
            result["times"].setdefault(name, []).append(fn())
    med = {name: statistics.median(v) for name, v in result["times"].items()}
    result["median"] = med
    shutil.rmtree(out, ignore_errors=True)
    result["peak_rss_kb"] = peak_rss_kb([binary, src, out, "-tree"])
    result["load_after"] = load()

    print("median of %d rounds (wall s):" % args.rounds)
    for name in ("tree", "tree-again", "xargs", "xargs-modern", "cp"):
        print("  %-13s %7.2f   %s" % (name, med[name], " ".join("%.2f" % t for t in result["times"][name])))
    ratios = {
        "tree / xargs": (med["tree"] / med["xargs"], 0.5),
        "tree / xargs-modern": (med["tree"] / med["xargs-modern"], None),
        "tree / cp": (med["tree"] / med["cp"], 3.0),
        "tree-again / tree": (med["tree-again"] / med["tree"], 0.2),
    }
    result["ratios"] = {k: v[0] for k, v in ratios.items()}
    for name, (value, target) in ratios.items():
        verdict = "" if target is None else ("  (target <= %.1f: %s)" % (target, "met" if value <= target else "MISSED"))
        print("  %-20s %5.2f%s" % (name, value, verdict))
    rss = result["peak_rss_kb"]
    print("  peak RSS of -tree   %.1f MB  (target <= 100 MB: %s)" % (rss / 1024, "met" if rss <= 100 * 1024 else "MISSED"))

    if args.peers:
        peers = {}
        module_src = os.path.join(work, "module")
        shutil.rmtree(module_src, ignore_errors=True)
        n = extract(zip_path, module_src, args.module + "/")
        root = os.path.join(module_src, args.module)
        module_out = os.path.join(work, "module-out")
        shutil.rmtree(module_out, ignore_errors=True)
        peers["tree"] = timed([binary, root, module_out, "-tree"], cwd=work)[0]
        if shutil.which("javadoc"):
            jd = os.path.join(work, "javadoc")
            shutil.rmtree(jd, ignore_errors=True)
            took, _ = timed(["javadoc", "-quiet", "-Xdoclint:none", "-linksource", "-d", jd,
                             "--module-source-path", module_src, "--module", args.module])
            peers["javadoc -linksource"] = took
            peers["javadoc pages"] = sum(1 for _d, _s, names in os.walk(jd) for n in names if n.endswith(".html"))
        if shutil.which("gtags") and shutil.which("htags"):
            gl = os.path.join(work, "global")
            shutil.rmtree(gl, ignore_errors=True)
            shutil.copytree(root, gl)
            started = time.monotonic()
            subprocess.run(["gtags"], cwd=gl, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["htags", "-s", "-n"], cwd=gl, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            peers["gtags + htags -s -n"] = time.monotonic() - started
            peers["htags files"] = sum(len(names) for _d, _s, names in os.walk(os.path.join(gl, "HTML")))
        result["peers"] = {"module": args.module, "files": n, "seconds": peers}
        print("peers on %s (%d files), once each (wall s):" % (args.module, n))
        peers["tree files"] = sum(len(names) for _d, _s, names in os.walk(module_out))
        for name, took in peers.items():
            if name.endswith(("files", "pages")):
                print("  %-22s %7d" % (name, took))
            else:
                print("  %-22s %7.2f s  (%.1f x the tree mode)" % (name, took, took / peers["tree"]))

    print("load before %s, after %s" % (result["load_before"], result["load_after"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
