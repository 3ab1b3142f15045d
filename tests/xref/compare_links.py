#!/usr/bin/env python3
"""The tree mode's links against the Java compiler's resolution of the same tree.

XrefCheck.java lists every use of a type declared in the tree as javac resolves it;
xref_links lists the links the tree mode makes. A link javac does not list, or lists with
another declaration, is a wrong link; recall is the share of javac's uses linked.

    compare_links.py --xref-links BIN --hard          the hard cases of tests/xref/hard
    compare_links.py --xref-links BIN --java-sql      java.sql from the JDK's src.zip
    compare_links.py --xref-links BIN --generated     the scoping cases of make_cases.py
                                                      (--cases N, --seed S)
    compare_links.py --xref-links BIN --tree DIR [-- JAVAC OPTIONS]

The status is 1 on any wrong link or a recall under --min-recall (0.97), 0 otherwise, 77
(skipped) when no JDK 17 (javac, src.zip) is installed; under CI a missing JDK fails.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from jdk_sources import find_src_zip  # noqa: E402
import make_cases  # noqa: E402

SKIP = 77
CHECKER = os.path.join(HERE, "XrefCheck.java")
EXPORTS = ["--add-exports", "jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED"]


def say(message):
    print("compare_links: " + message, flush=True)


def unavailable(message):
    if os.environ.get("CI"):
        say("FAILED: " + message + " (CI must have it: .ci/install-deps installs it)")
        return 1
    say("skipped: " + message)
    return SKIP


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            rows[(fields[0], int(fields[1]))] = (int(fields[2]), fields[3], int(fields[4]))
    return rows


def context(tree, file, offset, length):
    with open(os.path.join(tree, file), "rb") as f:
        data = f.read()
    line = data.count(b"\n", 0, offset) + 1
    start = data.rfind(b"\n", 0, offset) + 1
    end = data.find(b"\n", offset)
    end = len(data) if end < 0 else end
    text = data[start:end].decode("utf-8", "replace")
    return "%s:%d: %s  [%s]" % (file, line, text.strip(), data[offset:offset + length].decode("utf-8", "replace"))


def compare(tree, ours_path, javac_path, min_recall, show):
    ours = read_table(ours_path)
    javac = read_table(javac_path)
    wrong = [(k, v) for k, v in sorted(ours.items()) if javac.get(k) != v]
    linked = sum(1 for k, v in javac.items() if ours.get(k) == v)
    missed = [(k, v) for k, v in sorted(javac.items()) if ours.get(k) != v]
    for (file, offset), (length, decl_file, decl_line) in wrong:
        expected = javac.get((file, offset))
        say("WRONG %s -> %s:%d (javac: %s)" % (context(tree, file, offset, length), decl_file, decl_line,
                                               "%s:%d" % expected[1:] if expected else "no type of the tree"))
    for (file, offset), (length, decl_file, decl_line) in missed[:show]:
        say("missed %s -> %s:%d" % (context(tree, file, offset, length), decl_file, decl_line))
    recall = linked / len(javac) if javac else 1.0
    say("%d links, %d wrong; javac: %d uses of the tree's types, %d linked (recall %.2f%%)"
        % (len(ours), len(wrong), len(javac), linked, 100 * recall))
    return 0 if not wrong and recall >= min_recall else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xref-links", required=True)
    ap.add_argument("--hard", action="store_true")
    ap.add_argument("--generated", action="store_true")
    ap.add_argument("--cases", type=int, default=400)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--java-sql", action="store_true")
    ap.add_argument("--module", help="another JDK module of src.zip that compiles on its own")
    ap.add_argument("--tree")
    ap.add_argument("--src-zip")
    ap.add_argument("--min-recall", type=float, default=0.97)
    ap.add_argument("--show-missed", type=int, default=20)
    ap.add_argument("javac_options", nargs="*")
    args = ap.parse_args()
    args.xref_links = os.path.abspath(args.xref_links)
    java = shutil.which("java")
    if not java or not shutil.which("javac"):
        return unavailable("no JDK (java, javac)")
    work = tempfile.mkdtemp(prefix="xref-")
    try:
        options = list(args.javac_options)
        if args.hard:
            tree = os.path.join(HERE, "hard")
        elif args.generated:
            tree = os.path.join(work, "cases")
            kept = make_cases.make_tree(tree, args.cases, args.seed, shutil.which("javac"))
            say("%d of %d generated cases compile (seed %d)" % (kept, args.cases, args.seed))
        elif args.java_sql or args.module:
            module = args.module or "java.sql"
            src = find_src_zip(args.src_zip)
            if not src:
                return unavailable("no src.zip of openjdk-17-source")
            with zipfile.ZipFile(src) as z:
                for name in z.namelist():
                    if name.startswith(module + "/") and name.endswith(".java"):
                        z.extract(name, work)
            tree = os.path.join(work, module)
            options = ["--patch-module", module + "=" + tree] + options
        else:
            tree = args.tree
        started = time.time()
        javac_out = os.path.join(work, "javac.tsv")
        checked = subprocess.run([java] + EXPORTS + [CHECKER, tree, javac_out] + options)
        if checked.returncode != 0:
            say("FAILED: XrefCheck on %s" % tree)
            return 1
        ours_out = os.path.join(work, "ours.tsv")
        with open(ours_out, "wb") as f:
            if subprocess.run([args.xref_links, tree], stdout=f).returncode != 0:
                say("FAILED: xref_links on %s" % tree)
                return 1
        status = compare(tree, ours_out, javac_out, args.min_recall, args.show_missed)
        name = args.module or ("java.sql" if args.java_sql else "generated cases" if args.generated else tree)
        say("%s in %.1f s" % (name, time.time() - started))
        return status
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
