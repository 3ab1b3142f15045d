"""What a `quillmark -modern` fragment shows: the source text and its spans, read back.

The fragment is `<pre class="qm"><code>` ... `</code></pre>`; inside it, each line begins
with `<a id=LN href=#LN></a>` (an empty input is one empty line), each token piece is `<b>` ... `</b>`
(keywords), `<i>` ... `</i>` (comments) or `<span class=X>` ... `</span>`, `&`, `<` and `>` are `&amp;`, `&lt;` and `&gt;`, and the control characters HTML forbids are the Control
Pictures `&#x2400;` ... `&#x241F;`, `&#x2421;`. Every other byte stands as it is. A token
over several lines is a piece on each line; an empty line inside it has none.
"""
import re

# The elements and class names documented in the README, and the kinds the lexer reports:
# what is inside a start tag, the kind and the end tag's name.
KIND_OF_TAG = {b"b": ("keyword", b"b"), b"span class=t": ("type", b"span"), b"span class=s": ("string", b"span"),
               b"i": ("comment", b"i"), b"span class=n": ("number", b"span"),
               b"span class=a": ("annotation", b"span")}
# The kinds of javac's tokenizer that a page shows as such.
PAGE_KINDS = {kind for kind, _ in KIND_OF_TAG.values()} - {"annotation"}
PREFIX = b'<pre class="qm"><code>'
SUFFIX = b"</code></pre>\n"
MARKUP = re.compile(rb"<a id=L(\d+) href=#L\1></a>|<(b|i|span class=[a-z]+)>|</(b|i|span)>"
                    rb"|&(lt|gt|amp|#x24([0-9A-Fa-f]{2}));|[<&]")
ENTITIES = {b"lt": b"<", b"gt": b">", b"amp": b"&"}


def line_starts(source):
    """Offsets where a line begins and something follows."""
    starts = [0] if source else []
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if c == 0x0D and i + 1 < n and source[i + 1] == 0x0A:
            i += 1
        if c in (0x0A, 0x0D) and i + 1 < n:
            starts.append(i + 1)
        i += 1
    return starts


def read_page(page):
    """(source bytes, [(kind, start, end)...] of the pieces, [problem...]) of a fragment."""
    problems = []
    if not page.startswith(PREFIX) or not page.endswith(SUFFIX):
        return b"", [], ["the fragment does not begin with %r and end with %r" % (PREFIX, SUFFIX)]
    body = page[len(PREFIX):-len(SUFFIX)]
    text = bytearray()
    pieces = []
    anchors = []
    open_piece = None
    p = 0
    for m in MARKUP.finditer(body):
        text += body[p:m.start()]
        p = m.end()
        if m.group(1) is not None:
            anchors.append((len(text), int(m.group(1))))
        elif m.group(2) is not None:
            kind, end_tag = KIND_OF_TAG.get(m.group(2), (None, None))
            if kind is None:
                problems.append("an unknown start tag %r at byte %d" % (m.group(0), len(text)))
            elif open_piece is not None:
                problems.append("a token inside another at byte %d" % len(text))
            else:
                open_piece = (kind, end_tag, len(text))
        elif m.group(3) is not None:
            if open_piece is None:
                problems.append("a %r with no token open at byte %d" % (m.group(0), len(text)))
            elif open_piece[1] != m.group(3):
                problems.append("a %r closes a %s at byte %d" % (m.group(0), open_piece[0], len(text)))
            else:
                kind, _, start = open_piece
                open_piece = None
                if start == len(text):
                    problems.append("an empty %s at byte %d" % (kind, start))
                pieces.append((kind, start, len(text)))
        elif m.group(5) is not None:
            code = int(m.group(5), 16)
            if code <= 0x1F:
                text.append(code)
            elif code == 0x21:
                text.append(0x7F)
            else:
                problems.append("an unknown character reference %r" % m.group(0))
        elif m.group(4) is not None:
            text += ENTITIES[m.group(4)]
        else:
            problems.append("a bare %r at byte %d of the source" % (m.group(0), len(text)))
    text += body[p:]
    if open_piece is not None:
        problems.append("a token left open at the end")
    source = bytes(text)
    for kind, start, end in pieces:
        if b"\n" in source[start:end] or b"\r" in source[start:end]:
            problems.append("a %s span over a line end at byte %d" % (kind, start))
    starts = line_starts(source) or [0]
    want = [(offset, number + 1) for number, offset in enumerate(starts)]
    if anchors != want:
        wrong = next((i for i, (a, w) in enumerate(zip(anchors, want)) if a != w), min(len(anchors), len(want)))
        got = anchors[wrong] if wrong < len(anchors) else None
        expected = want[wrong] if wrong < len(want) else None
        problems.append("line anchors: (byte, number) %r where %r belongs" % (got, expected))
    return source, pieces, problems


def line_pieces(source, spans):
    """The spans cut at every line terminator, as a page shows them; empty pieces dropped."""
    pieces = []
    for kind, start, end in spans:
        i = start
        while i < end:
            j = i
            while j < end and source[j] not in (0x0A, 0x0D):
                j += 1
            if j > i:
                pieces.append((kind, i, j))
            if j < end and source[j] == 0x0D and j + 1 < end and source[j + 1] == 0x0A:
                j += 1
            i = j + 1
    return pieces
