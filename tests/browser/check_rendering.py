#!/usr/bin/env python3
"""Opens quillmark's -doc output in headless Chromium and checks what it shows.

For every case the converted page is loaded with a small script appended
that reads, from the rendered DOM, the visible text of the <pre> and the
computed colour, weight, style and underline of every text node in it. The
test then asks:

  * is the visible text the Java source, with tabs treated as -tab says?
  * does every character have the look that the tags give its element kind
    (the kind itself comes from lexical_model, an independent model)?
  * is the window title the input file name as typed?

Optionally (--screenshot) it also saves a picture of examples/Hello.java.

Usage: check_rendering.py [--quillmark BIN] [--chromium BIN] [--screenshot PNG]
Exit status: 0 all passed, 1 a check failed, 77 no Chromium to run (skipped).
Only the Python standard library and a Chromium binary are needed.
"""

import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(HERE, "fixtures")
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree

from lexical_model import Style, expected_look, read_as_text, render  # noqa: E402

# Everything Chromium does on its own that would reach the network, off.
CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--hide-scrollbars",
    # Container /dev/shm is often too small for the renderer.
    "--disable-dev-shm-usage",
]

# Only guards against a hung browser; a page takes about a second.
BROWSER_TIMEOUT = 120

DEFAULTS = {
    "keyword": Style("#0000FF"),
    "comment": Style("#9A1900"),
    "string": Style("#FF0000"),
    "type": Style("#009900"),
    "number": Style("#CC33CC"),
}

# Between them the tags files use all 13 colour names, each option alone
# and in combinations, empty option slots, and kinds left out.
TAGS_OPTIONS_A = """keyword blue b ;
type darkred i ;
string orange u ;
comment brightgreen b , i , u ;
number purple b, u;
"""
STYLES_A = {
    "keyword": Style("#0000FF", bold=True),
    "type": Style("#990000", italic=True),
    "string": Style("#FF6600", underline=True),
    "comment": Style("#33CC00", bold=True, italic=True, underline=True),
    "number": Style("#993399", bold=True, underline=True),
}

# "b,i" keeps only the b; ", u" is an empty slot and then u.
TAGS_OPTIONS_B = """keyword green i, u ;
type red b,i ;
string brown ;
comment pink , u ;
number yellow b , i , u ;
"""
STYLES_B = {
    "keyword": Style("#009900", italic=True, underline=True),
    "type": Style("#FF0000", bold=True),
    "string": Style("#9A1900"),
    "comment": Style("#CC33CC", underline=True),
    "number": Style("#FFCC00", bold=True, italic=True, underline=True),
}

# Types and strings have no row: they are written without any decoration.
TAGS_PARTIAL = """comment cyan i ;
keyword brightorange b , u ;
number black ;
"""
STYLES_PARTIAL = {
    "comment": Style("#66FFFF", italic=True),
    "keyword": Style("#FF9900", bold=True, underline=True),
    "number": Style("#000000"),
}

# name, fixture, input name as typed (title), tags.qmk text, styles, -tab
CASES = [
    ("worked example", "A.java", "A.java", None, DEFAULTS, 4),
    ("every element, built-in styles", "EveryElement.java",
     "odd & dir/Every <element>.java", None, DEFAULTS, 0),
    ("every element, options A", "EveryElement.java", "EveryElement.java",
     TAGS_OPTIONS_A, STYLES_A, 2),
    ("every element, options B, tabs dropped", "EveryElement.java", "EveryElement.java",
     TAGS_OPTIONS_B, STYLES_B, -1),
    ("every element, kinds left out", "EveryElement.java", "EveryElement.java",
     TAGS_PARTIAL, STYLES_PARTIAL, 8),
    ("long file, built-in styles", "LedgerReport.java", "src/LedgerReport.java",
     None, DEFAULTS, 4),
    ("long file, options A", "LedgerReport.java", "LedgerReport.java",
     TAGS_OPTIONS_A, STYLES_A, 0),
]

# Appended after the converted document; it runs once the page is parsed
# and leaves its findings, base64-encoded JSON, in an attribute that
# --dump-dom serialises.
PROBE = r"""
<script>
(function () {
  var result = {title: document.title, pre: null, nodes: []};
  var pre = document.querySelector("pre");
  if (pre) {
    result.pre = pre.innerText;
    var walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var el = node.parentElement, cs = getComputedStyle(el), underline = false;
      // text-decoration is not inherited: a <u> further out still draws the line.
      for (var e = el; e && e !== pre.parentElement; e = e.parentElement) {
        if (getComputedStyle(e).textDecorationLine.indexOf("underline") >= 0) underline = true;
      }
      result.nodes.push([node.data, cs.color, cs.fontWeight, cs.fontStyle, underline]);
    }
  }
  // The size of the text itself, for a screenshot without empty margins.
  var range = document.createRange();
  range.selectNodeContents(pre || document.body);
  var box = range.getBoundingClientRect();
  result.width = Math.ceil(box.right);
  result.height = Math.ceil(box.bottom);
  var out = document.createElement("div");
  out.id = "qm-probe";
  out.setAttribute("data-result", btoa(unescape(encodeURIComponent(JSON.stringify(result)))));
  document.body.appendChild(out);
})();
</script>
"""


class CheckFailed(Exception):
    pass


def find_chromium(explicit):
    if explicit:
        return explicit
    for name in ("chromium", "chromium-browser", "google-chrome", "google-chrome-stable"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run_chromium(chromium, extra_args, url):
    profile = tempfile.mkdtemp(prefix="quillmark-chromium-")
    args = [chromium] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile]
    # The sandbox cannot start as root; everyone else keeps it.
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    env = dict(os.environ)
    env.setdefault("HOME", profile)  # CI may run without one
    try:
        proc = subprocess.run(args + extra_args + [url], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=BROWSER_TIMEOUT, env=env)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if proc.returncode != 0:
        raise CheckFailed("chromium exited with %d:\n%s" % (
            proc.returncode, proc.stderr.decode(errors="replace")[-2000:]))
    return proc.stdout.decode("utf-8", errors="replace")


def probe_page(chromium, html_bytes, workdir):
    page = os.path.join(workdir, "probe.html")
    with open(page, "wb") as f:
        f.write(html_bytes + PROBE.encode("ascii"))
    dom = run_chromium(chromium, ["--dump-dom"], "file://" + page)
    m = re.search(r'id="qm-probe" data-result="([A-Za-z0-9+/=]+)"', dom)
    if not m:
        raise CheckFailed("the probe script left no result; page did not load?")
    return json.loads(base64.b64decode(m.group(1)).decode("utf-8"))


def convert(quillmark, source, typed_name, tags, tab, workdir):
    """Runs quillmark in workdir on a copy of source; returns the HTML bytes."""
    target = os.path.join(workdir, typed_name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)
    if tags is not None:
        with open(os.path.join(workdir, "tags.qmk"), "w") as f:
            f.write(tags)
    args = [quillmark, typed_name, "out.html", "-doc"]
    if tab != 0:
        args.append("-tab=%d" % tab)
    proc = subprocess.run(args, cwd=workdir, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    messages = proc.stderr.decode("latin-1")
    if proc.returncode != 0:
        raise CheckFailed("quillmark exited with %d:\n%s" % (proc.returncode, messages))
    if tags is not None and ("Parsing done!" not in messages or "parse error" in messages):
        raise CheckFailed("tags.qmk was not taken as written:\n" + messages)
    with open(os.path.join(workdir, "out.html"), "rb") as f:
        return f.read()


def rgb(colour):
    return "rgb(%d, %d, %d)" % (int(colour[1:3], 16), int(colour[3:5], 16), int(colour[5:7], 16))


def describe(look):
    """rgb(...) colour and the options on, as getComputedStyle shows them."""
    colour, bold, italic, underline = look
    flags = [n for n, on in (("bold", bold), ("italic", italic), ("underline", underline)) if on]
    return "%s%s" % (colour, (" " + "+".join(flags)) if flags else "")


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    line = a.count("\n", 0, n) + 1
    return "first difference at line %d: expected %r, shown %r" % (
        line, a[max(0, n - 30):n + 30], b[max(0, n - 30):n + 30])


def check_case(quillmark, chromium, case, workdir):
    name, fixture, typed, tags, styles, tab = case
    source = os.path.join(FIXTURES, fixture)
    html = convert(quillmark, source, typed, tags, tab, workdir)
    result = probe_page(chromium, html, workdir)

    if result["title"] != typed:
        raise CheckFailed("title is %r, expected the name as typed, %r" % (result["title"], typed))
    if result["pre"] is None:
        raise CheckFailed("no <pre> in the rendered page")

    with open(source, "rb") as f:
        expected = render(read_as_text(f.read()), tab)
    expected_text = "".join(ch for ch, _ in expected)
    # The parser drops the line feed right after <pre>; the one after <tt>
    # and the one before </pre> stay.
    framed = "\n" + expected_text + "\n"
    if result["pre"] != framed:
        raise CheckFailed("visible text differs from the source: " +
                          first_difference(framed, result["pre"]))

    shown = []
    for text, colour, weight, style, underline in result["nodes"]:
        look = (colour, int(weight) >= 600, style == "italic", underline)
        shown.extend((ch, look) for ch in text)
    shown_text = "".join(ch for ch, _ in shown)
    if shown_text != framed:
        raise CheckFailed("text nodes differ from the visible text: " +
                          first_difference(framed, shown_text))

    wrong = []
    line = 1
    for (ch, kinds), (_, look) in zip(expected, shown[1:]):
        if ch == "\n":
            line += 1
            continue  # a line feed has no glyph whose look could be seen
        colour, bold, italic, underline = expected_look(kinds, styles)
        want = (rgb(colour), bold, italic, underline)
        if look != want:
            wrong.append("line %d %r (%s): expected %s, shown %s" % (
                line, ch, "/".join(kinds) or "plain", describe(want), describe(look)))
    if wrong:
        raise CheckFailed("%d characters look wrong, e.g.\n  %s" % (
            len(wrong), "\n  ".join(wrong[:8])))
    kinds_seen = sorted({k for _, kinds in expected for k in kinds})
    return "%d characters checked, kinds %s" % (len(expected), ", ".join(kinds_seen))


def screenshot(quillmark, chromium, png, workdir):
    html = convert(quillmark, os.path.join(REPO, "examples", "Hello.java"),
                   "Hello.java", None, 4, workdir)
    size = probe_page(chromium, html, workdir)
    page = os.path.join(workdir, "Hello.html")
    with open(page, "wb") as f:
        f.write(html)
    width = max(320, size["width"] + 16)
    height = max(120, size["height"] + 8)
    run_chromium(chromium, ["--screenshot=" + os.path.abspath(png),
                            "--window-size=%d,%d" % (width, height)], "file://" + page)
    with open(png, "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            raise CheckFailed("the screenshot is not a PNG file")
    return "%s, %dx%d" % (png, width, height)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quillmark", default=os.environ.get(
        "QUILLMARK", os.path.join(REPO, "build", "release", "quillmark")))
    parser.add_argument("--chromium", help="browser binary (default: chromium on PATH)")
    parser.add_argument("--screenshot", metavar="PNG",
                        help="also save a screenshot of examples/Hello.java here")
    parser.add_argument("--keep", metavar="DIR", help="keep the converted pages in DIR")
    args = parser.parse_args()

    chromium = find_chromium(args.chromium)
    if not chromium:
        print("check_rendering: no chromium on PATH, skipping")
        return 77
    if not os.access(args.quillmark, os.X_OK):
        print("check_rendering: %s is not an executable" % args.quillmark)
        return 1
    quillmark = os.path.abspath(args.quillmark)

    jobs = [(case[0], lambda d, c=case: check_case(quillmark, chromium, c, d)) for case in CASES]
    if args.screenshot:
        jobs.append(("screenshot of examples/Hello.java",
                     lambda d: screenshot(quillmark, chromium, args.screenshot, d)))

    passed = failed = 0
    for index, (name, job) in enumerate(jobs):
        workdir = tempfile.mkdtemp(prefix="quillmark-browser-")
        try:
            detail = job(workdir)
            print("ok - %s (%s)" % (name, detail))
            passed += 1
        except (CheckFailed, subprocess.TimeoutExpired, OSError) as e:
            print("not ok - %s: %s" % (name, e))
            failed += 1
        finally:
            if args.keep:
                shutil.copytree(workdir, os.path.join(args.keep, "%02d" % index), dirs_exist_ok=True)
            shutil.rmtree(workdir, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
