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

and the peak memory of the tree mode (/usr/bin/time -v); the unchanged run must say it
wrote nothing and leave every file's time as it was. With --peers it also runs javadoc
-linksource and GNU GLOBAL's gtags + htags, once each, beside the tree mode, on the
whole tree (--module all, the default) or on one module (--module java.sql).

Targets: tree <= 0.5 x xargs, tree <= 3 x cp, tree-again <= 0.2 x tree, peak RSS
<= 100 MB. The machine is shared: the load average before and after is reported, and
only ratios measured in the same run mean anything. --report FILE writes the figures
as Markdown; bench/TREE_REPORT.md is the committed one, from

    python3 bench/tree_bench.py --peers --report bench/TREE_REPORT.md

Usage: tree_bench.py [--binary BIN] [--rounds N] [--peers] [--module all|NAME]
                     [--report FILE] [--json FILE] [--work DIR] [--keep]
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
        return " ".join(f.read().split()[:3])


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


def mtimes(root):
    """Every file under root with its modification time, to see that a run rewrote none."""
    return {os.path.join(d, n): os.lstat(os.path.join(d, n)).st_mtime_ns
            for d, _s, names in os.walk(root) for n in names}


def timed_peak(cmd, cwd):
    """Wall time and peak memory of one whole process (with its children)."""
    with tempfile.NamedTemporaryFile(prefix="qm-time-") as f:
        started = time.monotonic()
        proc = subprocess.run(["/usr/bin/time", "-v", "-o", f.name] + cmd, cwd=cwd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        took = time.monotonic() - started
        if proc.returncode != 0:
            raise SystemExit("%s: status %d\n%s" % (cmd, proc.returncode, proc.stderr.decode(errors="replace")[-2000:]))
        match = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", f.read())
    return {"seconds": took, "peak_rss_kb": int(match.group(1)) if match else 0}


def write_report(path, result, args):
    med, ratios = result["median"], result["ratios"]
    rss = result["peak_rss_kb"]

    def verdict(ok):
        return "met" if ok else "**missed**"

    lines = [
        "# The tree mode on the JDK's sources",
        "",
        "Written by `bench/tree_bench.py%s` on %s UTC: %d CPUs; quillmark at %s." % (
            " --peers" if args.peers else "", time.strftime("%Y-%m-%d %H:%M", time.gmtime()), result["cpus"],
            result.get("commit", "?")),
        "Corpus: every `.java` file of `src.zip` (openjdk-17-source), %d files, %.1f MB. Whole processes, wall "
        "time, the median of %d rounds that alternate the order of the commands; files in the page cache. "
        "Load average (1, 5, 15 min) %s before, %s after the rounds, %s at the end; the 1-minute figure "
        "between %.1f and %.1f as each command started: other work on the machine slows every command, "
        "so only the ratios of one run mean anything." % (
            result["files"], result["bytes"] / 1e6, args.rounds, result["load_before"], result["load_after"],
            result.get("load_end", result["load_after"]), min(result["loads"]), max(result["loads"])),
        "",
        "| target | measured | |",
        "|---|---|---|",
        "| `-tree` at most 0.5 x the README's `xargs -P%d` recipe | %.2f (%.2f s against %.2f s) | %s |" % (
            result["cpus"], ratios["tree / xargs"], med["tree"], med["xargs"], verdict(ratios["tree / xargs"] <= 0.5)),
        "| `-tree` at most 3 x `cp -r` of the tree | %.2f (%.2f s against %.2f s) | %s |" % (
            ratios["tree / cp"], med["tree"], med["cp"], verdict(ratios["tree / cp"] <= 3)),
        "| an unchanged second run at most 0.2 x the first, rewriting nothing | %.2f (%.2f s; %d files, "
        "times unchanged) | %s |" % (ratios["tree-again / tree"], med["tree-again"], result["again_files_checked"],
                                      verdict(ratios["tree-again / tree"] <= 0.2)),
        "| peak memory of `-tree` at most 100 MB | %.1f MB | %s |" % (rss / 1024, verdict(rss <= 100 * 1024)),
        "",
        "| command | median (s) | rounds (s) |",
        "|---|---|---|",
    ]
    shown = {"tree": "`quillmark SRC OUT -tree`", "tree-again": "the same, unchanged tree",
             "xargs": "`find \\| xargs -0 -P%d quillmark {} {}.html -doc`" % result["cpus"],
             "xargs-modern": "the same with `-modern -doc`", "cp": "`cp -r SRC COPY`"}
    for name in ("tree", "tree-again", "xargs", "xargs-modern", "cp"):
        lines.append("| %s | %.2f | %s |" % (shown[name], med[name], " ".join("%.2f" % t for t in result["times"][name])))
    lines.append("")
    lines.append("Peak memory: maximum resident set size from `/usr/bin/time -v`, one run on a fresh OUT.")
    if "peers" in result:
        peers = result["peers"]
        lines += ["", "## Beside javadoc and GNU GLOBAL", "",
                  "On %s (%d files), once each, in the same run:" % (
                      "the same tree" if peers["module"] == "all" else peers["module"], peers["files"]), "",
                  "| command | wall (s) | x `-tree` | peak memory (MB) | files written |", "|---|---|---|---|---|"]
        base = peers["runs"]["tree"]["seconds"]
        for name, p in peers["runs"].items():
            label = "`quillmark SRC OUT -tree`" if name == "tree" else "`%s`" % name
            extra = " (%d source pages)" % p["source pages"] if "source pages" in p else ""
            lines.append("| %s | %.2f | %.1f | %.1f | %d%s |" % (label, p["seconds"], p["seconds"] / base,
                                                                  p["peak_rss_kb"] / 1024, p["files"], extra))
        lines += ["", "javadoc runs with `-quiet -Xdoclint:none -linksource --module-source-path` on every module of the tree "
                  "(its source pages have neither colour nor links); `gtags` then `htags -s -n` run in a copy of "
                  "the tree."]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def peak_rss_kb(cmd):
    proc = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    match = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return int(match.group(1)) if match else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", default=os.path.join(REPO, "build", "release", "quillmark"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--peers", action="store_true", help="also javadoc -linksource and htags on one module")
    ap.add_argument("--module", default="all", help="the peers' tree: all (the whole tree) or one module")
    ap.add_argument("--report", help="write the figures as Markdown there (bench/TREE_REPORT.md is the committed one)")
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
    nproc = len(os.sched_getaffinity(0))  # what nproc says, so taskset narrows the recipe too
    result = {"files": files, "bytes": size, "cpus": nproc, "load_before": load(), "times": {}}
    commit = subprocess.run(["git", "-C", REPO, "describe", "--always", "--dirty"], capture_output=True, text=True)
    result["commit"] = commit.stdout.strip() or "?"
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
        before = mtimes(out)
        took, stderr = timed([binary, src, out, "-tree"], cwd=work)
        if b" 0 written, 0 removed" not in stderr:
            raise SystemExit("the unchanged run wrote something: %r" % stderr[-300:])
        after = mtimes(out)
        if after != before:
            changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
            raise SystemExit("the unchanged run touched %d files, first %s" % (len(changed), changed[0]))
        result["again_files_checked"] = len(after)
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
            result.setdefault("loads", []).append(float(load().split()[0]))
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
        if args.module == "all":
            # The whole tree, as the tree mode had it, the modules side by side.
            module_src, root = src, src
            modules = sorted(m for m in os.listdir(src) if os.path.isfile(os.path.join(src, m, "module-info.java")))
            n = files
        else:
            module_src = os.path.join(work, "module")
            shutil.rmtree(module_src, ignore_errors=True)
            n = extract(zip_path, module_src, args.module + "/")
            root = os.path.join(module_src, args.module)
            modules = [args.module]
        module_out = os.path.join(work, "module-out")
        shutil.rmtree(module_out, ignore_errors=True)
        peers["tree"] = timed_peak([binary, root, module_out, "-tree"], work)
        peers["tree"]["files"] = sum(len(names) for _d, _s, names in os.walk(module_out))
        if shutil.which("javadoc"):
            jd = os.path.join(work, "javadoc")
            shutil.rmtree(jd, ignore_errors=True)
            peers["javadoc -linksource"] = timed_peak(
                ["javadoc", "-J-Xmx8g", "-quiet", "-Xdoclint:none", "-linksource", "-d", jd,
                 "--module-source-path", module_src, "--module", ",".join(modules)], work)
            peers["javadoc -linksource"]["files"] = sum(
                1 for _d, _s, names in os.walk(jd) for n in names if n.endswith(".html"))
            peers["javadoc -linksource"]["source pages"] = sum(
                1 for d, _s, names in os.walk(jd) for n in names if n.endswith(".html") and "src-html" in d)
        if shutil.which("gtags") and shutil.which("htags"):
            gl = os.path.join(work, "global")
            shutil.rmtree(gl, ignore_errors=True)
            shutil.copytree(root, gl)
            peers["gtags + htags -s -n"] = timed_peak(["sh", "-c", "gtags && htags -s -n"], gl)
            peers["gtags + htags -s -n"]["files"] = sum(
                len(names) for _d, _s, names in os.walk(os.path.join(gl, "HTML")))
        result["peers"] = {"module": args.module, "files": n, "runs": peers}
        print("peers on %s (%d files), once each:" % (args.module, n))
        for name, p in peers.items():
            print("  %-22s %7.2f s (%5.1f x the tree mode)  peak %7.1f MB  %d files written" %
                  (name, p["seconds"], p["seconds"] / peers["tree"]["seconds"], p["peak_rss_kb"] / 1024, p["files"]))

    result["load_end"] = load()
    print("load before %s, after %s" % (result["load_before"], result["load_after"]))
    if args.report:
        write_report(args.report, result, args)
        print("report: %s" % args.report)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
