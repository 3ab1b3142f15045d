"""What the end-to-end runners share: a scratch folder, one run of the binary in it, and
byte-for-byte comparison of what came out and of the files left behind.

    sys.path.insert(0, ".../tests/support")
    import e2e_harness

Every problem is a list of report lines; an empty list means the check passed.
"""

import difflib
import os
import shutil
import signal
import stat
import subprocess
import tempfile


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def remove_tree(path):
    """Removes a scratch folder whatever a case left in it, unreadable folders included."""
    def retry(func, p, _exc):
        os.chmod(os.path.dirname(p) or ".", 0o700)
        try:
            os.chmod(p, 0o700)
        except OSError:
            pass
        func(p)
    shutil.rmtree(path, onerror=retry)


class Scratch:
    """A fresh folder for one run, removed afterwards: `with Scratch("name") as path:`."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.path = None

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix=self.prefix)
        return self.path

    def __exit__(self, *_exc):
        remove_tree(self.path)
        return False


def snapshot(root):
    """Maps each path below root to what it is: ('dir',), ('link', target) or ('file', bytes)."""
    tree = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root)
            st = os.lstat(full)
            if stat.S_ISLNK(st.st_mode):
                tree[rel] = ("link", os.readlink(full))
            elif stat.S_ISDIR(st.st_mode):
                tree[rel] = ("dir",)
            elif stat.S_ISREG(st.st_mode):
                try:
                    tree[rel] = ("file", read_bytes(full))
                except PermissionError:
                    tree[rel] = ("file", "unreadable, %d bytes" % st.st_size)
            else:
                tree[rel] = ("other", st.st_mode)
        # os.walk does not enter symlinked directories; we never want it to.
    return tree


def run_process(cmd, cwd, env, timeout, stdin_path=os.devnull):
    """(status, stdout, stderr); status None when the run was killed at the time-out."""
    with open(stdin_path, "rb") as stdin:
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env, start_new_session=True)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, err = proc.communicate()
            return None, out, err
    return proc.returncode, out, err


def describe_status(code):
    if code < 0:
        try:
            return "killed by %s" % signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "status %d" % code


def first_difference(a, b):
    n = min(len(a), len(b))
    return next((i for i in range(n) if a[i] != b[i]), n)


def describe_bytes_diff(what, expected, got):
    """A short, readable account of how two byte strings differ."""
    out = ["  %s differs (expected %d bytes, got %d bytes)" % (what, len(expected), len(got))]
    n = first_difference(expected, got)
    line = expected[:n].count(b"\n") + 1
    lo = max(0, n - 30)
    out.append("    first difference at byte %d (line %d)" % (n, line))
    out.append("    expected: %r" % expected[lo:n + 50])
    out.append("    got:      %r" % got[lo:n + 50])
    exp_lines = expected.decode("latin-1").splitlines(keepends=True)
    got_lines = got.decode("latin-1").splitlines(keepends=True)
    if len(exp_lines) + len(got_lines) <= 400:
        diff = list(difflib.unified_diff([repr(l) + "\n" for l in exp_lines],
                                         [repr(l) + "\n" for l in got_lines],
                                         "expected", "got", n=2, lineterm="\n"))
        for d in diff[:60]:
            out.append("    " + d.rstrip("\n"))
        if len(diff) > 60:
            out.append("    ... (%d more diff lines)" % (len(diff) - 60))
    return out


def compare_bytes(what, expected, got):
    return [] if got == expected else describe_bytes_diff(what, expected, got)


def compare_trees(before, after, produced=(), absent=()):
    """Problems with the folder after a run: every entry of `before` not named in `produced`
    or `absent` must be there unchanged, and nothing may appear beyond `produced`."""
    problems = []
    for rel, node in sorted(before.items()):
        if rel in produced or rel in absent:
            continue
        if rel not in after:
            problems.append("  %s: was removed" % rel)
        elif after[rel] != node:
            problems.append("  %s: was changed, must stay as it was" % rel)
            if node[0] == "file" == after[rel][0] and isinstance(node[1], bytes) \
                    and isinstance(after[rel][1], bytes):
                problems += describe_bytes_diff("file " + rel, node[1], after[rel][1])
    for rel in sorted(set(after) - set(before) - set(produced)):
        if rel not in absent:
            problems.append("  %s: created, but no such file is expected" % rel)
    return problems
