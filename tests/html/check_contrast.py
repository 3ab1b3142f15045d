#!/usr/bin/env python3
"""The colours of the -modern stylesheet are readable in every scheme.

Runs `quillmark -css` with the built-in styles and with tags files that between them give
every kind every colour name, reads the rules back from the CSS text, and computes (here,
from the WCAG 2 definition, sharing no code with the program) the contrast of what each
kind is drawn in against the background of each scheme:

  * light: each kind's colour is the tags file's, as it is;
  * dark (prefers-color-scheme): every kind, the text and the line numbers reach 4.5:1
    against the dark background; so do the built-in kinds on a marked (target) line; the
    built-in kinds stay apart (no two of them closer than 0.08 in OKLab);
  * print: every kind reaches 4.5:1 on white.

Usage: check_contrast.py --binary BIN
Exit status: 0 all readable, 1 a colour falls short.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from token_kinds import styled_kinds  # noqa: E402

MINIMUM = 4.5
COLOURS = {"green": "#009900", "red": "#FF0000", "darkred": "#990000", "blue": "#0000FF",
           "brown": "#9A1900", "pink": "#CC33CC", "yellow": "#FFCC00", "cyan": "#66FFFF",
           "purple": "#993399", "orange": "#FF6600", "brightorange": "#FF9900",
           "brightgreen": "#33CC00", "black": "#000000"}


def channel(value):
    c = value / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def luminance(hex_colour):
    r, g, b = (channel(v) for v in rgb(hex_colour))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def oklab(hex_colour):
    r, g, b = (channel(v) for v in rgb(hex_colour))
    lms = [0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b,
           0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b,
           0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b]
    l, m, s = (v ** (1 / 3) for v in lms)
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def blocks(css):
    """The rules outside any @media, and those of each @media block: {media: {selector: {property: value}}}."""
    out, media, depth = {"": {}}, "", 0
    for line in css.splitlines():
        line = line.strip()
        m = re.match(r"@media (.*) \{$", line)
        if m:
            media = m.group(1)
            out.setdefault(media, {})
            continue
        if line == "}" and media and depth == 0:
            media = ""
            continue
        if line.endswith("{") and not line.endswith("}"):
            selector, body, depth = line[:-1].strip(), "", 1
            current = out[media].setdefault(selector, {})
            continue
        if depth:
            if line == "}":
                depth = 0
                continue
            body = line
        else:
            m = re.match(r"(.*?) \{(.*)\}$", line)
            if not m:
                continue
            current = out[media].setdefault(m.group(1).strip(), {})
            body = m.group(2)
        for declaration in body.split(";"):
            if ":" in declaration:
                name, value = declaration.split(":", 1)
                current[name.strip()] = value.strip()
    return out


def stylesheet(binary, tags):
    with tempfile.TemporaryDirectory(prefix="quillmark-contrast-") as work:
        if tags is not None:
            with open(os.path.join(work, "tags.qmk"), "w") as f:
                f.write(tags)
        proc = subprocess.run([binary, "-css"], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60)
    if proc.returncode != 0:
        raise SystemExit("quillmark -css exited with %d" % proc.returncode)
    return proc.stdout.decode("ascii")


def check(binary, name, tags, light_colours, faults):
    css = blocks(stylesheet(binary, tags))
    dark_media = [m for m in css if "prefers-color-scheme: dark" in m]
    print_media = [m for m in css if m == "print"]
    if len(dark_media) != 1 or len(print_media) != 1:
        faults.append("%s: expected one dark and one print block, found %s" % (name, sorted(css)))
        return
    light, dark, printed = css[""], css[dark_media[0]], css["print"]
    target = [s for s in dark if ":target" in s]
    dark_background = dark["pre.qm"]["background"]
    marked_background = dark[target[0]]["background"] if target else dark_background
    dark_kinds = []
    for kind in styled_kinds():
        kind, selector = kind.name, "pre.qm " + kind.selector
        colour = light.get(selector, {}).get("color")
        if colour != light_colours.get(kind):
            faults.append("%s: %s is drawn in %s in the light scheme, the tags say %s" % (
                name, kind, colour, light_colours.get(kind)))
        if colour is None:
            continue
        in_dark = dark.get(selector, {}).get("color", colour)
        in_print = printed.get(selector, {}).get("color", colour)
        dark_kinds.append((kind, in_dark))
        for scheme, drawn, background in (("dark", in_dark, dark_background), ("print", in_print, "#FFFFFF")):
            ratio = contrast(drawn, background)
            if ratio < MINIMUM:
                faults.append("%s: %s %s on %s in the %s scheme: %.2f:1" % (
                    name, kind, drawn, background, scheme, ratio))
        if tags is None and contrast(in_dark, marked_background) < MINIMUM:
            faults.append("%s: %s %s on a marked line %s: %.2f:1" % (
                name, kind, in_dark, marked_background, contrast(in_dark, marked_background)))
    for what, colour in (("text", dark["pre.qm"]["color"]), ("line numbers", dark["pre.qm a[id]::before"]["color"])):
        if contrast(colour, dark_background) < MINIMUM:
            faults.append("%s: the %s %s on %s: %.2f:1" % (
                name, what, colour, dark_background, contrast(colour, dark_background)))
    if tags is None:
        for i, (a, ca) in enumerate(dark_kinds):
            for b, cb in dark_kinds[i + 1:]:
                distance = sum((x - y) ** 2 for x, y in zip(oklab(ca), oklab(cb))) ** 0.5
                if distance < 0.08:
                    faults.append("%s: %s %s and %s %s are hard to tell apart in the dark scheme (%.3f)" % (
                        name, a, ca, b, cb, distance))
    return len(dark_kinds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    kinds = [kind.name for kind in styled_kinds()]
    defaults = {kind.name: COLOURS[kind.colour_name] for kind in styled_kinds()}
    faults = []
    check(binary, "built-in styles", None, defaults, faults)
    names = list(COLOURS)
    # Each run gives every kind a colour; over the runs every kind gets every colour.
    for shift in range(len(names)):
        chosen = {kind: names[(i + shift) % len(names)] for i, kind in enumerate(kinds)}
        tags = "".join("%s %s ;\n" % (kind, colour) for kind, colour in chosen.items())
        check(binary, "tags " + ", ".join("%s %s" % kc for kc in chosen.items()), tags,
              {kind: COLOURS[colour] for kind, colour in chosen.items()}, faults)
    for fault in faults:
        print("not ok - " + fault)
    print("%d stylesheets checked, %d colours fall short" % (len(names) + 1, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
