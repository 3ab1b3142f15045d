#!/usr/bin/env python3
"""The site that `quillmark SRCDIR OUTDIR -tree` writes, checked from the outside.

Each case builds a small tree in a scratch folder, runs the binary (time-bounded) and
looks at what it left:

  * safety: odd file names become working, escaped links; OUTDIR inside SRCDIR is not
    walked; a symbolic link to a folder is not followed; a symbolic link inside OUTDIR
    is neither written nor removed through; nothing in SRCDIR changes; a file that
    cannot be read (a link to nowhere too) or a page that cannot be written is named,
    the rest is still done, status 1;
  * incremental runs: an unchanged tree rewrites nothing; after a change exactly the
    files whose bytes change are rewritten and the site equals a fresh run; the pages of
    deleted sources go, files the mode did not write stay;
  * every page: each link leads to a file of the site and, with a fragment, to an id of
    it; every page is valid HTML5 (html5lib strict, when installed); also on a module of
    the JDK's src.zip when it is installed.

Usage: check_tree.py --binary BIN [-k SUBSTRING]
Exit status: 0 all passed, 1 a check failed.
"""

import argparse
import html.parser
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
sys.dont_write_bytecode = True
import e2e_harness  # noqa: E402
from jdk_sources import find_src_zip  # noqa: E402

try:
    import html5lib
except ImportError:
    html5lib = None

SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's python3-html5lib lives there
TIMEOUT = 120
MANIFEST = "quillmark-tree.manifest"
SUMMARY = re.compile(rb"^(\d+) files, (\d+) types, (\d+) links; (\d+) written, (\d+) removed; [0-9.]+ s\n\Z")


class Failed(Exception):
    pass


def run(binary, src, out, *options, cwd=None, env=None, expect=0):
    """Runs the tree mode; returns (written, removed) from its closing line."""
    cmd = [binary, src, out, "-tree"] + list(options)
    status, stdout, stderr = e2e_harness.run_process(cmd, cwd or os.path.dirname(src),
                                                     env or e2e_harness.program_env(), TIMEOUT)
    if status is None:
        raise Failed("%s: killed after %d s" % (" ".join(cmd), TIMEOUT))
    if status != expect:
        raise Failed("%s: status %d, expected %d\n%s" % (" ".join(cmd), status, expect, stderr.decode(errors="replace")))
    if stdout:
        raise Failed("the tree mode wrote on standard output: %r" % stdout[:200])
    last = stderr.split(b"\n")[-2:]
    match = SUMMARY.match(b"\n".join(last)) if last else None
    if match is None:
        raise Failed("no closing summary line on standard error: %r" % stderr[-300:])
    return int(match.group(4)), int(match.group(5)), stderr


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)


def files_of(root):
    """Relative path -> bytes of every regular file below root (links not followed)."""
    return {p: v[1] for p, v in e2e_harness.snapshot(root).items() if v[0] == "file"}


def mtimes(root):
    out = {}
    for dirpath, _dirs, names in os.walk(root):
        for name in names:
            full = os.path.join(dirpath, name)
            out[os.path.relpath(full, root)] = os.lstat(full).st_mtime_ns
    return out


def without_stamps(manifest):
    """The manifest with the fields that are file times blanked: the rest must agree."""
    lines = manifest.split(b"\n")
    kept = [lines[0]]
    for line in lines[1:]:
        f = line.split(b" ")
        if len(f) >= 10:
            f[4] = f[7] = b"-"
        kept.append(b" ".join(f))
    return b"\n".join(kept)


class PageParts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.refs, self.twice = set(), [], set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id":
                if value in self.ids:
                    self.twice.add(value)
                self.ids.add(value)
            if (tag == "a" and name == "href") or (tag == "script" and name == "src"):
                self.refs.append(value)


def check_site(out, validate=True, foreign=()):
    """Every link of every page of the site leads somewhere real; every page is valid.
    `foreign`: files in OUTDIR that are not the mode's."""
    problems = []
    parts = {}
    for rel, data in files_of(out).items():
        if rel.endswith(".html") and rel not in foreign:
            p = PageParts()
            p.feed(data.decode("utf-8"))
            parts[rel] = p
            if validate and html5lib is not None:
                try:
                    html5lib.HTMLParser(strict=True).parse(data)
                except html5lib.html5parser.ParseError as e:
                    problems.append("%s: not valid HTML5: %s" % (rel, e))
    for rel, p in parts.items():
        if p.twice:
            problems.append("%s: ids given twice: %s" % (rel, sorted(p.twice)))
        for ref in p.refs:
            url = urllib.parse.urlsplit(ref)
            if url.scheme or url.netloc:
                problems.append("%s: a link out of the site: %s" % (rel, ref))
                continue
            target = rel
            if url.path:
                target = os.path.normpath(os.path.join(os.path.dirname(rel), urllib.parse.unquote(url.path)))
            full = os.path.join(out, target)
            if target.startswith("..") or not os.path.isfile(full):
                problems.append("%s: %s leads to no file of the site" % (rel, ref))
            elif url.fragment and url.fragment not in parts.get(target, PageParts()).ids:
                problems.append("%s: %s: no id %r there" % (rel, ref, url.fragment))
    return problems


# --- the cases --------------------------------------------------------------------------

HELLO = "package p;\n\npublic class Hello {\n    interface Inner {}\n}\n"


def case_names_become_escaped_links(binary, tmp):
    """Spaces, #, %, ?, quotes, <, & and non-ASCII in folder and file names."""
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "site")
    odd = ["a b", "c#d", "e%f", "g?h", "q\"u'o", "<&>", "Ünï", "x%20y"]
    for i, name in enumerate(odd):
        write(os.path.join(src, name, name + ".java"), "package %s;\nclass T%d {}\n" % ("p%d" % i, i))
    run(binary, src, out)
    problems = check_site(out)
    for name in odd:
        page = os.path.join(out, name, name + ".java.html")
        if not os.path.isfile(page):
            problems.append("no page %s" % page)
    top = open(os.path.join(out, "index.html"), encoding="utf-8").read()
    for name in odd:
        if urllib.parse.quote(name, safe="") + "/index.html" not in top:
            problems.append("the top index has no escaped link to folder %r" % name)
    return problems


def case_package_pages_beside_a_packages_folder(binary, tmp):
    """A source folder named like the package pages' folder: no page takes another's name."""
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "site")
    sources = {"packages/a.java": "package a.java;\nclass InA {}\n",
               "packages/Idx.java": "package index;\nclass InIndex {}\n",
               "packages/B.java": "package b;\nclass InB {}\n"}
    for rel, text in sources.items():
        write(os.path.join(src, rel), text)
    run(binary, src, out)
    problems = check_site(out)
    for rel, text in sources.items():
        page = open(os.path.join(out, rel + ".html"), encoding="utf-8").read()
        if "<pre" not in page:
            problems.append("%s.html is not the page of its source" % rel)
    top = open(os.path.join(out, "index.html"), encoding="utf-8").read()
    folder = open(os.path.join(out, "packages", "index.html"), encoding="utf-8").read()
    for rel in sources:
        if os.path.basename(rel) + ".html" not in folder:
            problems.append("the folder index packages/index.html does not list %s" % rel)
    for name in ("InA", "InIndex", "InB"):
        if name not in top:
            problems.append("the top index does not list %s" % name)
    return problems


def case_output_inside_source_not_walked(binary, tmp):
    src = os.path.join(tmp, "src")
    out = os.path.join(src, "site")
    write(os.path.join(src, "A.java"), "class A {}\n")
    run(binary, src, out)
    write(os.path.join(out, "Planted.java"), "class Planted {}\n")
    run(binary, src, out)
    if os.path.exists(os.path.join(out, "site")):
        return ["the output folder inside the source folder was walked: site/site exists"]
    return []


def case_folder_links_not_followed(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "a", "A.java"), "class A {}\n")
    write(os.path.join(tmp, "outside", "O.java"), "class O {}\n")
    os.symlink("..", os.path.join(src, "a", "loop"))
    os.symlink(os.path.join(tmp, "outside"), os.path.join(src, "away"))
    os.symlink(os.path.join(src, "a", "A.java"), os.path.join(src, "Linked.java"))
    run(binary, src, out)
    pages = sorted(p for p in files_of(out) if p.endswith(".java.html"))
    if pages != ["Linked.java.html", "a/A.java.html"]:
        return ["pages %s, expected those of a/A.java and Linked.java only" % pages]
    return []


def case_source_unchanged(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "p", "Hello.java"), HELLO)
    write(os.path.join(src, "p", "notes.txt"), "not Java\n")
    before = e2e_harness.snapshot(src)
    times = mtimes(src)
    run(binary, src, out)
    run(binary, src, out, "-tab=4")
    if e2e_harness.snapshot(src) != before or mtimes(src) != times:
        return ["the source folder changed"]
    if any(".tmp" in p for p in files_of(out)):
        return ["a temporary file was left: %s" % [p for p in files_of(out) if ".tmp" in p]]
    return []


def case_link_in_output_not_written_through(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    elsewhere = os.path.join(tmp, "elsewhere")
    os.makedirs(elsewhere)
    write(os.path.join(src, "a", "A.java"), "class A {}\n")
    write(os.path.join(src, "B.java"), "class B {}\n")
    os.makedirs(out)
    os.symlink(elsewhere, os.path.join(out, "a"))
    _, _, stderr = run(binary, src, out, expect=1)
    problems = []
    if os.listdir(elsewhere):
        problems.append("written through a link in OUTDIR: %s" % os.listdir(elsewhere))
    want = ("Error in writing %s/a/A.java.html\n" % out).encode()
    if want not in stderr:
        problems.append("the page not written is not named: %r" % stderr)
    if not os.path.isfile(os.path.join(out, "B.java.html")):
        problems.append("the other page was not written")
    return problems


def case_removal_not_through_a_link(binary, tmp):
    """A folder of the site moved away and replaced by a link: the pages of deleted
    sources that now lie outside OUTDIR stay where they are."""
    src, out, away = (os.path.join(tmp, d) for d in ("src", "out", "away"))
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A {}\n")
    write(os.path.join(src, "gone", "G.java"), "package gone;\nclass G {}\n")
    run(binary, src, out)
    os.rename(os.path.join(out, "gone"), away)
    os.symlink(away, os.path.join(out, "gone"))
    before = files_of(away)
    os.remove(os.path.join(src, "gone", "G.java"))
    run(binary, src, out)
    if files_of(away) != before:
        return ["removed through a link in OUTDIR: %s left of %s" % (sorted(files_of(away)), sorted(before))]
    return []


def case_source_link_to_nowhere(binary, tmp):
    """A source that is a link leading nowhere cannot be read: named, status 1, and the
    page an earlier run made of it is kept."""
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "A.java"), "class A {}\n")
    write(os.path.join(src, "B.java"), "class B {}\n")
    run(binary, src, out)
    page = files_of(out)["B.java.html"]
    os.remove(os.path.join(src, "B.java"))
    os.symlink("nowhere", os.path.join(src, "B.java"))
    os.symlink("nowhere", os.path.join(src, "C.java"))
    _, _, stderr = run(binary, src, out, expect=1)
    problems = []
    for name in ("B.java", "C.java"):
        if ("Error opening %s/%s\n" % (src, name)).encode() not in stderr:
            problems.append("%s is not named: %r" % (name, stderr))
    if files_of(out).get("B.java.html") != page:
        problems.append("the page of the source that cannot be read is not kept")
    if "A.java.html" not in files_of(out):
        problems.append("the readable file has no page")
    return problems


def case_page_not_writable(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "A.java"), "class A {}\n")
    write(os.path.join(src, "B.java"), "class B {}\n")
    os.makedirs(os.path.join(out, "A.java.html", "in the way"))
    _, _, stderr = run(binary, src, out, expect=1)
    problems = []
    if ("Error in writing %s/A.java.html\n" % out).encode() not in stderr:
        problems.append("the page not written is not named: %r" % stderr)
    if not os.path.isfile(os.path.join(out, "B.java.html")):
        problems.append("the other page was not written")
    if not os.path.isdir(os.path.join(out, "A.java.html", "in the way")):
        problems.append("what stood in the way is gone")
    return problems


def case_files_of_others_never_written_over(binary, tmp):
    """Files in OUTDIR that no run of the mode wrote are kept, named, and the status is 1;
    once they are gone, the next run writes what is missing: a fresh run's site."""
    src, out, fresh = (os.path.join(tmp, d) for d in ("src", "out", "fresh"))
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A {}\n")
    write(os.path.join(src, "p", "B.java"), "package p;\nclass B { A a; }\n")
    mine = {"index.html": "my own front page\n", "p/A.java.html": "my notes on A\n"}
    for rel, text in mine.items():
        write(os.path.join(out, rel), text)
    _, _, stderr = run(binary, src, out, expect=1)
    problems = []
    for rel, text in mine.items():
        if open(os.path.join(out, rel)).read() != text:
            problems.append("%s was written over" % rel)
        if ("Not written over, a file -tree did not write: %s/%s\n" % (out, rel)).encode() not in stderr:
            problems.append("%s is not named: %r" % (rel, stderr))
    if not os.path.isfile(os.path.join(out, "p", "B.java.html")):
        problems.append("the other page was not written")
    for rel in mine:
        os.remove(os.path.join(out, rel))
    run(binary, src, out)
    run(binary, src, fresh)
    got, want = files_of(out), files_of(fresh)
    if sorted(got) != sorted(want):
        problems.append("files %s, a fresh run has %s" % (sorted(got), sorted(want)))
    problems += ["%s differs from a fresh run's" % rel for rel in want
                 if rel != "quillmark-tree.manifest" and got.get(rel) != want[rel]]
    return problems


def case_leftovers_of_a_killed_run_removed(binary, tmp):
    """A killed run's temporary files beside the site's files go; anything else stays."""
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A {}\n")
    run(binary, src, out)
    gone = subprocess.Popen(["true"])
    gone.wait()
    hour_ago = time.time() - 3600
    left = {"p/.A.java.html.%d.tmp" % gone.pid: False,    # a killed run's: removed
            ".index.html.%d.tmp" % gone.pid: False,
            "p/.A.java.html.%d.tmp" % os.getpid(): True,  # of a process still there
            "p/.Mine.java.html.%d.tmp" % gone.pid: True,  # beside no file of the site
            "p/.notes.tmp": True}
    for rel in left:
        write(os.path.join(out, rel), "half a page")
        os.utime(os.path.join(out, rel), (hour_ago, hour_ago))
    write(os.path.join(out, "p", ".index.html.%d.tmp" % gone.pid), "just written")  # too new
    left["p/.index.html.%d.tmp" % gone.pid] = True
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A { int changed; }\n")
    run(binary, src, out)
    return ["%s %s" % (rel, "was removed" if kept else "is still there")
            for rel, kept in left.items() if os.path.exists(os.path.join(out, rel)) != kept]


def case_lost_manifest_takes_the_site_as_is(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A {}\n")
    run(binary, src, out)
    os.remove(os.path.join(out, "quillmark-tree.manifest"))
    times = mtimes(out)
    written, removed, _ = run(binary, src, out)
    now = mtimes(out)
    now.pop("quillmark-tree.manifest", None)
    problems = []
    if (written, removed) != (0, 0) or now != times:
        problems.append("%d written, %d removed; touched: %s" % (written, removed,
                        sorted(p for p in times if now.get(p) != times[p])))
    return problems


def case_source_not_readable(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "A.java"), "class A {}\n")
    write(os.path.join(src, "Secret.java"), "class Secret {}\n")
    write(os.path.join(src, "closed", "C.java"), "class C {}\n")
    os.chmod(os.path.join(src, "Secret.java"), 0)
    os.chmod(os.path.join(src, "closed"), 0)
    env = e2e_harness.program_env()
    cmd_prefix = []
    if os.geteuid() == 0:
        # Root reads everything: run as nobody, in folders nobody may use.
        if shutil.which("setpriv") is None:
            return []
        cmd_prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
        for d in (tmp, src):
            os.chmod(d, 0o777)
    cmd = cmd_prefix + [binary, src, out, "-tree"]
    status, stdout, stderr = e2e_harness.run_process(cmd, tmp, env, TIMEOUT)
    problems = []
    if status != 1:
        problems.append("status %s, expected 1: %r" % (status, stderr))
    for name in ("Secret.java", "closed"):
        if ("Error opening %s/%s\n" % (src, name)).encode() not in stderr:
            problems.append("%s is not named: %r" % (name, stderr))
    if not os.path.isfile(os.path.join(out, "A.java.html")):
        problems.append("the readable file got no page")
    os.chmod(os.path.join(src, "closed"), 0o755)
    return problems


def case_unchanged_run_writes_nothing(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    for i in range(20):
        write(os.path.join(src, "p%d" % (i % 3), "T%d.java" % i), "package p%d;\nclass T%d {}\n" % (i % 3, i))
    written, _, _ = run(binary, src, out)
    times = mtimes(out)
    again, removed, _ = run(binary, src, out)
    problems = []
    if again != 0 or removed != 0:
        problems.append("the second run says %d written, %d removed" % (again, removed))
    if mtimes(out) != times:
        changed = sorted(p for p in times if mtimes(out).get(p) != times[p])
        problems.append("files touched by an unchanged run: %s" % changed)
    if written != len(times) - 1:  # all but the manifest, which is not counted
        problems.append("the first run says %d written, %d files are there" % (written, len(times)))
    return problems


def case_change_rewrites_exactly_the_changed(binary, tmp):
    src, out, fresh = (os.path.join(tmp, d) for d in ("src", "out", "fresh"))
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A {}\n")
    write(os.path.join(src, "p", "B.java"), "package p;\nclass B {}\n")
    write(os.path.join(src, "q", "C.java"), "package q;\nclass C {}\n")
    run(binary, src, out)
    before_bytes, before_times = files_of(out), mtimes(out)
    # A new line before the class: the page and the line of B in the indexes change.
    write(os.path.join(src, "p", "B.java"), "package p;\n\nclass B {}\n")
    written, _, _ = run(binary, src, out)
    after_bytes, after_times = files_of(out), mtimes(out)
    changed = {p for p in after_bytes if after_bytes[p] != before_bytes.get(p)}
    touched = {p for p in after_times if after_times[p] != before_times.get(p)}
    problems = []
    if touched != changed:
        problems.append("rewritten %s, but the bytes changed in %s" % (sorted(touched), sorted(changed)))
    if "p/B.java.html" not in changed or "q/C.java.html" in changed:
        problems.append("changed files %s" % sorted(changed))
    if written != len(changed - {MANIFEST}):
        problems.append("%d written, %d changed" % (written, len(changed - {MANIFEST})))
    run(binary, src, fresh)
    a, b = files_of(out), files_of(fresh)
    a[MANIFEST], b[MANIFEST] = without_stamps(a[MANIFEST]), without_stamps(b[MANIFEST])
    if a != b:
        problems.append("differs from a fresh run: %s" % sorted(p for p in set(a) | set(b) if a.get(p) != b.get(p)))
    return problems


def case_delete_removes_only_what_the_mode_wrote(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "p", "A.java"), "package p;\nclass A {}\n")
    write(os.path.join(src, "gone", "G.java"), "package gone;\nclass G {}\n")
    write(os.path.join(src, "gone", "H.java"), "package gone;\nclass H {}\n")
    write(os.path.join(out, "notes.txt"), "mine\n")
    write(os.path.join(out, "gone", "Mine.java.html"), "<!DOCTYPE html><title>mine</title>\n")
    run(binary, src, out)
    # A page the user edited is the user's now.
    with open(os.path.join(out, "gone", "H.java.html"), "ab") as f:
        f.write(b"<!-- edited -->\n")
    os.remove(os.path.join(src, "gone", "G.java"))
    os.remove(os.path.join(src, "gone", "H.java"))
    _, removed, _ = run(binary, src, out)
    problems = []
    for kept in ("notes.txt", "gone/Mine.java.html", "gone/H.java.html", "p/A.java.html"):
        if not os.path.isfile(os.path.join(out, kept)):
            problems.append("%s was removed" % kept)
    for gone in ("gone/G.java.html", "packages/gone.html"):
        if os.path.exists(os.path.join(out, gone)):
            problems.append("%s is still there" % gone)
    if b"gone" in files_of(out)["index.html"]:
        problems.append("the top index still lists the deleted files")
    return problems + check_site(out, validate=False, foreign=("gone/H.java.html", "gone/Mine.java.html"))


def case_options_change_every_page(binary, tmp):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "A.java"), "class A {\n\tint a;\n}\n")
    write(os.path.join(src, "B.java"), "class B {}\n")
    run(binary, src, out)
    written, _, _ = run(binary, src, out, "-tab=4")
    page = files_of(out)["A.java.html"]
    if b"\t" in page or b"    <span class=t>int" not in page:
        return ["-tab=4 is not applied on a later run"]
    if written != 1:
        return ["%d files written after -tab changed; only A's page has a tab" % written]
    return []


def case_progress_only_on_a_terminal(binary, tmp):
    """On a terminal one line that updates itself, then the summary; elsewhere the summary
    only. A terminal without escapes (TERM=dumb) gets blanks instead of the erase code."""
    import pty
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    for i in range(300):
        write(os.path.join(src, "T%d.java" % i), "class T%d {}\n" % i)
    problems = []
    for term in ("xterm", "dumb"):
        master, slave = pty.openpty()
        proc = subprocess.Popen([binary, src, out, "-tree"], cwd=tmp, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=slave, env=e2e_harness.program_env(TERM=term))
        os.close(slave)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        proc.wait(timeout=TIMEOUT)
        os.close(master)
        lines = seen.replace(b"\r\n", b"\n").split(b"\n")
        if proc.returncode != 0:
            problems.append("TERM=%s: status %d" % (term, proc.returncode))
        if not re.search(rb"\r\w+ \d+ of 300 files", seen):
            problems.append("TERM=%s: no updating progress line on the terminal: %r" % (term, seen[:300]))
        if not SUMMARY.match(lines[-2].split(b"\r")[-1].replace(b"\x1b[K", b"") + b"\n"):
            problems.append("TERM=%s: the terminal does not end with the summary: %r" % (term, seen[-200:]))
        if (b"\x1b" in seen) != (term == "xterm"):
            problems.append("TERM=%s: escapes %s: %r" % (term, "missing" if term == "xterm" else "written", seen[-200:]))
        shutil.rmtree(out)
    _, _, stderr = run(binary, src, out)
    if stderr.count(b"\n") != 1 or b"\r" in stderr:
        problems.append("more than the summary on a file: %r" % stderr)
    return problems


def case_cross_references(binary, tmp):
    """Uses link to their declarations and declared names to their uses, also for two
    local classes of one name in one file."""
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    write(os.path.join(src, "a", "Shape.java"), "package a;\n\npublic class Shape {\n    public static class Side {}\n}\n")
    write(os.path.join(src, "b", "User.java"),
          "package b;\n\nimport a.Shape;\n\nclass User {\n    Shape.Side side;\n"
          "    void f() { class Local {} new Local(); }\n    void g() { class Local {} new Local(); }\n}\n")
    _, _, stderr = run(binary, src, out)
    problems = check_site(out)
    user = files_of(out)["b/User.java.html"].decode()
    for want in ('<a href="../a/Shape.java.html#L3">Shape</a>;',
                 '<a href="../a/Shape.java.html#L3">Shape</a>.<a href="../a/Shape.java.html#L4">Side</a> side'):
        if want not in user:
            problems.append("User's page lacks %s" % want)
    shape = files_of(out)["a/Shape.java.html"].decode()
    if '<a href="#used-Shape">Shape</a>' not in shape or '<a href="../b/User.java.html#L6">6</a>' not in shape:
        problems.append("Shape's page does not lead to its uses")
    if b" links; " not in stderr or b" 0 links; " in stderr:
        problems.append("the summary counts no links: %r" % stderr)
    return problems


def case_jdk_module(binary, tmp):
    """A module of the JDK's own sources: every page valid, every link sound."""
    zip_path = find_src_zip()
    if zip_path is None:
        print("  (no src.zip: skipped)")
        return []
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    with zipfile.ZipFile(zip_path) as z:
        for name in z.namelist():
            if name.startswith("java.sql/") and name.endswith(".java"):
                z.extract(name, src)
    run(binary, src, out)
    return check_site(out)


CASES = [(name[5:], fn) for name, fn in sorted(globals().items()) if name.startswith("case_")]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", required=True)
    ap.add_argument("-k", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    if html5lib is None:
        if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.access(SYSTEM_PYTHON, os.X_OK):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        print("check_tree: no html5lib, pages are not validated")
    failures = 0
    for name, fn in CASES:
        if args.k not in name:
            continue
        tmp = tempfile.mkdtemp(prefix="qm-tree-")
        try:
            problems = fn(binary, tmp)
        except Failed as e:
            problems = [str(e)]
        finally:
            e2e_harness.remove_tree(tmp)
        print("%s %s" % ("ok  " if not problems else "FAIL", name))
        for p in problems[:20]:
            print("    " + p)
        failures += bool(problems)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
