#!/usr/bin/env python3
"""Input typed on a terminal is converted line by line, as soon as each line is typed.

The program reads a pseudo-terminal as standard input; each line's HTML must arrive on
standard output before the next line is typed (a pipe, so only the line-by-line reading
and flushing can make it arrive).
"""
import os
import select
import subprocess
import sys
import tempfile


def read_until(fd, wanted, timeout=10.0):
    got = b""
    while wanted not in got:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            raise AssertionError(f"timed out waiting for {wanted!r}; got {got!r}")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise AssertionError(f"output ended before {wanted!r}; got {got!r}")
        got += chunk
    return got


def typed_modern(binary):
    """The same with -modern: each line of spans reaches the page before the next is typed."""
    master, slave = os.openpty()
    with tempfile.TemporaryDirectory() as scratch:
        proc = subprocess.Popen([binary, "-", "-", "-modern"], stdin=slave, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=scratch)
        os.close(slave)
        out = proc.stdout.fileno()
        os.write(master, b"int x; // note\n")
        seen = read_until(out, b"<i>// note</i>\n")
        os.write(master, b"/* a\n")
        seen += read_until(out, b"<i>/* a</i>\n")
        os.write(master, b"*/ @A if\n\x04")
        rest, err = proc.communicate(timeout=10)
        os.close(master)
        seen += rest
    expected = (b'<pre class="qm"><code><a id=L1 href=#L1></a><span class=t>int</span> x; <i>// note</i>\n'
                b"<a id=L2 href=#L2></a><i>/* a</i>\n"
                b"<a id=L3 href=#L3></a><i>*/</i> <span class=a>@A</span> <b>if</b>\n"
                b"</code></pre>\n")
    if seen != expected or proc.returncode != 0:
        print(f"expected {expected!r}\n     got {seen!r}\nstatus {proc.returncode}\nstderr {err!r}")
        return 1
    print("ok - terminal input is converted line by line with -modern")
    return 0


def main():
    binary = sys.argv[sys.argv.index("--binary") + 1]
    if typed_modern(binary) != 0:
        return 1
    master, slave = os.openpty()
    with tempfile.TemporaryDirectory() as scratch:
        proc = subprocess.Popen([binary], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=scratch)
        os.close(slave)
        out = proc.stdout.fileno()
        seen = read_until(out, b"<tt>\n")
        os.write(master, b"int x; // note\n")
        # A line comment's line feed is written inside its decoration; the line must still show.
        seen += read_until(out, b"<font color=#9A1900>// note\n")
        os.write(master, b"/* a\n")
        seen += read_until(out, b"<font color=#9A1900>/* a\n")
        os.write(master, b"*/ if\n\x04")
        rest, err = proc.communicate(timeout=10)
        os.close(master)
        seen += rest
    expected = (b"<pre>\n<tt>\n<font color=#009900>int</font> x; <font color=#9A1900>// note\n"
                b"</font><font color=#9A1900>/* a\n*/</font> <font color=#0000FF>if</font>\n</tt>\n</pre>\n")
    if seen != expected or proc.returncode != 0:
        print(f"expected {expected!r}\n     got {seen!r}\nstatus {proc.returncode}\nstderr {err!r}")
        return 1
    print("ok - terminal input is converted line by line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
