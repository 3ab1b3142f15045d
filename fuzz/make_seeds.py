#!/usr/bin/env python3
"""Builds the seed corpora of the fuzz targets from the test fixtures and examples.

    python3 fuzz/make_seeds.py OUTDIR      # writes OUTDIR/scanner, OUTDIR/modern_lexer, OUTDIR/tags,
                                           # OUTDIR/java.dict and OUTDIR/modern.dict

A scanner seed is the target's four header bytes followed by a Java file; each file is
written with a few headers so the tab widths, tables, read sizes and repeats all start
out covered. A modern_lexer seed is its two header bytes and a Java file, or one of a
few lines of today's Java. Tags seeds are the tags.qmk fixtures as they are. The scanner's
dictionary is fuzz/java_fragments.dict followed by every word of scanner/java_words.def;
the modern lexer's is fuzz/modern_fragments.dict and the same words.
"""
import hashlib
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))
from java_words import KEYWORDS, MODERN_KEYWORDS, TYPE_NAMES  # noqa: E402

# (flags, read size, repeat, failure point): see the layout in scanner_fuzzer.cpp. The
# top two flag bits choose a plan for converting in chunks on worker threads; all but
# one header set them, so the chunked conversion is compared from the first run on.
HEADERS = [
    bytes([0x41, 11, 0, 0]),      # tab width 0, defaults, whole reads; tiny chunks
    bytes([0x07, 0, 0, 0]),       # tab width 4, mixed table, 1-byte reads; one thread
    bytes([0x98, 3, 0, 0]),       # tab width -1, single-row table, line-by-line reads; small chunks
    bytes([0xed, 8, 7, 128]),     # many repeats, reads of 8192, read error half-way; larger chunks
    bytes([0x4e, 9, 8, 255]),     # empty table, reads of 8193, long repeat; tiny chunks
]
# (read size, failure point): see modern_lexer_fuzzer.cpp.
MODERN_HEADERS = [bytes([9, 0]), bytes([0, 0]), bytes([4, 128])]
# A few lines of today's Java that the fixtures lack.
MODERN_LINES = [
    rb"""char q = '"'; String s = "a\"b" + "/*" + "\\"; // x""" + b"\r\n",
    b'String t = """\n  a \\""" b \\\n  """; var v = \\u0022x\\u0022; i\\u006Et i;',
    b"long n = 1_000L + 0x1.8p3 + .5e-3f + 0b1010 + 077 + 09 + 0x + 1e + 1_;\r",
    b"assert enum strictfp _ true null record yield non-sealed int\xc3\xb6 in\xe2\x80\x8bt /**/ /* open",
]


def write(directory, data):
    name = hashlib.sha1(data).hexdigest()
    (directory / name).write_bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    scanner = out / "scanner"
    tags = out / "tags"
    modern = out / "modern_lexer"
    scanner.mkdir(parents=True, exist_ok=True)
    modern.mkdir(parents=True, exist_ok=True)
    tags.mkdir(parents=True, exist_ok=True)

    java = sorted(ROOT.glob("tests/e2e/cases/*/files/**/*.java")) + sorted(ROOT.glob("examples/*.java"))
    java += sorted(ROOT.glob("tests/browser/fixtures/*.java"))
    for path in java:
        text = path.read_bytes()
        for header in HEADERS:
            write(scanner, header + text)
        for header in MODERN_HEADERS:
            write(modern, header + text)
    for line in MODERN_LINES:
        for header in MODERN_HEADERS:
            write(modern, header + line)
    # A few shapes the fixtures lack: limits and refills are reached only by long text.
    # Each goes in with tiny and with larger chunks: the limits must not see the seams.
    for header in (HEADERS[0], HEADERS[3]):
        write(scanner, header + b"/*" + b"x" * 8200 + b"\nint a; /* b\n c */ \"d\ne\" // f\n" * 3)
    write(scanner, HEADERS[0] + b"/*" + b"x" * 8200 + b"\n")
    write(scanner, HEADERS[0] + b"a" * 8191)
    write(scanner, HEADERS[0] + b"// a\x00b\r\n\"s\x1a tail")
    # Once wrote the "x = aa" twice: plain text before a one-line comment too long to take.
    write(scanner, HEADERS[0] + b"x = aa/*" + b"b" * 9000 + b"*/\n")

    for path in sorted(ROOT.glob("tests/e2e/cases/*/files/tags.qmk")) + [ROOT / "docs/tags.qmk.example"]:
        if path.is_file():
            write(tags, path.read_bytes())
    write(tags, b"keyword blue b ;\ntype darkred i, u;\nstring red ;\ncomment brightgreen i ;\nnumber pink b , i , u ;\n")
    fragments = (ROOT / "fuzz" / "java_fragments.dict").read_text(encoding="ascii")
    words = "".join('"%s"\n' % w for w in KEYWORDS + TYPE_NAMES + MODERN_KEYWORDS)
    (out / "java.dict").write_text(fragments + "# The listed words\n" + words, encoding="ascii")
    modern_fragments = (ROOT / "fuzz" / "modern_fragments.dict").read_text(encoding="ascii")
    (out / "modern.dict").write_text(modern_fragments + "# The listed words\n" + words, encoding="ascii")
    print(f"{len(list(scanner.iterdir()))} scanner seeds, {len(list(modern.iterdir()))} modern_lexer seeds, "
          f"{len(list(tags.iterdir()))} tags seeds in {out}")


if __name__ == "__main__":
    main()
