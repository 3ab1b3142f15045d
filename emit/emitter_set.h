#pragma once
// One emitter per element kind, built from the tag table, and the free dispatch
// operations through which the scanner and the driver write all HTML.
#include "emit/emitter.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text.h"
#include "tags/tag_table.h"

extern TextEmitter* plainEmitter;
extern TextEmitter* keywordEmitter;
extern TextEmitter* commentEmitter;
extern TextEmitter* stringEmitter;
extern TextEmitter* typeEmitter;
extern TextEmitter* numberEmitter;

/// The plain emitter and one emitter per element kind.
struct EmitterSet {
    TextEmitter* plain;
    TextEmitter* keyword;
    TextEmitter* comment;
    TextEmitter* string;
    TextEmitter* type;
    TextEmitter* number;
};

/// The emitters `table` asks for, each kind the plain emitter or a stack of wrappers
/// over it; nothing is put in force.
EmitterSet buildEmitterSet(const TagList* table);
/// Puts `set` in force for the dispatch operations.
void useEmitterSet(const EmitterSet& set);
/// Builds the emitters of the installed tag table (the defaults when none is) and puts
/// them in force; once, after the tags are loaded.
void createEmitterSet();

// The dispatch operations are called for every piece: they are inline, and the plain
// ones write straight to the output buffer.
inline void writePlain(Text text) { outputStream->write(text); }
inline void writePlainLine(Text text) { plainEmitter->writeLine(text); }
inline void writeNewline() { outputStream->lineEnd(); }
/// Whether a line feed may go out inside plain text, as one more byte of it: yes unless
/// someone watches the output line by line (then each line end is flushed).
inline bool lineFeedsArePlain() { return !outputStream->flushLines; }
/// A tab as `tabWidth` says: kept, expanded to blanks, or dropped.
void writeTab();
inline void beginComment(Text text) { commentEmitter->openRun(text); }
inline void endComment(Text text) { commentEmitter->closeRun(text); }
inline void writeComment(Text text) { commentEmitter->writeWhole(text); }
inline void beginString(Text text) { stringEmitter->openRun(text); }
inline void endString(Text text) { stringEmitter->closeRun(text); }
inline void writeString(Text text) { stringEmitter->writeWhole(text); }
inline void writeKeyword(Text text) { keywordEmitter->writeWhole(text); }
inline void writeType(Text text) { typeEmitter->writeWhole(text); }
inline void writeNumber(Text text) { numberEmitter->writeWhole(text); }

/// The same operations for texts whose storage is readable for OutputStream::kReadAhead
/// bytes from their start, as the scanner's input buffer is (never a none text): their
/// pieces are copied in fixed blocks. The scanner passes `outputStream` as it was when
/// its call began, read once instead of at every piece.
namespace readable {
inline void writePlain(OutputStream& out, Text text) { out.writeReadable(text); }
inline void beginComment(OutputStream& out, Text text) { commentEmitter->openRunReadable(out, text); }
inline void endComment(OutputStream& out, Text text) { commentEmitter->closeRunReadable(out, text); }
inline void beginString(OutputStream& out, Text text) { stringEmitter->openRunReadable(out, text); }
inline void endString(OutputStream& out, Text text) { stringEmitter->closeRunReadable(out, text); }
inline void writeKeyword(OutputStream& out, Text text) { keywordEmitter->writeWholeReadable(out, text); }
inline void writeType(OutputStream& out, Text text) { typeEmitter->writeWholeReadable(out, text); }
inline void writeNumber(OutputStream& out, Text text) { numberEmitter->writeWholeReadable(out, text); }
}  // namespace readable
