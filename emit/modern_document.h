#pragma once
// The document and the stylesheet of "-modern". The stylesheet is built from the tag
// table: each kind's colour, bold, italics and underline as a rule for its class, and a
// gutter that shows each line's number as generated content of its anchor, which a
// reader's copy and paste do not pick up.

/// HTML5 head: doctype, the charset (documentCharset, or utf-8), the generator credit,
/// the escaped title, the stylesheet; then the body's start.
void writeModernDocumentHead();
void writeModernDocumentFoot();
/// The stylesheet alone, for pages that embed the fragment ("quillmark -css").
void writeModernStylesheet();
