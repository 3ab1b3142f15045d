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

from devtools import Browser, DevToolsError, png_pixels  # noqa: E402
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
from token_kinds import styled_kinds  # noqa: E402

CLASS_LETTERS = [kind.class_name for kind in styled_kinds()]
# What selects the tokens of each kind in a -modern page, and the kind's class letter.
KIND_OF_SELECTOR = {kind.selector: kind.class_name for kind in styled_kinds()}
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
  var result = {title: document.title, pre: null, nodes: []}, kindOf = KIND_OF_SELECTOR;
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
      // The class letter of the token the text is in (tokens never nest).
      var kind = "";
      for (var selector in kindOf) {
        var token = el.closest(selector);
        if (token && pre.contains(token)) kind = kindOf[selector];
      }
      result.nodes.push([node.data, cs.color, cs.fontWeight, cs.fontStyle, underline, kind]);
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
        f.write(html_bytes + PROBE.replace("KIND_OF_SELECTOR", json.dumps(KIND_OF_SELECTOR)).encode("ascii"))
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


# --- -modern pages in use: line links, ranges, schemes, print ----------------------------
# These drive the browser over the DevTools protocol (devtools.py): a real mouse click on
# a line number, addresses typed in, the emulated colour scheme and print media. Whether a
# line is marked is read from the screenshot: the pixel at the right end of the line.

# Line geometry: the anchor's box (it holds the number) and the right edge of the code.
LINE_BOX = """(function (id) {
  var a = document.getElementById(id), pre = a.closest("pre");
  var r = a.getBoundingClientRect(), p = pre.getBoundingClientRect();
  return {x: r.left + r.width / 2, y: r.top + r.height / 2, top: r.top, right: p.right};
})(%s)"""


def line_box(browser, anchor_id):
    box = browser.evaluate(LINE_BOX % json.dumps(anchor_id))
    if box is None:
        raise CheckFailed("no anchor %s" % anchor_id)
    return box


def marked_lines(browser, prefix, lines):
    """Which of the given lines (those in view) are drawn marked: their pixel at the right
    end of the code differs from the code's background there."""
    png = browser.screenshot()
    width, height, rows = png_pixels(png)
    background = tuple(int(v) for v in re.findall(r"\d+", browser.evaluate(
        "getComputedStyle(document.querySelector('pre')).backgroundColor"))[:3])
    marked, seen = set(), set()
    for n in lines:
        box = line_box(browser, "%sL%d" % (prefix, n))
        x, y = int(box["right"]) - 3, int(box["y"])
        if 0 <= y < height and 0 <= x < width:
            seen.add(n)
            if rows[y][x] != background:
                marked.add(n)
    return marked, seen


def expect_marked(browser, prefix, want, around, what):
    lines = range(max(1, min(want) - around), max(want) + around + 1)
    marked, seen = marked_lines(browser, prefix, lines)
    if not set(want) <= seen or len(seen) < len(want) + 1:
        raise CheckFailed("%s: lines %s are not all in view (seen %s)" % (what, sorted(want), sorted(seen)))
    if marked != set(want):
        raise CheckFailed("%s: lines %s are marked, expected %s" % (what, sorted(marked), sorted(want)))


def modern_page(quillmark, workdir, fixture, extra=()):
    source = os.path.join(FIXTURES, fixture)
    target = os.path.join(workdir, fixture)
    shutil.copyfile(source, target)
    proc = subprocess.run([quillmark, fixture, "page.html", "-modern", "-doc"] + list(extra), cwd=workdir,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        raise CheckFailed("quillmark exited with %d" % proc.returncode)
    return "file://" + os.path.join(workdir, "page.html")


def check_line_links(quillmark, chromium, workdir):
    url = modern_page(quillmark, workdir, "LedgerReport.java")
    with Browser(chromium, CHROMIUM_FLAGS, BROWSER_TIMEOUT) as browser:
        browser.window(640, 480)
        browser.load(url)
        box = line_box(browser, "L7")
        browser.click(box["x"], box["y"])
        hash_, target = browser.evaluate("[location.hash, (document.querySelector(':target') || {}).id]")
        if hash_ != "#L7" or target != "L7":
            raise CheckFailed("a click on number 7 gives the address %r, target %r" % (hash_, target))
        expect_marked(browser, "", [7], 2, "after a click on 7")
        box = line_box(browser, "L9")
        browser.click(box["x"], box["y"], shift=True)
        hash_ = browser.evaluate("location.hash")
        if hash_ != "#L7-L9":
            raise CheckFailed("a shift-click on number 9 after 7 gives the address %r" % hash_)
        expect_marked(browser, "", [7, 8, 9], 2, "after a shift-click on 9")
        # Typed in, or followed from another page.
        browser.load(url + "#L3-L5")
        expect_marked(browser, "", [3, 4, 5], 2, "at #L3-L5")
        browser.load(url + "#L300-L302")
        top = line_box(browser, "L300")["top"]
        if not 0 <= top < 20:
            raise CheckFailed("at #L300-L302 line 300 stands at %.0f px, not at the top" % top)
        expect_marked(browser, "", [300, 301, 302], 2, "at #L300-L302")
        # The number is not copied with the code, although it is now a link.
        copied = browser.evaluate("(function () { var s = getSelection(); s.selectAllChildren("
                                  "document.querySelector('pre')); return s.toString(); })()")
    with open(os.path.join(FIXTURES, "LedgerReport.java"), encoding="utf-8") as f:
        if copied.rstrip("\n") != f.read().rstrip("\n"):
            raise CheckFailed("the copied code differs from the source")
    return "click, shift-click, #L3-L5 and a range further down"


def check_id_prefix(quillmark, chromium, workdir):
    """Two fragments in one page, each with its own -id: a number links to its own line."""
    css = subprocess.run([quillmark, "-css"], cwd=workdir, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=60).stdout
    fragments = []
    for prefix, fixture in (("one", "A.java"), ("two", "Modern.java")):
        shutil.copyfile(os.path.join(FIXTURES, fixture), os.path.join(workdir, fixture))
        fragments.append(subprocess.run([quillmark, fixture, "-", "-modern", "-id=" + prefix], cwd=workdir,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout)
    page = os.path.join(workdir, "two.html")
    with open(page, "wb") as f:
        f.write(b'<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>two</title>\n<style>\n' + css
                + b"</style>\n</head>\n<body>\n" + fragments[0] + b"<p>and</p>\n" + fragments[1]
                + b"</body>\n</html>\n")
    with Browser(chromium, CHROMIUM_FLAGS, BROWSER_TIMEOUT) as browser:
        browser.window(640, 480)
        browser.load("file://" + page)
        ids = browser.evaluate("[].map.call(document.querySelectorAll('pre a[id]'), function (a) {"
                               " return a.id + ' ' + a.getAttribute('href'); })")
        want = ["one-L%d #one-L%d" % (n, n) for n in range(1, 6)] + ["two-L%d #two-L%d" % (n, n) for n in range(1, 25)]
        if ids != want:
            raise CheckFailed("anchors and links %r, expected %r" % (ids[:6], want[:6]))
        box = line_box(browser, "two-L2")
        browser.click(box["x"], box["y"])
        hash_ = browser.evaluate("location.hash")
        if hash_ != "#two-L2":
            raise CheckFailed("a click on number 2 of the second fragment gives %r" % hash_)
        expect_marked(browser, "two-", [2], 1, "after a click on two-L2")
        browser.load("file://" + page + "#one-L2")
        expect_marked(browser, "one-", [2], 1, "at #one-L2")
    return "-id=one and -id=two in one page"


def check_schemes(quillmark, chromium, workdir, keep):
    """The page in both schemes: screenshots (kept in `keep` as light.png and dark.png when
    given), and the dark one is dark and reads."""
    url = modern_page(quillmark, workdir, "LedgerReport.java", ["-tab=4"])
    shutil.copyfile(os.path.join(REPO, "examples", "Hello.java"), os.path.join(workdir, "Hello.java"))
    subprocess.run([quillmark, "Hello.java", "hello.html", "-modern", "-doc", "-tab=4"], cwd=workdir,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
    looks = {}
    with Browser(chromium, CHROMIUM_FLAGS, BROWSER_TIMEOUT) as browser:
        for scheme in ("light", "dark"):
            browser.media(scheme)
            browser.window(640, 420)
            browser.load("file://" + os.path.join(workdir, "hello.html"))
            shot = browser.screenshot()
            if keep:
                with open(os.path.join(keep, scheme + ".png"), "wb") as f:
                    f.write(shot)
            browser.load(url)
            looks[scheme] = browser.evaluate("""(function () {
  var pre = document.querySelector("pre"), out = {background: getComputedStyle(pre).backgroundColor,
      text: getComputedStyle(pre).color, page: getComputedStyle(document.body).backgroundColor};
  var kinds = %s;
  for (var selector in kinds) {
    var e = pre.querySelector(selector); if (e) out[kinds[selector]] = getComputedStyle(e).color; }
  return out; })()""" % json.dumps(KIND_OF_SELECTOR))
            _, _, rows = png_pixels(shot)
            looks[scheme]["corner"] = rows[-2][-2]
    light, dark = looks["light"], looks["dark"]
    if css_luminance(light["background"]) < 0.9 or css_luminance(dark["background"]) > 0.05:
        raise CheckFailed("backgrounds %s (light) and %s (dark)" % (light["background"], dark["background"]))
    if css_luminance("rgb%r" % (dark["corner"],)) > 0.05:
        raise CheckFailed("the dark page shows %r in its corner" % (dark["corner"],))
    for kind in CLASS_LETTERS + ["text"]:
        if kind not in dark:
            continue
        if dark[kind] == light[kind]:
            raise CheckFailed("%s has the same colour %s in both schemes" % (kind, dark[kind]))
        if contrast_ratio(dark[kind], dark["background"]) < 4.5:
            raise CheckFailed("%s %s on %s in the dark scheme: %.2f:1" % (
                kind, dark[kind], dark["background"], contrast_ratio(dark[kind], dark["background"])))
    return "light and dark screenshots%s" % (" in " + keep if keep else " (not kept)")


def check_print(quillmark, chromium, workdir):
    """Printed: colours read on white, numbers hang in the margin, long lines wrap clear of them."""
    url = modern_page(quillmark, workdir, "LedgerReport.java", ["-tab=4"])
    with Browser(chromium, CHROMIUM_FLAGS, BROWSER_TIMEOUT) as browser:
        browser.media("dark", print_media=True)
        browser.window(480, 480)
        browser.load(url)
        shown = browser.evaluate("""(function () {
  var pre = document.querySelector("pre"), out = {background: getComputedStyle(pre).backgroundColor, wrapped: null};
  out.colours = [].map.call(pre.querySelectorAll(%s), function (e) { return getComputedStyle(e).color; });
  var anchors = pre.querySelectorAll("a[id]");
  for (var i = 0; i + 1 < anchors.length && !out.wrapped; ++i) {
    var range = document.createRange();
    range.setStartAfter(anchors[i]); range.setEndBefore(anchors[i + 1]);
    var rects = [].filter.call(range.getClientRects(), function (r) { return r.width > 0; });
    var tops = rects.map(function (r) { return Math.round(r.top); });
    if (new Set(tops).size > 1) {
      var first = Math.min.apply(null, tops), last = Math.max.apply(null, tops);
      var left = function (t) { return Math.min.apply(null, rects.filter(function (r) {
          return Math.round(r.top) === t; }).map(function (r) { return r.left; })); };
      var middle = function (t) { var r = rects.filter(function (r) { return Math.round(r.top) === t; })[0];
          return (r.top + r.bottom) / 2; };
      out.wrapped = {line: i + 1, codeLeft: left(first), nextLeft: left(last), firstY: middle(first),
                     nextY: middle(last), preLeft: pre.getBoundingClientRect().left};
    }
  }
  return out; })()""" % json.dumps(", ".join(KIND_OF_SELECTOR)))
        shot = browser.screenshot()
    if shown["background"] != "rgb(255, 255, 255)":
        raise CheckFailed("printed on %s, not white" % shown["background"])
    wrapped = shown["wrapped"]
    if wrapped is None:
        raise CheckFailed("no long line wraps in print")
    if abs(wrapped["nextLeft"] - wrapped["codeLeft"]) > 1:
        raise CheckFailed("line %d: code at %.0f px, its continuation at %.0f px" % (
            wrapped["line"], wrapped["codeLeft"], wrapped["nextLeft"]))
    # The number is drawn left of the code on its line, and nothing left of the code on
    # the continuation.
    _, _, rows = png_pixels(shot)
    margin = range(int(wrapped["preLeft"]), int(wrapped["codeLeft"]) - 1)
    ink = [sum(1 for x in margin if rows[int(wrapped[y])][x] != (255, 255, 255)) for y in ("firstY", "nextY")]
    if ink[0] == 0 or ink[1] != 0:
        raise CheckFailed("line %d: %d pixels drawn left of the code, %d left of its continuation" % (
            wrapped["line"], ink[0], ink[1]))
    white = "rgb(255, 255, 255)"
    faint = sorted({c for c in shown["colours"] if contrast_ratio(c, white) < 4.5})
    if faint:
        raise CheckFailed("colours that do not read on white in print: %s" % ", ".join(faint))
    return "line %d wraps clear of its number" % wrapped["line"]


def css_luminance(css):
    """The WCAG relative luminance of an "rgb(r, g, b)" colour."""
    lin = [(v / 255 / 12.92) if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4
           for v in (int(x) for x in re.findall(r"\d+", css)[:3])]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def contrast_ratio(a, b):
    la, lb = sorted((css_luminance(a), css_luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quillmark", default=os.environ.get(
        "QUILLMARK", os.path.join(REPO, "build", "release", "quillmark")))
    parser.add_argument("--chromium", help="browser binary (default: chromium on PATH)")
    parser.add_argument("--screenshot", metavar="PNG",
                        help="also save a screenshot of examples/Hello.java here")
    parser.add_argument("--screenshot-modern", metavar="PNG",
                        help="also save a screenshot of examples/Hello.java with -modern here")
    parser.add_argument("--scheme-screenshots", metavar="DIR",
                        help="keep the screenshots of the light and the dark scheme in DIR")
    parser.add_argument("--keep", metavar="DIR", help="keep the converted pages in DIR")
    parser.add_argument("-k", default="", help="run only the checks whose name holds this")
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
    jobs += [
        ("-modern line links and ranges", lambda d: check_line_links(quillmark, chromium, d)),
        ("-modern fragments with -id prefixes", lambda d: check_id_prefix(quillmark, chromium, d)),
        ("-modern light and dark schemes",
         lambda d: check_schemes(quillmark, chromium, d, args.scheme_screenshots)),
        ("-modern printed", lambda d: check_print(quillmark, chromium, d)),
    ]
    if args.screenshot:
        jobs.append(("screenshot of examples/Hello.java",
                     lambda d: screenshot(quillmark, chromium, args.screenshot, d)))
    if args.screenshot_modern:
        jobs.append(("screenshot of examples/Hello.java with -modern",
                     lambda d: screenshot(quillmark, chromium, args.screenshot_modern, d, True)))

    passed = failed = 0
    jobs = [(name, job) for name, job in jobs if args.k in name]
    for index, (name, job) in enumerate(jobs):
        workdir = tempfile.mkdtemp(prefix="quillmark-browser-")
        try:
            detail = job(workdir)
            print("ok - %s (%s)" % (name, detail))
            passed += 1
        except (CheckFailed, DevToolsError, subprocess.TimeoutExpired, OSError) as e:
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
