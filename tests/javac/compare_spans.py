#!/usr/bin/env python3
"""The -modern lexer against the Java compiler's own tokenizer, on the JDK class library.

Every string, character, text-block, number, keyword, type and comment span the lexer
finds must have exactly the bounds and kind javac's tokenizer gives it (JavacSpans.java
says how javac's tokens are mapped), and the text the lexer delivers must be the file
(modern_spans checks that itself), also when it reads a few bytes at a time. The
hand-made edge cases in fixtures/ are compared in every run, and javac's view of them
must also be the one written in fixtures/*.expected.

    compare_spans.py --modern-spans BIN            a sample: every Nth file of src.zip
    compare_spans.py --modern-spans BIN --all      every .java file of src.zip
    compare_spans.py --modern-spans BIN FILE...    the given files only

Reports the first difference of each file with its context and ends with a summary line;
the status is 1 on any difference, 0 when all agree, 77 (skipped) when the JDK 17 or its
sources are missing on a developer's machine. Under CI (CI set) a missing JDK fails.
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
JAVAC_SPANS = os.path.join(HERE, "JavacSpans.java")
EXPORTS = ["--add-exports", "jdk.compiler/com.sun.tools.javac.parser=ALL-UNNAMED",
           "--add-exports", "jdk.compiler/com.sun.tools.javac.util=ALL-UNNAMED"]
SKIP = 77
SAMPLE_SIZE = 300
CHUNK = 7  # bytes per read in the second run of the lexer


def say(message):
    print("compare_spans: " + message, flush=True)


def unavailable(message):
    """A missing prerequisite: a skip on a developer's machine, a failure in CI."""
    if os.environ.get("CI"):
        say("FAILED: " + message + " (CI must have it: .ci/install-deps installs it)")
        sys.exit(1)
    say("skipped: " + message)
    sys.exit(SKIP)


def find_java(given):
    """The java launcher of a JDK 17: the reference is that release's tokenizer."""
    candidates = [given] if given else []
    candidates += sorted(glob.glob("/usr/lib/jvm/java-17-openjdk-*/bin/java"))
    home = os.environ.get("JAVA_HOME")
    if home:
        candidates.append(os.path.join(home, "bin", "java"))
    for java in candidates:
        if java and os.access(java, os.X_OK) and os.access(os.path.join(os.path.dirname(java), "javac"), os.X_OK):
            return java
    return None


def find_src_zip(given):
    if given:
        return given if os.path.isfile(given) else None
    try:
        listed = subprocess.run(["dpkg", "-L", "openjdk-17-source"], capture_output=True,
                                text=True).stdout.split()
    except FileNotFoundError:
        listed = []
    # Some of the links the JDK packages ship point nowhere; only real files count.
    candidates = [p for p in listed if p.endswith("/src.zip")]
    candidates += sorted(glob.glob("/usr/lib/jvm/*17*/lib/src.zip"))
    for path in candidates:
        if os.path.isfile(path):
            return os.path.realpath(path)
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


def compare_file(path, javac, modern):
    """(spans compared, differing spans, first-difference report or None)."""
    j_spans, cutoff = javac
    m_spans = modern
    if cutoff is not None:
        # Where javac reports a lexical error it stops classifying; the -modern rules go
        # on, so only what ends before the first error can be compared.
        j_spans = [s for s in j_spans if s[2] <= cutoff]
        m_spans = [s for s in m_spans if s[2] <= cutoff]
    differing = len(set(j_spans) ^ set(m_spans))
    if j_spans == m_spans:
        return len(j_spans), 0, None
    i = 0
    while i < len(j_spans) and i < len(m_spans) and j_spans[i] == m_spans[i]:
        i += 1
    j = j_spans[i] if i < len(j_spans) else None
    m = m_spans[i] if i < len(m_spans) else None
    with open(path, "rb") as f:
        data = f.read()
    at = min(s[1] for s in (j, m) if s is not None)
    report = "%s: first difference at byte %d\n  javac:  %s\n  modern: %s\n%s" % (
        path, at, describe(data, j), describe(data, m), line_context(data, at))
    return len(j_spans), max(differing, 1), report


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
    parser.add_argument("--java", help="java launcher of a JDK 17")
    parser.add_argument("--show", type=int, default=20, help="files whose first difference is shown")
    parser.add_argument("files", nargs="*", help="compare these files instead of the JDK's")
    args = parser.parse_args()

    java = find_java(args.java)
    if not java:
        unavailable("no JDK 17 (openjdk-17-jdk-headless)")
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
        for path in moved[:args.show]:
            say("%s: the spans differ when the lexer reads %d bytes at a time" % (path, CHUNK))
        compared = differing = mismatched = cut = 0
        for path in files:
            if path not in javac_files or path not in modern_files:
                say("FAILED: no spans of %s from %s" % (path, "javac" if path not in javac_files else "modern_spans"))
                mismatched += 1
                continue
            if javac_files[path][1] is not None:
                cut += 1
            n, d, report = compare_file(path, javac_files[path], modern_files[path])
            compared += n
            differing += d
            if report:
                mismatched += 1
                if mismatched <= args.show:
                    print(report, flush=True)
        for line in (broken + javac_notes)[:args.show]:
            say(line)
        expected_failures = check_expected(javac_files)

    say("%d files, %d javac spans compared, %d differing spans in %d files, "
        "%d files whose text the lexer changed, %d files compared up to a javac lexical error, "
        "%d files whose spans depend on read sizes, %d stretches javac skipped unexplained"
        % (len(files), compared, differing, mismatched, len(broken), cut, len(moved), len(javac_notes)))
    if mismatched or broken or moved or javac_notes or expected_failures:
        say("FAILED")
        return 1
    say("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
