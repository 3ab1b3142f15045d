#!/usr/bin/env python3
"""The options named by "--help", by README's usage section and by the manual's synopsis
and OPTIONS section must be the same set, and the version the binary gives must be the
one the manual and the README name.

A new option is added to the program's option table; this check then names every place
that does not mention it yet. Options are compared by their stem: "-tab=#" in the help,
"-tab=n" in the manual and "-tab=#" in the README are all "-tab=".

Usage: check_options.py --binary build/release/quillmark [--readme README.md] [--manual docs/quillmark.1]
"""
import argparse
import pathlib
import re
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

# An option word: one or two dashes and a name, up to and with a '=' that opens a value;
# or the lone "?". Not inside a word (so "A-B" and "\-" spellings are cleaned first).
OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z0-9-]*=?|\?)")


def stems(text):
    return set(OPTION.findall(text))


def help_sets(binary):
    proc = subprocess.run([binary, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    if proc.returncode != 0 or proc.stderr:
        sys.exit(f"check_options: --help ended with {proc.returncode}, stderr {proc.stderr!r}")
    text = proc.stdout.decode()
    if not text.endswith("\n"):
        sys.exit("check_options: --help does not end with a line feed")
    lines = text.splitlines()
    synopsis = []
    for line in lines:
        if line.startswith("Usage: ") or (synopsis and line.startswith("       quillmark")):
            synopsis.append(line)
        elif synopsis:
            break
    # Rows: two blanks, the option's forms (", " between them), two or more blanks, help.
    rows = set()
    for line in lines:
        m = re.match(r"  (\S.*?)  +\S", line)
        if m and line[2] in "-?":
            for form in m.group(1).split(", "):
                rows |= {form} if form == "-" else stems(form)
    return stems("\n".join(synopsis)), rows


def readme_set(readme):
    text = readme.read_text()
    m = re.search(r"^## Usage\n(.*?)(?=^##)", text, re.S | re.M)
    if not m:
        sys.exit("check_options: README has no '## Usage' section")
    commands = [line for line in m.group(1).splitlines() if line.startswith("    quillmark")]
    return stems("\n".join(commands)), text


def roff_plain(line):
    return line.replace("\\c", "").replace("\\-", "-").replace("\\(aq", "'")


def manual_sets(manual):
    lines = manual.read_text().splitlines()

    def section(name):
        start = lines.index(f".SH {name}")
        end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
        return lines[start + 1:end]

    # In the synopsis only the bold words are the program's; italics are placeholders.
    synopsis = stems("\n".join(roff_plain(l) for l in section("SYNOPSIS") if l.startswith((".B ", ".RB ", ".BI "))))
    body = section("OPTIONS")
    tags = [roff_plain(body[i + 1]) for i, l in enumerate(body[:-1]) if l.startswith((".TP", ".TQ"))]
    return synopsis, stems("\n".join(tags)), "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--readme", type=pathlib.Path, default=ROOT / "README.md")
    ap.add_argument("--manual", type=pathlib.Path, default=ROOT / "docs" / "quillmark.1")
    args = ap.parse_args()

    help_synopsis, help_rows = help_sets(args.binary)
    problems = []
    if "-" not in help_rows:
        problems.append('--help has no row for "-" (standard input and output)')
    help_rows.discard("-")
    readme, readme_text = readme_set(args.readme)
    man_synopsis, man_options, man_text = manual_sets(args.manual)
    sources = {
        "the synopsis of --help": help_synopsis,
        "README's usage commands": readme,
        "the manual's SYNOPSIS": man_synopsis,
        "the manual's OPTIONS": man_options,
    }
    for name, found in sources.items():
        if found != help_rows:
            missing = ", ".join(sorted(help_rows - found)) or "nothing"
            extra = ", ".join(sorted(found - help_rows)) or "nothing"
            problems.append(f"{name} lacks {missing} and has {extra} beyond the rows of --help")

    version = subprocess.run([args.binary, "--version"], stdout=subprocess.PIPE, timeout=30).stdout.decode()
    m = re.fullmatch(r"quillmark v\. (\S+)\n", version)
    if not m:
        problems.append(f"--version gives {version!r}")
    else:
        v = m.group(1)
        for name, text, needle in [
            ("the manual's title line", man_text, f'"quillmark {v}"'),
            ("the manual's --version text", man_text, f"quillmark v. {v}"),
            ("README's package name", readme_text, f"quillmark_{v}_"),
        ]:
            if needle not in text:
                problems.append(f"{name} does not name version {v} ({needle!r} not found)")

    for p in problems:
        print(f"check_options: {p}")
    if problems:
        return 1
    print(f"check_options: {len(help_rows)} options named alike in --help, README and the manual")
    return 0


if __name__ == "__main__":
    sys.exit(main())
