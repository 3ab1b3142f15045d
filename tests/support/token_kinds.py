"""The styled token kinds of scanner/token_stream.h (its table kKinds), for the Python checks.

    from token_kinds import styled_kinds
    for kind in styled_kinds(): kind.name, kind.class_name, kind.colour_name

Each row of the table stands on its own line as {TokenKind::x, "name", 'c', "colour", ...},
so a line match reads it; finding none is an error rather than a check of nothing.
"""

import collections
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "scanner" / "token_stream.h"
_ROW = re.compile(r"""\{TokenKind::\w+, "([a-z]+)", '([a-z])', "([a-z]+)"[,}]""")

Kind = collections.namedtuple("Kind", "name class_name colour_name")


def styled_kinds(path=HEADER):
    text = path.read_text(encoding="ascii")
    start = text.index("kKinds[")
    table = text[start:text.index("};", start)]
    kinds = [Kind(*m.groups()) for m in _ROW.finditer(table)]
    if not kinds:
        raise ValueError("%s: no row of kKinds could be read" % path)
    return kinds
