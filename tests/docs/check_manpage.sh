#!/bin/sh
# Lints the manual page with both formatters a user may have: mandoc's
# checker and man-db's groff pipeline. Either one printing anything fails.
# Usage: check_manpage.sh [PAGE]   (default: docs/quillmark.1 of this tree)
# Exit status 77 (skipped) when mandoc or man is not installed.
set -u

here=$(cd "$(dirname "$0")" && pwd)
page=${1:-$here/../../docs/quillmark.1}

if ! command -v mandoc >/dev/null 2>&1 || ! command -v man >/dev/null 2>&1; then
    echo "check_manpage: mandoc or man not installed, skipping"
    exit 77
fi
if [ ! -r "$page" ]; then
    echo "check_manpage: cannot read $page"
    exit 1
fi

status=0
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT

# -W style also reports conventions (section order, trailing blanks...),
# which is stricter than the plain warning level asked of the page.
if ! mandoc -T lint -W style "$page" >"$out" 2>&1 || [ -s "$out" ]; then
    echo "check_manpage: mandoc -T lint complained:"
    cat "$out"
    status=1
fi

# A fixed width and locale keep groff's line breaking, and so its
# "can't break line" warnings, the same on every machine.
if ! MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$out" >/dev/null || [ -s "$out" ]; then
    echo "check_manpage: man --warnings complained:"
    cat "$out"
    status=1
fi

# The page must keep the sections a reader looks for.
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES NOTES BUGS EXAMPLES; do
    if ! grep -q "^\.SH \"*$section\"*\$" "$page"; then
        echo "check_manpage: section $section is missing"
        status=1
    fi
done

[ "$status" -eq 0 ] && echo "check_manpage: $page is clean"
exit "$status"
