#!/usr/bin/env python3
"""Hostile input, end to end: the built binary on inputs nobody would write by hand.

    python3 tests/hostile/run_hostile.py --binary build/release/quillmark [-k NAME]

Every case runs `quillmark in.java out.html` (some with -modern) in a scratch directory of its own and checks
the exit status, the exact messages on standard error, the HTML, and that the files the
user had there are all still present and unchanged, with out.html the only new one.

Where the exact HTML would be a copy of the program's logic, the HTML is checked by its
shape instead: with the decoration tags of the table in force removed, it must be exactly
the input as the scanner sees it (carriage returns removed, cut at the first byte 26,
zero bytes dropped) with "<" and ">" escaped and tabs as -tab says. Every "<" left in
it must therefore start a decoration tag; a raw "<" from the input would show. The -modern
cases are checked the same way against every byte of the input, and line by line: each line
starts with its anchor and closes every span it opens.
"""

import argparse
import codecs
import os
import pathlib
import random
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from e2e_harness import Scratch, compare_bytes, compare_trees, first_difference, program_env, run_process, snapshot  # noqa: E402
from java_words import KEYWORDS, TYPE_NAMES  # noqa: E402
from token_kinds import styled_kinds  # noqa: E402

TIMEOUT = 300  # seconds; only guards against a hang (10 MB cases under sanitizers)

BANNER = b"quillmark v. 1.1\n"
NO_TAGS = b"No tags.qmk file, using defaults ...\n"
PARSING = b"Parsing tags.qmk file ...\n"
PARSED = b"Parsing done!\n"
TRANSLATING = b"translating Java code... "
DONE = b"done !\n"
TOO_LARGE = b"token too large, exceeds YYLMAX\n"
HEAD = b"<pre>\n<tt>\n"
FOOT = b"</tt>\n</pre>\n"

COLOURS = [b"#009900", b"#FF0000", b"#990000", b"#0000FF", b"#9A1900", b"#CC33CC", b"#FFCC00",
           b"#66FFFF", b"#993399", b"#FF6600", b"#FF9900", b"#33CC00", b"#000000"]
TAG = re.compile(b"|".join([b"<font color=" + c + b">" for c in COLOURS]
                           + [b"</font>", b"<b>", b"</b>", b"<i>", b"</i>", b"<u>", b"</u>"]))

KEYWORD = b"<font color=#0000FF>"
COMMENT = b"<font color=#9A1900>"
STRING = b"<font color=#FF0000>"
TYPE = b"<font color=#009900>"
END = b"</font>"


def parse_error(count):
    return b"*** parse error on option # %d\nUsing default tags...\n" % count


def stderr_for(tags_messages, scan_end):
    return BANNER + tags_messages + TRANSLATING + scan_end


def scanner_text(java, tab=0):
    """The input as the rules see it, as it must stand in the HTML once the tags are gone."""
    text = java.split(b"\x1a", 1)[0].replace(b"\r", b"").replace(b"\0", b"")
    text = text.replace(b"<", b"&lt;").replace(b">", b"&gt;")
    return text.replace(b"\t", b"\t" if tab == 0 else b" " * max(tab, 0))


def untagged(body):
    text = TAG.sub(b"", body)
    if b"<" in text:
        at = text.index(b"<")
        raise AssertionError("a '<' that starts no decoration tag: %r" % text[max(0, at - 40):at + 40])
    return text


def converted(java, tab=0):
    """A finished conversion: the frame around the escaped input and its decoration."""
    def check(html):
        assert html.startswith(HEAD) and html.endswith(FOOT), "the frame is missing: %r ... %r" % (
            html[:40], html[-40:])
        body = html[len(HEAD):len(html) - len(FOOT)]
        got, want = untagged(body), scanner_text(java, tab)
        assert got == want, "text differs at byte %d" % first_difference(got, want)
    return check


def stopped(java):
    """A run stopped by the scanner: what was written is a start of the conversion, unclosed."""
    def check(html):
        assert html.startswith(HEAD), "the opening frame is missing: %r" % html[:40]
        got, want = untagged(html[len(HEAD):]), scanner_text(java)
        assert want.startswith(got), "not a start of the input, differs at byte %d" % first_difference(got, want)
    return check


MODERN_HEAD = b'<pre class="qm"><code>'
MODERN_FOOT = b"</code></pre>\n"
MODERN_END_OF = {kind.start_tag: kind.end_tag for kind in styled_kinds()}
MODERN_TAG = re.compile(b"|".join(re.escape(t) for pair in MODERN_END_OF.items() for t in pair)
                        + rb"|<a id=L([1-9][0-9]*) href=#L\1></a>")
LINE_END = re.compile(rb"\r\n|\r|\n")


codecs.register_error("quillmark-mark", lambda error: ("\udfff", error.end))
# What -modern writes for a character of the input other than itself, in a UTF-8 page.
# Python's own decoder finds the ill-formed stretches: a lone surrogate marks each
# (well-formed UTF-8 never gives one); they, the C1 controls and the noncharacters are U+FFFD.
ESCAPES = {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\x7f": "&#x2421;"}
ESCAPES.update({chr(c): "&#x24%02X;" % c for c in list(range(0, 9)) + [0x0b] + list(range(0x0e, 0x20))})
NOT_IN_HTML = [chr(c) for c in list(range(0x80, 0xA0)) + list(range(0xFDD0, 0xFDF0))] + [
    chr(plane << 16 | low) for plane in range(17) for low in (0xFFFE, 0xFFFF)] + ["\udfff"]
ESCAPES.update({ch: "&#xFFFD;" for ch in NOT_IN_HTML})
SPECIAL = re.compile("|".join(re.escape(ch) for ch in ESCAPES))


def modern_text(java, tab=0, utf8=True):
    """The input as -modern must write it: every byte, markup characters escaped, the
    controls HTML forbids as their pictures, what a UTF-8 page may not hold as U+FFFD
    (in a page of another charset every other byte as it is), tabs as -tab says."""
    decoded = java.decode("utf-8", errors="quillmark-mark") if utf8 else java.decode("latin-1")
    text = SPECIAL.sub(lambda m: ESCAPES[m.group(0)] if utf8 or ord(m.group(0)) < 0x80 else m.group(0), decoded)
    if not utf8:
        return text.replace("\t", "\t" if tab == 0 else " " * max(tab, 0)).encode("latin-1")
    return text.replace("\t", "\t" if tab == 0 else " " * max(tab, 0)).encode("utf-8")


def modern_converted(java, tab=0, utf8=True):
    """A -modern conversion: the frame; each line starts with its own anchor, its tokens
    open and close in turn and none is left open at its end; without the tags, the input."""
    def check(html):
        assert html.startswith(MODERN_HEAD) and html.endswith(MODERN_FOOT), "the frame is missing: %r ... %r" % (
            html[:40], html[-40:])
        body = html[len(MODERN_HEAD):len(html) - len(MODERN_FOOT)]
        got = MODERN_TAG.sub(b"", body)
        if b"<" in got:
            at = got.index(b"<")
            raise AssertionError("a '<' that starts no tag of -modern: %r" % got[max(0, at - 40):at + 40])
        want = modern_text(java, tab, utf8)
        assert got == want, "text differs at byte %d" % first_difference(got, want)
        lines = LINE_END.split(body)
        if lines and lines[-1] == b"":
            lines.pop()
        for number, line in enumerate(lines, 1):
            anchor = b"<a id=L%d href=#L%d></a>" % (number, number)
            assert line.startswith(anchor), "line %d does not start with its anchor: %r" % (number, line[:40])
            tags = [m.group(0) for m in MODERN_TAG.finditer(line, len(anchor))]
            opens, closes = tags[0::2], tags[1::2]
            assert len(tags) % 2 == 0 and all(MODERN_END_OF.get(o) == c for o, c in zip(opens, closes)), \
                "line %d: tokens not well formed: %r" % (number, tags[:6])
    return check


class Case:
    def __init__(self, name, java, html, stderr, status=0, tags=None, args=()):
        self.name, self.java, self.html, self.stderr = name, java, html, stderr
        self.status, self.tags, self.args = status, tags, list(args)


def conversion(name, java, **kw):
    return Case(name, java, converted(java, _tab(kw)), stderr_for(NO_TAGS, DONE), **kw)


def modern(name, java, tab=0, charset=None):
    args = ["-modern"] + (["-tab=%d" % tab] if tab else []) + (["-charset=" + charset] if charset else [])
    return Case(name, java, modern_converted(java, tab, charset is None), stderr_for(NO_TAGS, DONE), args=args)


def too_large(name, java, html=None):
    return Case(name, java, html if html is not None else stopped(java), stderr_for(NO_TAGS, TOO_LARGE), status=2)


def _tab(kw):
    for a in kw.get("args", ()):
        if a.startswith("-tab="):
            return int(a[5:])
    return 0


def cases():
    rng = random.Random(20240607)
    random_bytes = bytes(rng.getrandbits(8) for _ in range(1 << 16))
    random_no_eof = bytes(b for b in random_bytes if b != 26)
    every_byte = bytes(range(256))
    every_byte_but_26 = bytes(b for b in range(256) if b != 26)
    mb10 = 10 * 1024 * 1024
    plain_line = b"ab " * (mb10 // 3)
    garbage = b"\xff" + bytes(rng.getrandbits(8) for _ in range(1 << 16))

    # The first 26 bytes, as the scanner sees them: 0 and 13 dropped, 9 and 10 as they are.
    head26 = bytes(range(1, 9)) + b"\t\n\x0b\x0c" + bytes(range(14, 26))
    # Past byte 26: the double quote at 34 opens a string literal that never closes.
    all_but_26 = (head26 + bytes(range(27, 34)) + STRING + b'"' + bytes(range(35, 60)) + b"&lt;="
                  + b"&gt;" + bytes(range(63, 256)))

    five_kinds = (b"keyword blue b ;\ntype darkred i, u;\nstring red ;\n"
                  b"comment brightgreen i ;\nnumber pink b , i , u ;\n")
    five_echo = (b"keyword blue - bold\ntype darkred - italics - underline\nstring red (no options) \n"
                 b"comment brightgreen - italics\nnumber pink - bold - italics - underline\n")
    sample = b"class A { int n = 10; /* c */ String s = \"x\"; }\n"

    # A line of blanks after a closed one-line comment: fine, unless a zero byte lies
    # YYLMAX-1 characters after the "/*" (the look-ahead for a later "*/" reaches it).
    spaced = b"x" * 99 + b"\n" + b"/* */" + b" " * 8300 + b"\n"
    zero_at_limit = bytearray(spaced)
    zero_at_limit[100 + 8191] = 0

    # Every listed word after bytes that end no word of the rules, and a near miss of it
    # that is one identifier: the built binary knows the same words as the list.
    words = [(w.encode(), KEYWORD) for w in KEYWORDS] + [(w.encode(), TYPE) for w in TYPE_NAMES]
    every_word = b"".join(b"$" + w + b"\xe9" + w + b"_1\n" for w, _ in words)
    every_word_html = b"".join(b"$" + kind + w + END + b"\xe9" + w + b"_1\n" for w, kind in words)

    return [
        # --- Java input -------------------------------------------------------------
        Case("every-listed-word", every_word, HEAD + every_word_html + FOOT, stderr_for(NO_TAGS, DONE)),
        conversion("random-bytes", random_bytes),
        conversion("random-bytes-without-byte-26", random_no_eof),
        Case("all-256-byte-values", every_byte, HEAD + head26 + FOOT, stderr_for(NO_TAGS, DONE)),
        Case("all-byte-values-but-26", every_byte_but_26, HEAD + all_but_26 + FOOT, stderr_for(NO_TAGS, DONE)),
        Case("all-256-byte-values-tab-2", every_byte, HEAD + head26.replace(b"\t", b"  ") + FOOT,
             stderr_for(NO_TAGS, DONE), args=["-tab=2"]),
        Case("cr-only-line-ends", b"class A {\r  int x;\r}\r",
             HEAD + KEYWORD + b"class" + END + b" A {  " + TYPE + b"int" + END + b" x;}" + FOOT,
             stderr_for(NO_TAGS, DONE)),
        # Carriage returns are gone before the limit counts: 900 kB of them make one line.
        too_large("cr-only-line-ends-after-open-comment", b"/*" + b"x;\r" * 300000, HEAD),
        Case("byte-26-in-the-middle", b"int a;\n\x1a int b; /* never read\n",
             HEAD + TYPE + b"int" + END + b" a;\n" + FOOT, stderr_for(NO_TAGS, DONE)),
        Case("zero-bytes-inside-comments", b"/* a\0b */\nint x; // c\0d\n/*\0\n\0*/\n",
             HEAD + COMMENT + b"/* ab */" + END + b"\n" + TYPE + b"int" + END + b" x; " + COMMENT
             + b"// cd\n" + END + COMMENT + b"/*\n*/" + END + b"\n" + FOOT, stderr_for(NO_TAGS, DONE)),
        conversion("long-blank-line-after-comment", spaced),
        too_large("zero-byte-at-the-limit-of-a-look-ahead", bytes(zero_at_limit),
                  HEAD + b"x" * 99 + b"\n"),
        conversion("10mb-without-line-feed", plain_line),
        too_large("10mb-without-line-feed-after-open-comment", b"/*" + plain_line, HEAD),
        too_large("10mb-without-line-feed-after-closed-comment", b"/* c */" + plain_line, HEAD),
        conversion("10mb-line-comment-without-line-feed", b"//" + plain_line),
        conversion("10mb-string-without-line-feed", b'"' + plain_line),
        Case("100k-block-comment-openers", b"/*\n" * 100000, HEAD + (COMMENT + b"/*\n") * 100000 + FOOT,
             stderr_for(NO_TAGS, DONE)),
        Case("100k-double-quotes-on-own-lines", b'"\n' * 100000,
             HEAD + (STRING + b'"\n"' + END + b"\n") * 50000 + FOOT, stderr_for(NO_TAGS, DONE)),
        Case("100k-line-comment-openers-no-final-line-feed", b"//" * 100000,
             HEAD + COMMENT + b"//" * 100000 + FOOT, stderr_for(NO_TAGS, DONE)),
        too_large("100k-block-comment-openers-on-one-line", b"/*" * 100000, HEAD),
        Case("100k-double-quotes-on-one-line", b'"' * 100000,
             HEAD + (STRING + b'""' + END) * 50000 + FOOT, stderr_for(NO_TAGS, DONE)),
        conversion("100k-unclosed-string-openers-in-comment", b"/* " + b'"\n' * 100000),
        Case("string-opened-then-100k-block-comment-openers", b'"' + b"/*\n" * 100000,
             HEAD + STRING + b'"' + (COMMENT + b"/*\n") * 100000 + FOOT, stderr_for(NO_TAGS, DONE)),
        # --- -modern: no limit, no failure, every byte kept -----------------------------
        modern("modern-random-bytes", random_bytes),
        modern("modern-all-256-byte-values", every_byte),
        modern("modern-all-256-byte-values-tab-3", every_byte, tab=3),
        modern("modern-random-bytes-latin-1-page", random_bytes, charset="iso-8859-1"),
        modern("modern-all-256-byte-values-latin-1-page", every_byte, charset="iso-8859-1"),
        modern("modern-every-lead-byte-with-every-continuation", bytes(
            x for lead in range(0xC0, 0x100) for c in range(0x80, 0xC0) for x in (lead, c, c, c, 0x20))),
        modern("modern-10mb-without-line-feed", plain_line),
        modern("modern-10mb-without-line-feed-after-open-comment", b"/*" + plain_line),
        modern("modern-10mb-string-without-line-feed", b'"' + plain_line),
        modern("modern-10mb-unclosed-text-block", b'"""\n' + b'ab "" \\""" \\\n' * (mb10 // 14)),
        modern("modern-100k-block-comment-openers", b"/*\n" * 100000),
        modern("modern-100k-block-comment-openers-on-one-line", b"/*" * 100000),
        modern("modern-100k-double-quotes-on-own-lines", b'"\n' * 100000),
        modern("modern-a-million-single-quotes", b"'" * 1000000),
        modern("modern-backslash-runs", (b'"' + b"\\" * 5000 + b'"\r\n' + b'"' + b"\\" * 4999 + b'"\r') * 200),
        modern("modern-cr-only-and-mixed-line-ends", b"/* a\r b\r\n c\n*/ x\r\r\n\n\r"),
        # --- tags.qmk ---------------------------------------------------------------
        Case("tags-empty", sample, converted(sample), stderr_for(PARSING + parse_error(0) + PARSED, DONE),
             tags=b""),
        Case("tags-only-white-space", sample, converted(sample),
             stderr_for(PARSING + parse_error(0) + PARSED, DONE), tags=b" \t\r\n\x0b\x0c" * 1000),
        Case("tags-binary-garbage", sample, converted(sample),
             stderr_for(PARSING + parse_error(0) + PARSED, DONE), tags=garbage),
        Case("tags-garbage-after-a-definition", b"while (x) return;\n",
             HEAD + b"<b>" + STRING + b"while" + END + b"</b> (x) <b>" + STRING + b"return" + END + b"</b>;\n"
             + FOOT, stderr_for(PARSING + b"keyword red - bold\n" + PARSED, DONE),
             tags=b"keyword red b ;\n" + garbage),
        # The word is cut to 255 characters and the rest skipped: the "blue" at its end
        # must not become the colour.
        Case("tags-1mb-single-word", sample, converted(sample),
             stderr_for(PARSING + parse_error(0) + PARSED, DONE),
             tags=b"keyword " + b"y" * ((1 << 20) - 4) + b"blue ;\n"),
        Case("tags-1mb-option-word", sample, converted(sample),
             stderr_for(PARSING + b"keyword blue (no options) " + parse_error(0) + PARSED, DONE),
             tags=b"keyword blue " + b"b" * (1 << 20) + b" ;\n"),
        Case("tags-100k-definitions", sample, converted(sample),
             stderr_for(PARSING + five_echo * 20000 + PARSED, DONE), tags=five_kinds * 20000),
        Case("tags-100k-definitions-then-error", sample, converted(sample),
             stderr_for(PARSING + b"keyword blue (no options) \n" * 100000 + b"keyword blue (no options) "
                        + parse_error(100000) + PARSED, DONE),
             tags=b"keyword blue ;\n" * 100000 + b"keyword blue bold ;\n"),
    ]


def run(binary, case):
    with Scratch("quillmark-hostile-") as scratch:
        with open(os.path.join(scratch, "in.java"), "wb") as f:
            f.write(case.java)
        if case.tags is not None:
            with open(os.path.join(scratch, "tags.qmk"), "wb") as f:
                f.write(case.tags)
        before = snapshot(scratch)
        env = program_env()
        status, out, err = run_process([binary, "in.java", "out.html"] + case.args, scratch, env, TIMEOUT)
        if status is None:
            return ["  no end within %d s" % TIMEOUT]
        after = snapshot(scratch)

        faults = []
        if status != case.status:
            faults.append("  status %d, expected %d" % (status, case.status))
        faults += compare_bytes("stderr", case.stderr, err)
        faults += compare_bytes("stdout", b"", out)
        faults += compare_trees(before, after, produced={"out.html"})
        if "out.html" not in after:
            faults.append("  out.html was not created")
        else:
            html = after["out.html"][1]
            if callable(case.html):
                try:
                    case.html(html)
                except AssertionError as e:
                    faults.append("  " + str(e))
            else:
                faults += compare_bytes("out.html", case.html, html)
        return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("-k", default="", help="run only cases whose name contains this")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)

    failed = 0
    selected = [c for c in cases() if options.k in c.name]
    for case in selected:
        faults = run(binary, case)
        print("%-58s %s" % (case.name, "ok" if not faults else "FAILED"))
        for fault in faults:
            print("  " + fault)
        failed += bool(faults)
    print("%d of %d hostile cases failed" % (failed, len(selected)) if failed else "all hostile cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
