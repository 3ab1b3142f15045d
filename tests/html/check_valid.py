#!/usr/bin/env python3
"""Every -modern -doc page must be valid HTML5: parsed by html5lib in strict mode
(any parse error fails) and passed by tidy without a single warning.

The pages are made from JDK class-library sources (src.zip of openjdk-17), a sample
spread evenly over the sorted file list by default, every file with --all, plus the
browser fixtures and a set of hostile byte files (HOSTILE below: ill-formed UTF-8 of
every kind, controls, noncharacters, an empty file, file names that are no UTF-8...).
The -css stylesheet is also checked, inside a minimal page.

Usage: check_valid.py --binary BIN [--sample N | --all | --hostile-only] [--src-zip ZIP] [--jobs N]
Exit status: 0 all valid, 1 an invalid page, 77 html5lib, tidy or src.zip missing.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
from jdk_sources import find_src_zip  # noqa: E402
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's python3-html5lib lives there

try:
    import html5lib
except ImportError:
    html5lib = None


def skip(why):
    print("check_valid: %s, skipping" % why)
    sys.exit(77)


def html5_errors(page):
    parser = html5lib.HTMLParser(strict=True)
    try:
        parser.parse(page)
    except html5lib.html5parser.ParseError as e:
        return "html5lib: %s" % e
    return None


def tidy_warnings(path):
    proc = subprocess.run(["tidy", "-q", "-e", path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    text = proc.stdout.decode("utf-8", errors="replace").strip()
    if proc.returncode != 0 or text:
        return "tidy (status %d): %s" % (proc.returncode, text[:1500])
    return None


def hostile():
    """(file name, bytes) of inputs that no one writes by hand, each of one kind of trouble."""
    rng = random.Random(20261225)
    every_pair = bytes(b for lead in range(0x80, 0x100) for b in (lead, 0x20) + tuple(
        x for c in range(0x80, 0xC0, 7) for x in (lead, c)) + (0x0A,))
    c1 = bytes(x for cp in range(0x80, 0xA0) for x in chr(cp).encode("utf-8"))
    nonchars = "".join(chr(cp) for cp in list(range(0xFDD0, 0xFDF0)) + [
        plane * 0x10000 + low for plane in range(17) for low in (0xFFFE, 0xFFFF)]).encode("utf-8")
    ill_formed = [b"\x80", b"\xbf", b"\xc0\xaf", b"\xc1\xbf", b"\xe0\x80\xaf", b"\xe0\x9f\xbf",
                  b"\xf0\x80\x80\xaf", b"\xf0\x8f\xbf\xbf", b"\xed\xa0\x80", b"\xed\xbf\xbf",
                  b"\xed\xa0\xbd\xed\xb8\x80", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80", b"\xfe", b"\xff",
                  b"\xc3", b"\xe2\x82", b"\xf0\x9f\x99"]
    # Each in code, in a comment, a string, a character literal, a text block, an
    # identifier, and cut short by a line end and by the end of the input.
    contexts = [b"int x%s = 1;\n", b"// %s\n", b"/* %s */\n", b'String s = "%s";\n', b"char c = '%s';\n",
                b'String t = """\n%s\n""";\n', b"a%sb\n", b"%s\r\n", b"%s\r"]
    in_contexts = b"".join(c % x for x in ill_formed + [c1, nonchars] for c in contexts)
    # Characters of 2, 3 and 4 bytes laid over the boundaries of every read and window.
    wide = "ä€🙂".encode("utf-8")
    straddling = b"/* " + wide * 40000 + b" */\n" + b"x" + wide * 30000 + b"\n\"" + wide * 30000 + b'"\n'
    return [
        ("empty.java", b""),
        ("only-a-line-end.java", b"\n"),
        ("every-byte.java", bytes(range(256))),
        ("every-byte-in-a-comment.java", b"/*" + bytes(range(256)) + b"*/"),
        ("every-lead-with-continuations.java", every_pair),
        ("ill-formed-in-every-context.java", in_contexts),
        ("ill-formed-at-the-end.java", b"// x\n\xf0\x9f\x99"),
        ("c1-controls.java", b"/* " + c1 + b" */\n" + c1 + b"\n"),
        ("noncharacters.java", b'"' + nonchars + b'"\n' + nonchars),
        ("latin-1.java", "// Größe, café, naïve\nString s = \"Grüße\";\n".encode("latin-1")),
        ("utf-16le-with-bom.java", "\ufeffclass A { int x; } // ä\n".encode("utf-16-le")),
        ("utf-8-bom.java", b"\xef\xbb\xbfclass A {}\n"),
        ("controls-and-line-ends.java", bytes(range(32)) + b"\r\r\n\n\x7f\x0c\x0b"),
        ("random-bytes.java", bytes(rng.getrandbits(8) for _ in range(1 << 16))),
        ("random-high-bytes.java", bytes(rng.choice(b"\x80\x9f\xa0\xbf\xc2\xdf\xe0\xef\xf0\xf4\xff a\n")
                                         for _ in range(1 << 16))),
        ("wide-characters-over-every-boundary.java", straddling),
        # The -doc title is the file name: names that are no UTF-8, or hold forbidden characters.
        (b"Gr\xf6\xdfe\xff.java", b"class A {}\n"),
        (b"c1-\xc2\x85-and-\xef\xbf\xbe.java", b"class A {}\n"),
        (b"cut-\xe2\x82.java", b"class A {}\n"),
    ]


def check_page(binary, index, name, data, workdir):
    """Converts data (named name) with -modern -doc; returns a failure text or None."""
    base = os.path.join(workdir, "%d" % index)
    os.makedirs(base, exist_ok=True)
    source = os.path.join(os.fsencode(base), os.path.basename(os.fsencode(name)))
    with open(source, "wb") as f:
        f.write(data)
    page = source + b".html"
    proc = subprocess.run([binary, source, page, "-modern", "-doc"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=120)
    try:
        if proc.returncode != 0:
            return "quillmark exited with %d: %s" % (proc.returncode, proc.stderr.decode(errors="replace"))
        with open(page, "rb") as f:
            html = f.read()
        return html5_errors(html) or tidy_warnings(page)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def stylesheet_page(binary):
    proc = subprocess.run([binary, "-css"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    if proc.returncode != 0:
        return None
    return (b'<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>css</title>\n<style>\n' +
            proc.stdout + b'</style>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--src-zip", help="the JDK sources (default: those of openjdk-17-source)")
    parser.add_argument("--sample", type=int, default=200, help="number of JDK files (default 200)")
    parser.add_argument("--all", action="store_true", help="every .java file of src.zip")
    parser.add_argument("--hostile-only", action="store_true", help="only the hostile byte files")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()

    if html5lib is None:
        if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.access(SYSTEM_PYTHON, os.X_OK):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        skip("no html5lib (python3-html5lib)")
    if shutil.which("tidy") is None:
        skip("no tidy")
    binary = os.path.abspath(args.binary)

    inputs = hostile()
    if not args.hostile_only:
        args.src_zip = find_src_zip(args.src_zip)
        if args.src_zip is None:
            skip("no src.zip of the JDK")
        fixtures = os.path.join(REPO, "tests", "browser", "fixtures")
        for name in sorted(os.listdir(fixtures)):
            with open(os.path.join(fixtures, name), "rb") as f:
                inputs.append((name, f.read()))
        with zipfile.ZipFile(args.src_zip) as z:
            names = sorted(n for n in z.namelist() if n.endswith(".java"))
            if not args.all and args.sample < len(names):
                step = len(names) / args.sample
                names = [names[int(i * step)] for i in range(args.sample)]
            inputs += [(n, z.read(n)) for n in names]

    failures = []
    css = stylesheet_page(binary)
    if css is None:
        failures.append(("-css", "quillmark -css failed"))
    workdir = tempfile.mkdtemp(prefix="quillmark-valid-")
    try:
        if css is not None:
            css_page = os.path.join(workdir, "css.html")
            with open(css_page, "wb") as f:
                f.write(css)
            error = html5_errors(css) or tidy_warnings(css_page)
            if error:
                failures.append(("-css", error))
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = pool.map(lambda item: (item[1][0], check_page(binary, item[0], *item[1], workdir)),
                               enumerate(inputs))
            failures += [(name, error) for name, error in results if error]
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for name, error in failures[:20]:
        print("not ok - %s: %s" % (os.fsdecode(name) if isinstance(name, bytes) else name, error))
    print("%d pages checked (html5lib strict, tidy -q -e), %d invalid" % (len(inputs) + 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
