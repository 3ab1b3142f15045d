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

The -modern pages are checked the same way, and also: the text a reader
copies after selecting the whole code is the source without line numbers,
every line has its anchor at its start, and spots of a UTF-8 file show the
kinds the Java of today gives them.

Optionally (--screenshot, --screenshot-modern) it also saves a picture of
examples/Hello.java.

Usage: check_rendering.py [--quillmark BIN] [--chromium BIN] [--screenshot PNG]
                          [--screenshot-modern PNG]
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

from lexical_model import Style, expected_look, read_as_text, render, tab_text  # noqa: E402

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
    "annotation": Style("#993399"),  # -modern only
}

# Between them the tags files use all 13 colour names, each option alone
# and in combinations, empty option slots, and kinds left out.
TAGS_OPTIONS_A = """keyword blue b ;
type darkred i ;
string orange u ;
comment brightgreen b , i , u ;
number purple b, u;
annotation cyan i ;
"""
# The annotation row is last: the default mode does not know the word and stops there.
STYLES_A = {
    "keyword": Style("#0000FF", bold=True),
    "type": Style("#990000", italic=True),
    "string": Style("#FF6600", underline=True),
    "comment": Style("#33CC00", bold=True, italic=True, underline=True),
    "number": Style("#993399", bold=True, underline=True),
    "annotation": Style("#66FFFF", italic=True),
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
      var kind = el.closest("span[class]");
      result.nodes.push([node.data, cs.color, cs.fontWeight, cs.fontStyle, underline,
                         kind && pre.contains(kind) ? kind.className : ""]);
    }
    // Line anchors in order, each with the line it stands on and whether it stands
    // at the start of that line.
    result.anchors = [];
    var line = 1, atStart = true;
    walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType === Node.TEXT_NODE) {
        if (n.data.length === 0) continue;
        line += n.data.split("\n").length - 1;
        atStart = n.data.charAt(n.data.length - 1) === "\n";
      } else if (n.id) {
        var gutter = getComputedStyle(n, "::before");
        result.anchors.push([n.id, line, atStart, gutter.content, gutter.userSelect]);
      }
    }
    // What a reader gets from selecting the whole code and copying it.
    var selection = window.getSelection();
    selection.selectAllChildren(pre);
    result.copied = selection.toString();
    selection.removeAllRanges();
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


def convert(quillmark, source, typed_name, tags, tab, workdir, modern=False):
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
    if modern:
        args.append("-modern")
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


def rendered_case(quillmark, chromium, case, workdir, modern=False):
    """The case's fixture converted and shown: its path and what the page holds, once
    the title and the code block are known to be there."""
    name, fixture, typed, tags, styles, tab = case
    source = os.path.join(FIXTURES, fixture)
    html = convert(quillmark, source, typed, tags, tab, workdir, modern=modern)
    result = probe_page(chromium, html, workdir)
    if result["title"] != typed:
        raise CheckFailed("title is %r, expected the name as typed, %r" % (result["title"], typed))
    if result["pre"] is None:
        raise CheckFailed("no <pre> in the rendered page")
    return source, result


def check_case(quillmark, chromium, case, workdir):
    name, fixture, typed, tags, styles, tab = case
    source, result = rendered_case(quillmark, chromium, case, workdir)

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
    for text, colour, weight, style, underline, _ in result["nodes"]:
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


# -modern pages: the same tag sets, and a UTF-8 file with non-ASCII identifiers,
# comments and strings. name, fixture, input name as typed, tags.qmk text, styles, -tab
MODERN_CASES = [
    ("-modern, UTF-8, built-in styles", "Modern.java", "odd & dir/Grö<ße>.java", None, DEFAULTS, 0),
    ("-modern, options A", "Modern.java", "Modern.java", TAGS_OPTIONS_A, STYLES_A, 4),
    ("-modern, options B, tabs dropped", "Modern.java", "Modern.java", TAGS_OPTIONS_B, STYLES_B, -1),
    ("-modern, kinds left out", "Modern.java", "Modern.java", TAGS_PARTIAL, STYLES_PARTIAL, 2),
    ("-modern, long file", "LedgerReport.java", "LedgerReport.java", TAGS_OPTIONS_A, STYLES_A, 0),
    ("-modern, every element of the default rules", "EveryElement.java", "EveryElement.java",
     None, DEFAULTS, 3),
]

MODERN_CLASSES = {"k": "keyword", "t": "type", "s": "string", "c": "comment", "n": "number", "a": "annotation"}

# Spots of Modern.java whose kind the Java of today settles: each spot is a run of
# (text as shown with tabs kept, class letter or "" for plain) pieces, looked up at the
# first occurrence of their whole text.
MODERN_SPOTS = [
    [("/* Größenberechnung — ein Kommentar über", "c")],
    [("<b>kein Markup</b> & kein &lt;Entity&gt; */", "c")],
    [("/** Javadoc: 世界 {@code a < b && c > d} */", "c")],
    [("public", "k"), (" ", ""), ("final", "k"), (" ", ""), ("class", "k"), (" Größe {", "")],
    [("// Zeile mit Emoji 🙂 und Tab\tdavor", "c")],
    [("String GRUß = ", ""), ('"Grüße, 世界 <&> \\"zitiert\\""', "s"), (";", "")],
    [("char", "t"), (" zeichen = ", ""), ("'ü'", "s")],
    [("quote = ", ""), ("'\"'", "s")],
    [("int", "t"), (" intö = ", ""), ("0b1010", "n"), (" + ", ""), ("077", "n")],
    [("1_000L", "n"), (" ? ", ""), ("0x1.8p3", "n"), (" : ", ""), (".5e-3f", "n")],
    [("record Punkt(", ""), ("int", "t"), (" x", "")],
    [("var text = ", ""), ('"""', "s")],
    [('Text-Block mit "Anführung" und \\"""', "s")],
    [("über Zeilen ✓", "s")],
    [("return", "k"), (" text + ", ""), ('"\\\\"', "s"), (" + ", ""), ("'\\''", "s"), (" + ", ""),
     ('"/*"', "s"), (" + GRUß;", "")],
]

def check_modern_spots(shown_text, classes):
    wrong = []
    for pieces in MODERN_SPOTS:
        text = "".join(piece for piece, _ in pieces)
        at = shown_text.find(text)
        if at < 0:
            raise CheckFailed("the page does not show %r" % text)
        want = "".join((kind or ".") * len(piece) for piece, kind in pieces)
        got = "".join(c or "." for c in classes[at:at + len(text)])
        if got != want:
            wrong.append("%r: expected %s, shown %s" % (text, want, got))
    if wrong:
        raise CheckFailed("kinds differ at %d spots:\n  %s" % (len(wrong), "\n  ".join(wrong)))


def check_modern_case(quillmark, chromium, case, workdir):
    name, fixture, typed, tags, styles, tab = case
    source, result = rendered_case(quillmark, chromium, case, workdir, modern=True)
    with open(source, "rb") as f:
        text = f.read().decode("utf-8").replace("\r\n", "\n").replace("\r", "\n")
    expected_text = text.replace("\t", tab_text(tab))
    # Nothing is dropped after <code>, nothing added before </code>; the gutter
    # numbers are no text of the page.
    if result["pre"] != expected_text:
        raise CheckFailed("visible text differs from the source: " +
                          first_difference(expected_text, result["pre"]))
    # A selection ends with the last line's text: the final line feed is no line.
    if result["copied"] != expected_text.rstrip("\n") and result["copied"] != expected_text:
        raise CheckFailed("the copied text differs from the source: " +
                          first_difference(expected_text, result["copied"]))

    lines = expected_text.count("\n") + (0 if expected_text.endswith("\n") else 1)
    anchors = result["anchors"]
    want_ids = ["L%d" % n for n in range(1, lines + 1)]
    if [a[0] for a in anchors] != want_ids:
        raise CheckFailed("anchors are not L1..L%d in order" % lines)
    for anchor_id, line, at_start, gutter, user_select in anchors:
        if "L%d" % line != anchor_id or not at_start:
            raise CheckFailed("anchor %s stands on line %d%s" % (
                anchor_id, line, "" if at_start else ", not at its start"))
        if "counter(" not in gutter or user_select != "none":
            raise CheckFailed("anchor %s shows %r as its number, user-select %r" % (
                anchor_id, gutter, user_select))

    shown, classes = [], []
    for text_piece, colour, weight, style, underline, kind in result["nodes"]:
        look = (colour, int(weight) >= 600, style == "italic", underline)
        shown.extend((ch, look) for ch in text_piece)
        classes.extend(kind for _ in text_piece)
    shown_text = "".join(ch for ch, _ in shown)
    if shown_text != expected_text:
        raise CheckFailed("text nodes differ from the visible text: " +
                          first_difference(expected_text, shown_text))
    wrong = []
    line = 1
    for (ch, look), kind in zip(shown, classes):
        if ch == "\n":
            line += 1
            continue
        kinds = (MODERN_CLASSES[kind],) if kind else ()
        colour, bold, italic, underline = expected_look(kinds, styles)
        want = (rgb(colour), bold, italic, underline)
        if look != want:
            wrong.append("line %d %r (%s): expected %s, shown %s" % (
                line, ch, kinds[0] if kinds else "plain", describe(want), describe(look)))
    if wrong:
        raise CheckFailed("%d characters look wrong, e.g.\n  %s" % (
            len(wrong), "\n  ".join(wrong[:8])))
    if fixture == "Modern.java" and tab == 0:
        check_modern_spots(shown_text, classes)
    kinds_seen = sorted({MODERN_CLASSES[k] for k in classes if k})
    return "%d characters, %d lines checked, kinds %s" % (
        len(shown_text), lines, ", ".join(kinds_seen) or "none")


def screenshot(quillmark, chromium, png, workdir, modern=False):
    html = convert(quillmark, os.path.join(REPO, "examples", "Hello.java"),
                   "Hello.java", None, 4, workdir, modern)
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
    parser.add_argument("--screenshot-modern", metavar="PNG",
                        help="also save a screenshot of examples/Hello.java with -modern here")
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
    jobs += [(case[0], lambda d, c=case: check_modern_case(quillmark, chromium, c, d))
             for case in MODERN_CASES]
    if args.screenshot:
        jobs.append(("screenshot of examples/Hello.java",
                     lambda d: screenshot(quillmark, chromium, args.screenshot, d)))
    if args.screenshot_modern:
        jobs.append(("screenshot of examples/Hello.java with -modern",
                     lambda d: screenshot(quillmark, chromium, args.screenshot_modern, d, True)))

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
