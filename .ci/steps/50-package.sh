#!/bin/bash
# Builds the Debian package from a fresh release build, checks it with
# lintian, installs it, uses the installed program and manual page the way
# a user would, and removes it again. Runs as root from the repository root.
set -euo pipefail

say() { printf '50-package: %s\n' "$*"; }
fail() { say "FAILED: $*"; exit 1; }

# --- tools ----------------------------------------------------------------
.ci/install-deps lintian dpkg-dev

repo=$(pwd)
work=$(mktemp -d /tmp/quillmark-package.XXXXXX)
installed_here=0
cleanup() {
    if [ "$installed_here" = 1 ] && dpkg-query -W quillmark >/dev/null 2>&1; then
        dpkg -r quillmark >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A package left from an earlier run would hide a broken install.
if dpkg-query -W -f='${Status}' quillmark 2>/dev/null | grep -q ' installed$'; then
    say "removing a quillmark package left from before"
    dpkg -r quillmark >/dev/null
fi

# --- manual page ------------------------------------------------------------
# CTest skips this check where mandoc is missing; here it always runs.
sh tests/docs/check_manpage.sh docs/quillmark.1 || fail "the manual page has lint"

# --- build ----------------------------------------------------------------
# Built as the README says, with the project's own flags: the package a user makes
# must be the hardened one lintian judges.
build="$work/build"
say "configuring in $build"
cmake --preset program -B "$build" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
shopt -s nullglob
debs=("$build"/quillmark_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found ${#debs[@]}"
deb=${debs[0]}
say "built $(basename "$deb")"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Maintainer\):/  \1:/p'

# --- lintian ----------------------------------------------------------------
# Errors fail the step, and so does any hardening tag or a section a Debian package
# strips (.comment), pedantic ones included; other warnings are shown for whoever reads
# the log.
lintian_out="$work/lintian.txt"
lintian_status=0
lintian --pedantic --fail-on error --display-info "$deb" >"$lintian_out" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$lintian_out" | sed 's/^/  lintian: /' || true
[ "$lintian_status" -eq 0 ] || fail "lintian reported errors (status $lintian_status)"
grep -q '^E:' "$lintian_out" && fail "lintian reported errors"
grep -E '^[EWIP]: .*(hardening-|binary-has-unneeded-section)' "$lintian_out" && fail "lintian: the binary is not hardened or not stripped"
say "lintian --pedantic: no errors, no hardening tags"

# --- install and use ----------------------------------------------------------
# Minimal images may exclude manual pages and docs in dpkg.cfg.d; ours must
# be installed to be checked.
dpkg --path-include='/usr/share/man/man1/quillmark.1.gz' \
        --path-include='/usr/share/doc/quillmark/*' -i "$deb" >/dev/null
installed_here=1
for f in /usr/bin/quillmark /usr/share/man/man1/quillmark.1.gz \
         /usr/share/doc/quillmark/copyright /usr/share/doc/quillmark/changelog.gz \
         /usr/share/doc/quillmark/tags.qmk /usr/share/doc/quillmark/README.md; do
    [ -e "$f" ] || fail "$f was not installed"
done
# Only the system directories, so a copy from "cmake --install" in
# /usr/local cannot stand in for the packaged one.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
hash -r
[ "$(command -v quillmark)" = /usr/bin/quillmark ] || fail "quillmark is not /usr/bin/quillmark on PATH"

# Run from an empty directory so no tags.qmk is picked up by accident.
run="$work/run"
mkdir "$run"
cp "$repo/examples/Hello.java" "$run/"
(cd "$run" && quillmark Hello.java Hello.html -doc) 2>"$run/stderr" || fail "quillmark exited with $?"
grep -qx 'quillmark v. 1.1' "$run/stderr" || fail "no banner on standard error"
grep -q 'done !' "$run/stderr" || fail "no 'done !' on standard error"
head -1 "$run/Hello.html" | grep -qF '<!DOCTYPE HTML' || fail "-doc wrote no document head"
grep -qF '<font color=#0000FF>class</font>' "$run/Hello.html" || fail "keyword 'class' not coloured"
tail -1 "$run/Hello.html" | grep -qx '</html>' || fail "document foot missing"
# The installed sample tags file must be one the program accepts.
cp /usr/share/doc/quillmark/tags.qmk "$run/"
(cd "$run" && quillmark Hello.java Hello2.html) 2>"$run/stderr2" || fail "quillmark with the sample tags.qmk exited with $?"
grep -q 'Parsing done!' "$run/stderr2" || fail "sample tags.qmk not read"
grep -q 'parse error' "$run/stderr2" && fail "sample tags.qmk has a parse error"
grep -qF '<b><font color=#0000FF>class</font></b>' "$run/Hello2.html" || fail "sample styles not applied"
# The answer a script reads is one line, and names the packaged version.
version=$(quillmark --version 2>&1) || fail "quillmark --version exited with $?"
[ "$version" = "quillmark v. $(dpkg-deb -f "$deb" Version)" ] || fail "quillmark --version said '$version'"
say "installed program converts examples/Hello.java"

MANWIDTH=80 man quillmark 2>"$run/man.err" | grep -q 'quillmark - convert Java source text' \
    || { cat "$run/man.err"; fail "man quillmark does not show the page"; }
[ -s "$run/man.err" ] && { cat "$run/man.err"; fail "man quillmark printed warnings"; }
say "man quillmark works"

# --- remove -------------------------------------------------------------------
dpkg -r quillmark >/dev/null
installed_here=0
for f in /usr/bin/quillmark /usr/share/man/man1/quillmark.1.gz /usr/share/doc/quillmark; do
    [ ! -e "$f" ] || fail "$f is still there after dpkg -r"
done
if dpkg-query -W -f='${Status}' quillmark 2>/dev/null | grep -q ' installed$'; then
    fail "dpkg still lists quillmark as installed"
fi
hash -r
command -v quillmark >/dev/null && fail "quillmark still on PATH after removal"
say "dpkg -r removed every file"
say "1 passed, 0 failed"
