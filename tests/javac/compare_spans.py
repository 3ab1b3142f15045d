#!/usr/bin/env python3
"""The -modern lexer against the Java compiler's own tokenizer, on the JDK class library.

Every string, character, text-block, number, keyword, type, comment and identifier span
the lexer finds must have exactly the bounds and kind javac's tokenizer gives it (JavacSpans.java
says how javac's tokens are mapped), and the text the lexer delivers must be the file
(modern_spans checks that itself), also when it reads a few bytes at a time. The
hand-made edge cases in fixtures/ are compared in every run, and javac's view of them
must also be the one written in fixtures/*.expected. With --quillmark, every file is also
converted with -modern, and the page read back (page_spans.py) must show the source and
javac's spans, each cut at its line ends.

    compare_spans.py --modern-spans BIN [--quillmark BIN]
                                                   a sample: every Nth file of src.zip
    compare_spans.py --modern-spans BIN --all      every .java file of src.zip
    compare_spans.py --modern-spans BIN FILE...    the given files only
    --soup N, --seed S                             N files of random token soup besides
                                                   (token_soup.py; 0 for none)

Reports the first difference of each file with its context and ends with a summary line;
the status is 1 on any difference, 0 when all agree, 77 (skipped) when the JDK 17 or its
sources are missing on a developer's machine. Under CI (CI set) a missing JDK fails.
"""
import argparse
import collections
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import page_spans
import token_soup

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jdk_sources import find_src_zip  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
JAVAC_SPANS = os.path.join(HERE, "JavacSpans.java")
EXPORTS = ["--add-exports", "jdk.compiler/com.sun.tools.javac.parser=ALL-UNNAMED",
           "--add-exports", "jdk.compiler/com.sun.tools.javac.util=ALL-UNNAMED"]
SKIP = 77
SAMPLE_SIZE = 300
CHUNK = 7  # bytes per read in the second run of the lexer
SOUP_FILES = 300
LONG_TOKEN_FILES = 8  # with the soup: files whose tokens outgrow every read and buffer


def say(message):
    print("compare_spans: " + message, flush=True)


def unavailable(message):
    """A missing prerequisite: a skip on a developer's machine, a failure in CI."""
    if os.environ.get("CI"):
        say("FAILED: " + message + " (CI must have it: .ci/install-deps installs it)")
        sys.exit(1)
    say("skipped: " + message)
    sys.exit(SKIP)


def find_java(given, release):
    """The java launcher of a JDK of `release`: the reference is that release's tokenizer
    (the build's QUILLMARK_JAVA_RELEASE, which the character tables follow too)."""
    if given:
        return given if os.access(given, os.X_OK) else None
    candidates = sorted(glob.glob("/usr/lib/jvm/java-%d-openjdk-*/bin/java" % release))
    home = os.environ.get("JAVA_HOME")
    if home:
        candidates.append(os.path.join(home, "bin", "java"))
    for java in candidates:
        if java and os.access(java, os.X_OK) and os.access(os.path.join(os.path.dirname(java), "javac"), os.X_OK):
            return java
    return None


def extract(src_zip, every, dest):
    """The .java files of src.zip, or every `every`-th of them in name order."""
    with zipfile.ZipFile(src_zip) as archive:
        names = sorted(m.filename for m in archive.infolist()
                       if m.filename.endswith(".java") and not m.is_dir())
        chosen = names[::every] if every > 1 else names
        for name in chosen:
            archive.extract(name, dest)
    return [os.path.join(dest, n) for n in chosen]


def parse_spans(text):
    """{path: ([(kind, start, end)...], first error offset or None)} from either tool."""
    files = {}
    entry = None
    for line in text.splitlines():
        if line.startswith("file "):
            entry = files[line[5:]] = [[], None]
            continue
        kind, start, end = line.split(" ")
        start, end = int(start), int(end)
        if kind == "error":
            entry[1] = start if entry[1] is None else min(entry[1], start)
        else:
            entry[0].append((kind, start, end))
    return files


def java_characters(data, start, end):
    """(character, its first byte, one past its last) of data[start:end], Unicode escapes
    decoded (in an annotation every backslash begins one)."""
    i = start
    while i < end:
        if data[i] == 0x5C:
            j = i + 1
            while data[j] == 0x75:
                j += 1
            yield chr(int(data[j:j + 4], 16)), i, j + 4
            i = j + 4
        else:
            n = 1 if data[i] < 0xC0 else 2 if data[i] < 0xE0 else 3 if data[i] < 0xF0 else 4
            yield data[i:i + n].decode("utf-8", "replace"), i, i + n
            i += n


def as_javac_sees(data, spans):
    """The lexer's spans with each annotation as javac's tokens: "@" (plain), then an
    identifier for each name of it (the dots between them plain)."""
    out = []
    for kind, start, end in spans:
        if kind != "annotation":
            out.append((kind, start, end))
            continue
        name = None
        for ch, first, last in java_characters(data, start, end):
            if ch in "@.":
                if name is not None:
                    out.append(("identifier", name, first))
                name = None
            elif name is None:
                name = first
        out.append(("identifier", name, end))
    return out


def run_tool(command, list_file):
    result = subprocess.run(command + ["--files-from", list_file], capture_output=True)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8", "replace")


def line_context(data, offset):
    """The source line holding `offset`, its number, and a caret under the offset."""
    start = max(data.rfind(b"\n", 0, offset), data.rfind(b"\r", 0, offset)) + 1
    ends = [i for i in (data.find(b"\n", offset), data.find(b"\r", offset)) if i >= 0]
    end = min(ends) if ends else len(data)
    number = data.count(b"\n", 0, start) + 1
    line = data[start:end]
    column = len(data[start:offset].decode("utf-8", "replace").expandtabs(1))
    shown = line.decode("utf-8", "replace").expandtabs(1)
    return "  line %d: %s\n  %s^" % (number, shown, " " * (len("line %d: " % number) + column))


def describe(data, span):
    if span is None:
        return "nothing"
    kind, start, end = span
    text = data[start:end]
    if len(text) > 60:
        text = text[:40] + b"..." + text[-12:]
    return "%s %d %d %r" % (kind, start, end, text.decode("utf-8", "replace"))


# Fixtures named so hold forms javac reports as errors while its scanner still produces
# tokens of the ordinary kinds (non-ASCII digits, broken Unicode escapes, a line end as a
# character literal's content) or ends its scan (an end-of-input character before the
# end): all of their spans are compared, past the errors, and the lexer must find nothing
# where javac's scan has ended.
RECOVERED_PREFIX = "Recovered"


def compared_view(path, javac):
    """javac's (spans, first error) as the comparison takes them."""
    spans, cutoff = javac
    if os.path.dirname(path) == FIXTURES and os.path.basename(path).startswith(RECOVERED_PREFIX):
        return spans, None
    return spans, cutoff


def compare_file(path, javac, modern, label="modern"):
    """(javac's spans compared, differing spans, first-difference report or None)."""
    j_spans, cutoff = javac
    m_spans = modern
    if cutoff is not None:
        # Where javac reports a lexical error it stops classifying; the -modern rules go
        # on, so only what begins before the first error can be compared. javac's tokens
        # there all end before it; a span of the lexer that runs on past it disagrees.
        j_spans = [s for s in j_spans if s[1] < cutoff]
        m_spans = [s for s in m_spans if s[1] < cutoff]
    differing = len(set(j_spans) ^ set(m_spans))
    if j_spans == m_spans:
        return j_spans, 0, None
    i = 0
    while i < len(j_spans) and i < len(m_spans) and j_spans[i] == m_spans[i]:
        i += 1
    j = j_spans[i] if i < len(j_spans) else None
    m = m_spans[i] if i < len(m_spans) else None
    with open(path, "rb") as f:
        data = f.read()
    at = min(s[1] for s in (j, m) if s is not None)
    report = "%s: first difference at byte %d\n  %-7s %s\n  %-7s %s\n%s" % (
        path, at, "javac:", describe(data, j), label + ":", describe(data, m), line_context(data, at))
    return j_spans, max(differing, 1), report


def convert(quillmark, path, work):
    """The -modern fragment of one file, or a message saying why there is none."""
    result = subprocess.run([quillmark, path, "-", "-modern"], capture_output=True, cwd=work)
    if result.returncode != 0:
        return None, "quillmark -modern failed (status %d): %s" % (
            result.returncode, result.stderr.decode("utf-8", "replace").strip())
    return result.stdout, None


def check_pages(quillmark, files, javac_files, annotations, work, show, keep):
    """Every page's text is its source and its spans are javac's, cut at line ends.

    (pieces compared, pages that disagree)."""
    compared = bad = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        pages = pool.map(lambda p: convert(quillmark, p, work), files)
        for path, (page, failure) in zip(files, pages):
            with open(path, "rb") as f:
                data = f.read()
            problems = [failure] if failure else []
            if page is not None:
                text, pieces, problems = page_spans.read_page(page)
                if text != data:
                    at = next((i for i, (a, b) in enumerate(zip(text, data)) if a != b), min(len(text), len(data)))
                    problems.append("the page text is not the source from byte %d on" % at)
            report = None
            if not problems and path in javac_files:
                spans, cutoff = compared_view(path, javac_files[path])
                # Identifiers are plain text on a page; annotations are compared with the lexer's.
                want = page_spans.line_pieces(data, [s for s in spans if s[0] in page_spans.PAGE_KINDS])
                marked = [p for p in pieces if p[0] == "annotation"]
                pieces = [p for p in pieces if p[0] != "annotation"]
                if marked != page_spans.line_pieces(data, annotations.get(path, [])):
                    problems.append("the annotations of the page are not the lexer's")
                got_spans, _, report = compare_file(path, (want, cutoff), pieces, "page")
                compared += len(got_spans)
            if problems or report:
                bad += 1
                if bad <= show:
                    print(report or "%s: %s" % (keep(path), "; ".join(problems)), flush=True)
    return compared, bad


def visible(text):
    """A span's text on one line: control characters as their pictures (U+2400 on)."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 and c != "\t" else
                   "\u2421" if c == "\x7f" else c for c in text)


def javac_view(path, spans, cutoff):
    """javac's spans of a file as the lines of its .expected file."""
    with open(path, "rb") as f:
        data = f.read()
    lines = ["%s %s" % (kind, visible(data[s:e].decode("utf-8"))) for kind, s, e in spans]
    if cutoff is not None:
        lines.append("error at byte %d" % cutoff)
    return lines


EXPECTED_HEADER = ("# javac's tokenizer on %s: one span a line, KIND TEXT, control characters\n"
                   "# shown as their pictures (line feed \u240a, carriage return \u240d).\n")


def write_expected(javac_files):
    """Writes down javac's view of each fixture, to be read over before it is committed."""
    for path, (spans, cutoff) in javac_files.items():
        if path.startswith(FIXTURES + os.sep):
            expected_file = os.path.splitext(path)[0] + ".expected"
            with open(expected_file, "w", encoding="utf-8") as f:
                f.write(EXPECTED_HEADER % os.path.basename(path))
                f.write("".join(l + "\n" for l in javac_view(path, spans, cutoff)))
            say("wrote " + expected_file)


def check_expected(javac_files):
    """javac's view of each fixture must be the one its .expected file writes down."""
    failures = 0
    for path, (spans, cutoff) in javac_files.items():
        if not path.startswith(FIXTURES + os.sep):
            continue
        expected_file = os.path.splitext(path)[0] + ".expected"
        got = javac_view(path, spans, cutoff)
        try:
            with open(expected_file, encoding="utf-8") as f:
                want = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
        except OSError as e:
            say("FAILED: %s: %s" % (expected_file, e.strerror))
            failures += 1
            continue
        if got != want:
            failures += 1
            say("FAILED: javac's spans of %s are not those in %s" % (path, expected_file))
            for k in range(max(len(got), len(want))):
                g = got[k] if k < len(got) else None
                w = want[k] if k < len(want) else None
                if g != w:
                    say("  span %d: javac %r, expected %r" % (k + 1, g, w))
                    break
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--modern-spans", required=True, help="the modern_spans test binary")
    parser.add_argument("--all", action="store_true", help="every .java file of src.zip")
    parser.add_argument("--every", type=int, help="every Nth file of src.zip (default: about %d files)" % SAMPLE_SIZE)
    parser.add_argument("--src-zip", help="the JDK sources (default: those of openjdk-17-source)")
    parser.add_argument("--java", help="java launcher of a JDK of that release")
    parser.add_argument("--release", type=int, default=17, help="the Java release to compare with (%(default)s)")
    parser.add_argument("--quillmark", help="also compare what quillmark -modern writes, page by page")
    parser.add_argument("--show", type=int, default=20, help="files whose first difference is shown")
    parser.add_argument("--soup", type=int, default=SOUP_FILES,
                        help="files of random token soup compared too (default %(default)s)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the token soup")
    parser.add_argument("--write-expected", action="store_true",
                        help="write javac's view of the fixtures into their .expected files and stop")
    parser.add_argument("files", nargs="*", help="compare these files instead of the JDK's")
    args = parser.parse_args()
    if args.quillmark:
        args.quillmark = os.path.abspath(args.quillmark)  # it runs in a folder of its own

    java = find_java(args.java, args.release)
    if not java:
        unavailable("no JDK %d (openjdk-%d-jdk-headless)" % (args.release, args.release))
    if not os.access(args.modern_spans, os.X_OK):
        say("FAILED: no modern_spans binary at %s" % args.modern_spans)
        return 1

    with tempfile.TemporaryDirectory(prefix="quillmark-javac-") as work:
        fixtures = sorted(glob.glob(os.path.join(FIXTURES, "*.java")))
        if args.files:
            files = [os.path.abspath(f) for f in args.files]
            where = "the files given"
        else:
            src_zip = find_src_zip(args.src_zip)
            if not src_zip:
                unavailable("no JDK sources (openjdk-17-source)")
            with zipfile.ZipFile(src_zip) as archive:
                total = sum(1 for n in archive.namelist() if n.endswith(".java"))
            every = 1 if args.all else (args.every or max(1, total // SAMPLE_SIZE))
            files = fixtures + extract(src_zip, every, os.path.join(work, "src"))
            where = "%s, %s" % (src_zip, "all files" if every == 1 else "every %dth file" % every)
        soup = token_soup.write_soup_files(os.path.join(work, "soup"), args.soup, args.seed)
        if args.soup:
            soup += token_soup.write_long_token_files(os.path.join(work, "soup"), LONG_TOKEN_FILES, args.seed)
        files += soup
        if soup:
            where += ", %d files of token soup (seed %d), %d of them with long tokens" % (
                len(soup), args.seed, LONG_TOKEN_FILES)
        list_file = os.path.join(work, "files")
        with open(list_file, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in files))
        say("%d files from %s" % (len(files), where))

        status, javac_out, javac_err = run_tool([java] + EXPORTS + [JAVAC_SPANS], list_file)
        # Status 1 with output: bytes javac skipped without saying what they were, each
        # named on standard error; the comparison still runs.
        javac_notes = [l for l in javac_err.splitlines() if l.strip()]
        if status not in (0, 1) or not javac_out:
            say("FAILED: the javac tokenizer run failed (status %d)\n%s" % (status, javac_err))
            return 1
        if args.write_expected:
            write_expected(parse_spans(javac_out))
            return 0
        status, modern_out, modern_err = run_tool([args.modern_spans], list_file)
        broken = [l for l in modern_err.splitlines() if l.strip()]
        if status not in (0, 1):
            say("FAILED: modern_spans failed (status %d)\n%s" % (status, modern_err))
            return 1

        # The same files read a few bytes at a time: block ends fall inside every kind of
        # token, and no span may move.
        status, chunked_out, chunked_err = run_tool([args.modern_spans, "--chunk", str(CHUNK)], list_file)
        if status not in (0, 1):
            say("FAILED: modern_spans --chunk failed (status %d)\n%s" % (status, chunked_err))
            return 1
        broken += [l for l in chunked_err.splitlines() if l.strip() and l not in broken]

        javac_files = parse_spans(javac_out)
        modern_files = {p: s for p, (s, _) in parse_spans(modern_out).items()}
        chunked_files = {p: s for p, (s, _) in parse_spans(chunked_out).items()}
        moved = [p for p in files if modern_files.get(p) != chunked_files.get(p)]
        # javac has no annotation token: the lexer's are compared as javac's tokens, and
        # the pages' annotation pieces with the lexer's annotations.
        annotations = {p: [x for x in s if x[0] == "annotation"] for p, s in modern_files.items()}
        for path, spans in modern_files.items():
            if annotations[path]:
                with open(path, "rb") as f:
                    modern_files[path] = as_javac_sees(f.read(), spans)
        for path in moved[:args.show]:
            say("%s: the spans differ when the lexer reads %d bytes at a time" % (path, CHUNK))
        compared = differing = mismatched = cut = 0
        soup_set = set(soup)
        kinds = collections.Counter()
        soup_compared = 0
        kept = []

        def keep(path):
            """The soup goes with the temporary folder: what disagreed is kept elsewhere."""
            if path not in soup_set:
                return path
            if not kept:
                kept.append(tempfile.mkdtemp(prefix="quillmark-javac-soup-"))
            shutil.copy(path, kept[0])
            return os.path.join(kept[0], os.path.basename(path))

        for path in files:
            if path not in javac_files or path not in modern_files:
                say("FAILED: no spans of %s from %s" % (path, "javac" if path not in javac_files else "modern_spans"))
                mismatched += 1
                continue
            javac = compared_view(path, javac_files[path])
            if javac[1] is not None:
                cut += 1
            spans, d, report = compare_file(path, javac, modern_files[path])
            compared += len(spans)
            if path in soup_set:
                soup_compared += len(spans)
            kinds.update(kind for kind, _, _ in spans)
            differing += d
            if report:
                mismatched += 1
                report = report.replace(path, keep(path))
                if mismatched <= args.show:
                    print(report, flush=True)
        if soup:
            size = sum(os.path.getsize(p) for p in soup)
            before = sum(min(javac_files[p][1], os.path.getsize(p)) if javac_files.get(p, [0, None])[1] is not None
                         else os.path.getsize(p) for p in soup)
            say("token soup: %d files, %d javac spans compared; %d of %d bytes (%.0f%%) lie before "
                "javac's first lexical error" % (len(soup), soup_compared, before, size, 100.0 * before / size))
        for line in (broken + javac_notes)[:args.show]:
            say(line)
        expected_failures = check_expected(javac_files)
        pieces = bad_pages = 0
        if args.quillmark:
            pieces, bad_pages = check_pages(args.quillmark, files, javac_files, annotations, work, args.show, keep)
            say("pages of quillmark -modern: %d files, %d javac span pieces (cut at line ends) compared, "
                "%d pages that disagree" % (len(files), pieces, bad_pages))

    say("%d files, %d javac spans compared, %d differing spans in %d files, "
        "%d files whose text the lexer changed, %d files compared up to a javac lexical error, "
        "%d files whose spans depend on read sizes, %d stretches javac skipped unexplained"
        % (len(files), compared, differing, mismatched, len(broken), cut, len(moved), len(javac_notes)))
    say("javac's spans compared by kind: " + ", ".join("%s %d" % kv for kv in sorted(kinds.items())))
    if mismatched or broken or moved or javac_notes or expected_failures or bad_pages:
        say("FAILED")
        return 1
    say("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
