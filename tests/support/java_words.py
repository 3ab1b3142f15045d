"""The Java words of scanner/java_words.def, for the Python checks.

    from java_words import KEYWORDS, TYPE_NAMES, MODERN_KEYWORDS

The definition file is C++ (an X-macro list); each entry stands alone on its line as
KIND("word"), so a line match reads it. A line that looks like an entry but is not one
stops the reader, rather than leaving a word out unnoticed.
"""

import pathlib
import re

DEFINITION = pathlib.Path(__file__).resolve().parents[2] / "scanner" / "java_words.def"
_KINDS = ("JAVA_KEYWORD", "JAVA_TYPE_NAME", "MODERN_KEYWORD")
_ENTRY = re.compile(r'^(%s)\("([a-z_][a-z0-9_]*)"\)$' % "|".join(_KINDS))


def read_words(path=DEFINITION):
    """Maps each kind of entry to its words, in the order of the file."""
    words = {kind: [] for kind in _KINDS}
    for number, line in enumerate(path.read_text(encoding="ascii").splitlines(), start=1):
        line = line.strip()
        if not line.startswith(_KINDS):
            continue
        entry = _ENTRY.match(line)
        if entry is None:
            raise ValueError("%s:%d: not an entry of the form KIND(\"word\"): %s" % (path, number, line))
        words[entry.group(1)].append(entry.group(2))
    return words


_WORDS = read_words()
KEYWORDS = tuple(_WORDS["JAVA_KEYWORD"])
TYPE_NAMES = tuple(_WORDS["JAVA_TYPE_NAME"])
MODERN_KEYWORDS = tuple(_WORDS["MODERN_KEYWORD"])
