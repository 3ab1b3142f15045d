#!/usr/bin/env python3
"""The committed character tables of -modern follow the Java release the build names.

    check_character_tables.py --release N [--java JAVA]

Each table's first line must say it was generated on Java N; with the java launcher of
that release, the tables are generated again into a scratch folder and must be the
committed ones byte for byte (a table edited by hand, or generated on another release,
fails). Status 0 when all agree, 1 otherwise.
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCANNER = os.path.join(HERE, "..", "..", "scanner")
GENERATOR = os.path.join(SCANNER, "tools", "IdentifierRanges.java")
TABLES = ("identifier_ranges.inc", "digit_ranges.inc")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--release", type=int, required=True)
    parser.add_argument("--java", default="", help="the java launcher of that release (none: headers only)")
    args = parser.parse_args()
    failures = 0
    for name in TABLES:
        with open(os.path.join(SCANNER, name), encoding="utf-8") as f:
            first = f.readline()
        if "on Java %d:" % args.release not in first:
            print("check_character_tables: scanner/%s does not follow Java %d: %s" % (name, args.release, first.strip()))
            failures += 1
    if args.java:
        with tempfile.TemporaryDirectory(prefix="quillmark-tables-") as scratch:
            result = subprocess.run([args.java, GENERATOR, str(args.release), scratch], capture_output=True, text=True)
            if result.returncode != 0:
                print("check_character_tables: the generator failed:\n" + result.stderr)
                return 1
            for name in TABLES:
                with open(os.path.join(scratch, name), "rb") as f, open(os.path.join(SCANNER, name), "rb") as g:
                    if f.read() != g.read():
                        print("check_character_tables: scanner/%s is not what Java %d's Character gives; "
                              "cmake --build --preset release --target character-tables writes it" % (name, args.release))
                        failures += 1
    else:
        print("check_character_tables: no java of release %d: headers checked only" % args.release)
    if failures == 0:
        print("check_character_tables: the tables follow Java %d" % args.release)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
