#!/usr/bin/env python3
"""Runs the quillmark binary on every case folder and compares the results byte for byte.

The case format is described in README.md next to this script.
"""

import argparse
import os
import pathlib
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from e2e_harness import (compare_bytes, compare_trees, describe_bytes_diff, describe_status, read_bytes,  # noqa: E402
                         remove_tree, run_process, snapshot)

DEFAULT_TIMEOUT = 30  # seconds; only guards against a hang

# Symbols that a sanitizer runtime leaves in the binary. Those runtimes reserve
# terabytes of address space, so `ulimit -v` cases cannot run under them.
SANITIZER_MARKERS = (b"__asan_init", b"__msan_init", b"__tsan_init", b"__hwasan_init")


def read_lines(path):
    """One entry per line; a final line end is optional; an empty file gives no entries."""
    data = read_bytes(path).decode("utf-8", "surrogateescape")
    if data == "":
        return []
    if data.endswith("\n"):
        data = data[:-1]
    return data.split("\n")


def read_meta(case_dir):
    meta = {"requires": [], "timeout": DEFAULT_TIMEOUT}
    path = os.path.join(case_dir, "meta")
    if not os.path.exists(path):
        return meta
    for line in read_lines(path):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if key == "requires":
            meta["requires"] += value.replace(",", " ").split()
        elif key == "timeout":
            meta["timeout"] = float(value)
        else:
            raise ValueError("unknown meta key %r" % key)
    return meta


def is_sanitized(binary):
    data = read_bytes(binary)
    return any(marker in data for marker in SANITIZER_MARKERS)


def can_drop_root(binary):
    """Whether the binary can be run as an unprivileged user (the 'unprivileged' requirement)."""
    if os.geteuid() != 0:
        return True, ""
    if shutil.which("setpriv") is None:
        return False, "running as root and setpriv is not installed"
    probe = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            "test", "-x", binary], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        return False, "user nobody cannot execute %s" % binary
    return True, ""


class Case:
    def __init__(self, case_dir):
        self.dir = case_dir
        self.name = os.path.basename(case_dir)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def expected_files(self):
        root = self.path("expected", "files")
        result = {}
        if os.path.isdir(root):
            for dirpath, _dirs, files in os.walk(root):
                for name in files:
                    full = os.path.join(dirpath, name)
                    result[os.path.relpath(full, root)] = read_bytes(full)
        return result

    def run(self, binary, env):
        """Returns the list of problems found; empty when the case passes."""
        meta = read_meta(self.dir)
        problems = []
        scratch = tempfile.mkdtemp(prefix="qm-e2e-%s-" % self.name)
        aside = tempfile.mkdtemp(prefix="qm-e2e-aside-")
        env = dict(env, E2E_TMP=aside)
        try:
            if os.path.isdir(self.path("files")):
                shutil.copytree(self.path("files"), scratch, symlinks=True, dirs_exist_ok=True)
            if os.path.exists(self.path("setup")):
                setup = subprocess.run(["bash", "-e", self.path("setup")], cwd=scratch, env=env,
                                       stdin=subprocess.DEVNULL, capture_output=True,
                                       timeout=meta["timeout"])
                if setup.returncode != 0:
                    return ["  setup failed (%s): %r" % (describe_status(setup.returncode),
                                                         setup.stderr[-500:])]
            before = snapshot(scratch)

            args = read_lines(self.path("args")) if os.path.exists(self.path("args")) else []
            if os.path.exists(self.path("wrap")):
                template = read_bytes(self.path("wrap")).decode("utf-8")
                script = (template.replace("{bin}", shlex.quote(binary))
                          .replace("{args}", " ".join(shlex.quote(a) for a in args)))
                cmd = ["bash", "-c", script]
            else:
                cmd = [binary] + args
            stdin_path = self.path("stdin") if os.path.exists(self.path("stdin")) else os.devnull

            code, out, err = run_process(cmd, scratch, env, meta["timeout"], stdin_path)
            if code is None:
                problems.append("  timed out after %g s" % meta["timeout"])

            want_status = int(read_bytes(self.path("expected", "status")).decode().strip())
            if code is not None and code != want_status:
                problems.append("  exit: expected status %d, got %s" % (want_status, describe_status(code)))
            for stream, got in (("stdout", out), ("stderr", err)):
                p = self.path("expected", stream)
                want = read_bytes(p) if os.path.exists(p) else b""
                problems += compare_bytes(stream, want, got)

            after = snapshot(scratch)
            expected = self.expected_files()
            for rel, want in sorted(expected.items()):
                node = after.get(rel)
                if node is None:
                    problems.append("  file %s: expected to exist, it does not" % rel)
                elif node[0] != "file":
                    problems.append("  file %s: expected a regular file, found %s" % (rel, node[0]))
                elif node[1] != want:
                    problems += describe_bytes_diff("file " + rel, want, node[1]
                                                    if isinstance(node[1], bytes) else b"")
            absent = read_lines(self.path("absent")) if os.path.exists(self.path("absent")) else []
            for rel in absent:
                if os.path.lexists(os.path.join(scratch, rel)):
                    problems.append("  file %s: must not exist, it does" % rel)
            problems += compare_trees(before, after, produced=expected, absent=absent)

            if os.path.exists(self.path("expected", "modes")):
                for line in read_lines(self.path("expected", "modes")):
                    rel, want_mode = line.rsplit(" ", 1)
                    full = os.path.join(scratch, rel)
                    if os.path.lexists(full):
                        got_mode = stat.S_IMODE(os.lstat(full).st_mode)
                        if got_mode != int(want_mode, 8):
                            problems.append("  file %s: expected mode %s, got %o" % (rel, want_mode, got_mode))
            return problems
        finally:
            remove_tree(scratch)
            remove_tree(aside)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Run the quillmark end-to-end cases.")
    parser.add_argument("--binary", required=True, help="path of the quillmark binary")
    parser.add_argument("--cases", default=os.path.join(here, "cases"), help="folder of case folders")
    parser.add_argument("-k", dest="substring", default="", help="run only cases whose name contains this")
    plain = parser.add_mutually_exclusive_group()
    plain.add_argument("--plain-build", dest="plain", action="store_true", default=None,
                       help="treat the binary as built without sanitizers (default: look at the binary)")
    plain.add_argument("--sanitized-build", dest="plain", action="store_false",
                       help="treat the binary as built with sanitizers: skip 'requires: plain' cases")
    opts = parser.parse_args()

    binary = os.path.abspath(opts.binary)
    if not os.access(binary, os.X_OK):
        print("run_cases: %s is not an executable file" % binary, file=sys.stderr)
        return 2
    if opts.plain is None:
        opts.plain = os.environ.get("QUILLMARK_E2E_PLAIN") == "1" or not is_sanitized(binary)

    env = dict(os.environ, LC_ALL="C")
    # What the program keeps lives until it ends and is still reachable then, so under a
    # sanitizer every leak report is a real one.
    if "detect_leaks" not in env.get("ASAN_OPTIONS", ""):
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=1"]))

    names = sorted(n for n in os.listdir(opts.cases)
                   if os.path.isdir(os.path.join(opts.cases, n)) and opts.substring in n)
    if not names:
        print("run_cases: no case matches %r in %s" % (opts.substring, opts.cases), file=sys.stderr)
        return 2
    unprivileged = None
    failed, skipped = [], []
    for name in names:
        case = Case(os.path.join(opts.cases, name))
        reason = None
        for need in read_meta(case.dir)["requires"]:
            if need == "plain" and not opts.plain:
                reason = "needs a build without sanitizers (ulimit -v)"
            elif need == "unprivileged":
                if unprivileged is None:
                    unprivileged = can_drop_root(binary)
                if not unprivileged[0]:
                    reason = unprivileged[1]
            elif need not in ("plain", "unprivileged"):
                reason = "unknown requirement %r" % need
        if reason:
            skipped.append(name)
            print("SKIP %s: %s" % (name, reason))
            continue
        if not os.path.exists(case.path("expected", "status")):
            failed.append(name)
            print("FAIL %s\n  the case has no expected/status" % name)
            continue
        problems = case.run(binary, env)
        if problems:
            failed.append(name)
            print("FAIL %s" % name)
            for p in problems:
                print(p)
        else:
            print("ok   %s" % name)
    print("\n%d cases: %d passed, %d failed, %d skipped" %
          (len(names), len(names) - len(failed) - len(skipped), len(failed), len(skipped)))
    if failed:
        print("failed: " + " ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
