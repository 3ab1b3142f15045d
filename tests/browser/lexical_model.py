"""A slow, obvious model of how quillmark cuts Java text into styled pieces.

It predicts, for every character a browser will show inside the <pre>, which
element kinds decorate it, so the rendering test can compare the computed
style of each character with what the tags ask for. It follows the token
rules one by one at every position (longest match, the rule listed first on a
tie) instead of sharing any code with the program; only the word list is shared.

The token-length limit and zero bytes are left out: the fixtures fed to the
browser stay far from both.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from java_words import KEYWORDS, TYPE_NAMES  # noqa: E402

# The rules in priority order: on a tie the one listed first wins.
RULES = (
    "carriage-return", "block-opener", "one-line-comment", "block-closer", "line-opener",
    "slashes-in-line-comment", "line-comment-end", "less-than", "greater-than",
    "string-opener", "string-closer", "keyword", "type-name", "number", "identifier",
    "tab", "other-byte", "line-feed",
)
_PRIORITY = {rule: i for i, rule in enumerate(RULES)}

INITIAL, BLOCK, LINE, STRING = "INITIAL", "BLOCK_COMMENT", "LINE_COMMENT", "STRING_LITERAL"


def _is_letter(c):
    return ("a" <= c <= "z") or ("A" <= c <= "Z") or c == "_"


def _is_digit(c):
    return "0" <= c <= "9"


def _identifier_length(text, pos):
    if pos >= len(text) or not _is_letter(text[pos]):
        return 0
    end = pos + 1
    while end < len(text) and (_is_letter(text[end]) or _is_digit(text[end])):
        end += 1
    return end - pos


def _one_line_comment_length(text, pos):
    """Length of '/*' [^\\n]* '*/' at pos: up to the last '*/' of the line."""
    line_end = text.find("\n", pos)
    if line_end < 0:
        line_end = len(text)
    close = text.rfind("*/", pos + 2, line_end)
    return 0 if close < 0 else close + 2 - pos


def _candidates(text, pos, cond):
    """(length, rule) of every rule that matches at pos."""
    c = text[pos]
    found = []
    if c == "\r":
        found.append((1, "carriage-return"))
    if text.startswith("/*", pos):
        found.append((2, "block-opener"))
        n = _one_line_comment_length(text, pos)
        if n:
            found.append((n, "one-line-comment"))
    if cond == BLOCK and text.startswith("*/", pos):
        found.append((2, "block-closer"))
    if text.startswith("//", pos):
        if cond == INITIAL:
            found.append((2, "line-opener"))
        elif cond == LINE:
            found.append((2, "slashes-in-line-comment"))
    if cond == LINE and c == "\n":
        found.append((1, "line-comment-end"))
    if c == "<":
        found.append((1, "less-than"))
    if c == ">":
        found.append((1, "greater-than"))
    if c == '"':
        if cond == INITIAL:
            found.append((1, "string-opener"))
        elif cond == STRING:
            found.append((1, "string-closer"))
    if cond == INITIAL:
        for rule, words in (("keyword", KEYWORDS), ("type-name", TYPE_NAMES)):
            for word in words:
                if text.startswith(word, pos):
                    found.append((len(word), rule))
        if _is_digit(c):
            end = pos
            while end < len(text) and _is_digit(text[end]):
                end += 1
            found.append((end - pos, "number"))
    n = _identifier_length(text, pos)
    if n:
        found.append((n, "identifier"))
    if c == "\t":
        found.append((1, "tab"))
    if c != "\n":
        found.append((1, "other-byte"))
    else:
        found.append((1, "line-feed"))
    return found


def tab_text(tab_width):
    """What one tab becomes under -tab=N: kept, N blanks, or nothing."""
    if tab_width == 0:
        return "\t"
    return " " * tab_width if tab_width > 0 else ""


def read_as_text(data):
    """What the rules see of a file: carriage returns removed, cut at byte 26."""
    cut = data.find(b"\x1a")
    if cut >= 0:
        data = data[:cut]
    # The -doc head declares iso-8859-1, so that is how a browser reads bytes.
    return data.replace(b"\r", b"").decode("latin-1")


def render(text, tab_width=0):
    """The characters a browser shows for `text`, each with its decoration.

    Returns a list of (character, kinds) where kinds is a tuple of element
    kinds from the outermost decoration to the innermost; () is plain text.
    """
    out = []
    open_runs = []  # kinds of begun and not yet ended comment/string runs
    cond = INITIAL
    pos = 0

    def put(s, kind=None):
        kinds = tuple(open_runs) + ((kind,) if kind else ())
        out.extend((ch, kinds) for ch in s)

    while pos < len(text):
        length, rule = max(_candidates(text, pos, cond), key=lambda m: (m[0], -_PRIORITY[m[1]]))
        piece = text[pos:pos + length]
        pos += length
        if rule == "carriage-return":
            pass
        elif rule == "block-opener":
            cond = BLOCK
            open_runs.append("comment")
            put(piece)
        elif rule == "one-line-comment":
            put(piece.replace("\r", "").replace("\t", tab_text(tab_width)), "comment")
        elif rule in ("block-closer", "line-comment-end"):
            cond = INITIAL
            put(piece)
            open_runs.pop()
        elif rule == "line-opener":
            cond = LINE
            open_runs.append("comment")
            put(piece)
        elif rule == "string-opener":
            cond = STRING
            open_runs.append("string")
            put(piece)
        elif rule == "string-closer":
            cond = INITIAL
            put(piece)
            open_runs.pop()
        elif rule == "keyword":
            put(piece, "keyword")
        elif rule == "type-name":
            put(piece, "type")
        elif rule == "number":
            put(piece, "number")
        elif rule == "tab":
            put(tab_text(tab_width))
        else:  # the others: plain text inside whatever run is open
            put(piece)
    return out


class Style:
    """How one element kind is shown: colour (#RRGGBB or None) and options."""

    def __init__(self, colour=None, bold=False, italic=False, underline=False):
        self.colour, self.bold, self.italic, self.underline = colour, bold, italic, underline


def expected_look(kinds, styles, text_colour="#000000"):
    """(colour, bold, italic, underline) of a character decorated by kinds.

    Nested decorations combine as nested HTML elements do: the innermost
    colour wins, and bold, italics and underline from any level show.
    A kind missing from styles has no decoration at all.
    """
    colour, bold, italic, underline = text_colour, False, False, False
    for kind in kinds:
        style = styles.get(kind)
        if style is None:
            continue
        if style.colour:
            colour = style.colour
        bold = bold or style.bold
        italic = italic or style.italic
        underline = underline or style.underline
    return colour, bold, italic, underline
