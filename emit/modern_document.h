#pragma once
// The document and the stylesheet of "-modern". The stylesheet is built from the tag
// table: each kind's colour, bold, italics and underline as a rule for its class, and a
// gutter that shows each line's number as generated content of its anchor (a link to its
// line), which a reader's copy and paste do not pick up. A dark scheme for screens that
// ask for one and a print scheme follow, their colours derived from the tags' (see
// scheme_colours.h).

/// HTML5 head: doctype, the charset (documentCharset, or utf-8), the viewport and the
/// schemes the page follows, the generator credit on one line, the escaped title, the
/// stylesheet; then the body's start.
void writeModernDocumentHead();
/// The script that marks line ranges, and the end of the body.
void writeModernDocumentFoot();
/// The stylesheet alone, for pages that embed the fragment ("quillmark -css").
void writeModernStylesheet();
/// The class the script of a document gives the anchors of the lines a range names.
extern const char* const modernRangeClass;
