#pragma once
// One emitter per element kind, built from the tag table, and the free dispatch
// operations through which the scanner and the driver write all HTML.
#include "emit/emitter.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text.h"

extern TextEmitter* plainEmitter;
extern TextEmitter* keywordEmitter;
extern TextEmitter* commentEmitter;
extern TextEmitter* stringEmitter;
extern TextEmitter* typeEmitter;
extern TextEmitter* numberEmitter;

/// Builds the plain emitter and the five kind emitters; once, after the tags are loaded.
void createEmitterSet();
/// The emitter for one kind: the plain emitter, or a stack of wrappers over it.
TextEmitter* createEmitter(const char* kindName);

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
/// pieces are copied in fixed blocks.
namespace readable {
inline void writePlain(Text text) { outputStream->writeReadable(text); }
inline void beginComment(Text text) { commentEmitter->openRunReadable(text); }
inline void endComment(Text text) { commentEmitter->closeRunReadable(text); }
inline void beginString(Text text) { stringEmitter->openRunReadable(text); }
inline void endString(Text text) { stringEmitter->closeRunReadable(text); }
inline void writeKeyword(Text text) { keywordEmitter->writeWholeReadable(text); }
inline void writeType(Text text) { typeEmitter->writeWholeReadable(text); }
inline void writeNumber(Text text) { numberEmitter->writeWholeReadable(text); }
}  // namespace readable
