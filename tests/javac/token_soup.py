"""Random Java token soup for the javac agreement check.

Pieces of every lexical form, chosen at random and glued together with or without white
space between them, so that where two pieces meet the longest-match rules decide (a `/`
before a `/* */`, a number before `.5`, a word before a Unicode escape). Most pieces are
well formed, because javac stops classifying at its first lexical error and the check
compares only what comes before it; a few are not, to end some files early on purpose.
Deterministic for a given seed.
"""
import os
import random

KEYWORDS = ("abstract assert break case catch class const continue default do else enum "
            "extends final finally for goto if implements import instanceof interface native "
            "new package private protected public return static strictfp super switch "
            "synchronized this throw throws transient try volatile while true false null _").split()
TYPES = "boolean byte char short int long float double void".split()
CONTEXTUAL = ("var record yield sealed permits non-sealed when module open opens requires "
              "transitive exports to uses provides with").split()
OPERATORS = ("+ - * / % = == != < <= > >= << >> >>> >>>= ! ~ ? : :: -> && || & | ^ += -= "
             "*= /= %= &= |= ^= <<= >>= ++ -- ( ) [ ] { } ; , . ... @").split()
# Letters outside ASCII, one of them outside the Basic Multilingual Plane (also as the
# Unicode escapes of its surrogates), a currency sign (identifiers may begin with one), and
# characters javac drops from identifiers (a soft hyphen, a zero-width non-joiner, DEL and
# other control characters, raw or escaped).
WIDE_LETTERS = ("\u00f6", "\u00ef", "\u4e16", "\U0001d400", "\u00df", "\\ud835\\udc00", "\u20ac")
# Characters that may go on an identifier but not begin one: a combining acute accent and
# an Arabic-Indic digit.
WIDE_PARTS = ("\u0301", "\u0663")
IGNORABLE = ("\u00ad", "\u200c", "\x7f", "\x00", "\x08", "\x0e", "\x1b", "\x1a", "\\u00ad")
STRING_BITS = ("a", " ", "\\\"", "\\\\", "\\n", "\\t", "\\'", "'", "/*", "*/", "//", "\\u0041",
               "\\u005c\\u005c", "\\uuu0042", "\\0", "\\377", "\\s", "\u00f6", "\u4e16",
               "\U0001f600", "<&>", "\\u005c\"", "\\\\u0041")
TEXT_BLOCK_BITS = STRING_BITS + ("\"", "\"\"", "\\\"\"\"", "\\\n", "\n", "\r\n", "\\\r\n",
                                 "\\\"\\\"\\\"")
CHAR_BODIES = ("x", "\\'", "\"", "\\\\", "\\n", "\\u0041", "\\u005c\\u005c", "\u00f6",
               "\u4e16", "\\177", "\\0", "\\s", "/", "*")
# "\u005cu002a/" is no comment end: an escaped backslash begins no other escape.
COMMENT_BITS = ("a", " ", "*", "/", "**", "\"", "'", "\\", "\\u0041", "/*", "//", "\u00f6",
                "\U0001f600", "\t", "<&>", "\\u005cu002a/")
LINE_ENDS = ("\n", "\n", "\n", "\r\n", "\r", "\\u000a", "\\u000d")
BLANKS = (" ", " ", " ", "\t", "\f", "  ", "\\u0020")
# Ill-formed on purpose: javac reports an error here and the comparison stops.
ILL_FORMED = ("\"unclosed", "'", "''", "#", "`", "/* unclosed", "0x", "1e", "\\u00", "\u00a7")


def word(rng):
    base = rng.choice(("x", "foo", "Bar", "$y", "_z", "a1", "in", "nt", "tr", "ue")
                      + tuple(KEYWORDS) + tuple(TYPES) + tuple(CONTEXTUAL))
    roll = rng.random()
    if roll < 0.15:
        base += rng.choice(WIDE_LETTERS + WIDE_PARTS)
    elif roll < 0.25:
        at = rng.randrange(1, len(base) + 1) if len(base) > 1 else 1
        base = base[:at] + rng.choice(IGNORABLE) + base[at:]
    elif roll < 0.35:
        # One letter of the word as a Unicode escape: javac reads the word it makes.
        at = rng.randrange(len(base))
        if base[at].isalpha():
            base = base[:at] + "\\u%04x" % ord(base[at]) + base[at + 1:]
    elif roll < 0.4:
        base = rng.choice(WIDE_LETTERS) + base
    return base


def digits(rng, alphabet, most=4):
    s = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, most)))
    if len(s) > 1 and rng.random() < 0.3:
        at = rng.randrange(1, len(s))
        s = s[:at] + "_" * rng.randint(1, 2) + s[at:]
    return s


def number(rng):
    form = rng.randrange(9)
    if form == 0:
        s = digits(rng, "123456789") + rng.choice(("", "", "L", "l"))
    elif form == 1:
        s = "0" + rng.choice("xX") + digits(rng, "0123456789abcdefABCDEF") + rng.choice(("", "L"))
    elif form == 2:
        s = "0" + rng.choice("bB") + digits(rng, "01") + rng.choice(("", "L"))
    elif form == 3:
        s = "0" + digits(rng, "01234567") + rng.choice(("", "L"))
    elif form == 4:
        s = digits(rng, "0123456789") + "." + rng.choice(("", digits(rng, "0123456789")))
    elif form == 5:
        s = "." + digits(rng, "0123456789")
    elif form == 6:
        s = digits(rng, "0123456789") + rng.choice(("", "." + digits(rng, "0123456789")))
        # One exponent digit: javac rejects a float that overflows or underflows.
        s += rng.choice("eE") + rng.choice(("", "+", "-")) + digits(rng, "0123456789", 1)
    elif form == 7:
        s = "0" + rng.choice("xX") + rng.choice((digits(rng, "0123456789abcdef") + ".",
                                                  "." + digits(rng, "0123456789abcdef"),
                                                  digits(rng, "0123456789abcdef")))
        s += rng.choice("pP") + rng.choice(("", "-", "+")) + digits(rng, "0123456789")
    else:
        s = rng.choice(("0", "1", "0.0", "1e1", ".5"))
    if form >= 4 and rng.random() < 0.5:
        s += rng.choice("fFdD")
    return s


def string(rng):
    return '"' + "".join(rng.choice(STRING_BITS) for _ in range(rng.randint(0, 6))) + '"'


def text_block_body(body):
    """Text-block content that the closing delimiter, and only it, ends."""
    while '"""' in body:
        body = body.replace('"""', '""\\"')
    return body + "x"


def text_block(rng):
    body = "".join(rng.choice(TEXT_BLOCK_BITS) for _ in range(rng.randint(0, 10)))
    return '"""' + rng.choice(("", " ", "\t")) + rng.choice(LINE_ENDS) + text_block_body(body) + '"""'


def char(rng):
    return "'" + rng.choice(CHAR_BODIES) + "'"


def comment(rng):
    body = "".join(rng.choice(COMMENT_BITS) for _ in range(rng.randint(0, 8)))
    if rng.random() < 0.5:
        # A Unicode escape of a line terminator ends a line comment as the terminator does.
        return "//" + body + rng.choice(LINE_ENDS)
    inner = body + "".join(rng.choice(COMMENT_BITS + LINE_ENDS) for _ in range(rng.randint(0, 4)))
    inner = inner.replace("*/", "* /")
    if inner.startswith("/"):  # "/**" and "/" would close the comment at once
        inner = " " + inner
    return rng.choice(("/*", "/**", "\\u002f\\u002a")) + inner + "*/"


PIECES = ((word, 30), (number, 15), (string, 8), (text_block, 3), (char, 5), (comment, 8),
          (lambda rng: rng.choice(OPERATORS), 25))


def soup(rng, size):
    """About `size` characters of token soup, as UTF-8 bytes."""
    makers = [m for m, weight in PIECES for _ in range(weight)]
    out = []
    length = 0
    previous = None
    while length < size:
        maker = rng.choice(makers)
        if rng.random() < 0.002:
            maker = None
            piece = rng.choice(ILL_FORMED)
        else:
            piece = maker(rng)
        # Pieces meet without white space often, but not where that nearly always makes
        # an ill-formed token (a number and a word or number; quotes and quotes).
        glue = rng.random()
        if out and glue >= 0.7 and ((previous is number and (piece[0].isalnum() or piece[0] in "._$\\"))
                                    or (out[-1][-1] in "\"'" and piece[0] in "\"'")):
            glue = 0
        if out and glue < 0.55:
            out.append(rng.choice(BLANKS))
        elif out and glue < 0.7:
            out.append(rng.choice(LINE_ENDS))
        out.append(piece)
        previous = maker
        length += len(piece) + 1
    return "".join(out).encode("utf-8")


def write_soup_files(directory, count, seed, size=2000):
    """`count` files of token soup in `directory`; their paths."""
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(seed)
    paths = []
    for i in range(count):
        path = os.path.join(directory, "Soup%04d.java" % i)
        with open(path, "wb") as f:
            f.write(soup(rng, size))
        paths.append(path)
    return paths


def long_piece(rng, size):
    """One token (or run of white space) of about `size` characters, of a random kind."""
    def run(bits):
        out = []
        n = 0
        while n < size:
            bit = rng.choice(bits)
            out.append(bit)
            n += len(bit)
        return "".join(out)

    kind = rng.randrange(8)
    if kind == 0:
        return "/*" + (" " + run(COMMENT_BITS + LINE_ENDS)).replace("*/", "* /") + "*/"
    if kind == 1:
        return "//" + run(COMMENT_BITS) + rng.choice(LINE_ENDS)
    if kind == 2:
        return '"' + run(STRING_BITS) + '"'
    if kind == 3:
        return '"""\n' + text_block_body(run(TEXT_BLOCK_BITS)) + '"""'
    if kind == 4:
        return "w" + run(("a", "Z", "_", "$", "9", "\u00f6", "\U0001d400", "\u00ad", "\\u0041"))
    if kind == 5:
        return "1." + "0" * size + "1e1d"
    if kind == 6:
        return "0xf" + run(("f", "_0", "A")) + "L" if rng.random() < 0.5 else "0b1" + run(("0", "1", "_1"))
    return run(BLANKS + LINE_ENDS)


def write_long_token_files(directory, count, seed, tokens=6, size=60000):
    """`count` files of soup with tokens far longer than any read or buffer; their paths."""
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(seed)
    paths = []
    for i in range(count):
        parts = []
        for _ in range(tokens):
            parts.append(soup(rng, 300).decode("utf-8"))
            parts.append(" " + long_piece(rng, rng.randint(size // 4, size)) + " ")
        path = os.path.join(directory, "LongTokens%02d.java" % i)
        with open(path, "wb") as f:
            f.write("".join(parts).encode("utf-8"))
        paths.append(path)
    return paths
