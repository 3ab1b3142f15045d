"""The styled token kinds of scanner/token_stream.h (its table kKinds), for the Python checks.

    from token_kinds import styled_kinds
    for kind in styled_kinds(): kind.name, kind.class_name, kind.element, kind.colour_name
    kind.start_tag, kind.end_tag, kind.selector   # b"<b>", b"</b>", "b"; b"<span class=t>", ...

Each row of the table stands on its own line as {TokenKind::x, "name", 'c', "element",
"colour", ...}, so a line match reads it; finding none is an error rather than a check of
nothing. An element that is the element of one kind alone carries no class.
"""

import collections
import pathlib
import re

HEADER = pathlib.Path(__file__).resolve().parents[2] / "scanner" / "token_stream.h"
_ROW = re.compile(r"""\{TokenKind::\w+, "([a-z]+)", '([a-z])', "([a-z]+)", "([a-z]+)"[,}]""")


class Kind(collections.namedtuple("Kind", "name class_name element colour_name shared")):
    @property
    def start_tag(self):
        return ("<%s class=%s>" % (self.element, self.class_name) if self.shared else "<%s>" % self.element).encode()

    @property
    def end_tag(self):
        return ("</%s>" % self.element).encode()

    @property
    def selector(self):
        return "." + self.class_name if self.shared else self.element


def styled_kinds(path=HEADER):
    text = path.read_text(encoding="ascii")
    start = text.index("kKinds[")
    table = text[start:text.index("};", start)]
    rows = [m.groups() for m in _ROW.finditer(table)]
    if not rows:
        raise ValueError("%s: no row of kKinds could be read" % path)
    elements = [row[2] for row in rows]
    return [Kind(*row, shared=elements.count(row[2]) > 1) for row in rows]
