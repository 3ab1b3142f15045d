#pragma once
// The default mode's writer: one emitter per token kind, built from the tag table, is the
// PieceSink the default scanner writes its pieces through; beside it the plain writes of
// the document frames and the driver.
#include <string>

#include "emit/emitter.h"
#include "scanner/token_stream.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text.h"
#include "tags/tag_table.h"

/// Indexed by TokenKind. A kind the tags leave undecorated, and the kinds that are never
/// styled, have the plain emitter.
struct PieceSink {
    TextEmitter* emitters[kTokenKinds];
    TextEmitter& of(TokenKind kind) const { return *emitters[static_cast<int>(kind)]; }

    /// What each kind's emitter writes before and after a token, spelled once (its tags
    /// never change) and padded for the fixed-size copies of the scanner's pieces.
    Text startTags[kTokenKinds];
    Text endTags[kTokenKinds];
    std::string tagTexts[2 * kTokenKinds];  // their storage
    /// Spells the tags of the emitters as they stand.
    void spellTags();
};

/// The emitters `table` asks for, each kind the plain emitter or a stack of wrappers over
/// it; nothing is put in force. They live as long as the program.
const PieceSink& buildEmitters(const TagList* table);
/// The emitters the writes below and the default conversion use.
extern const PieceSink* emittersInForce;
void useEmitters(const PieceSink& sink);
/// Builds the emitters of the installed tag table (the defaults when none is) and puts
/// them in force; once, after the tags are loaded.
void createEmitters();

inline void writePlain(Text text) { outputStream->write(text); }
inline void writePlainLine(Text text) {
    if (text.size > 0) writePlain(text);
    outputStream->lineEnd();
}
inline void writeNewline() { outputStream->lineEnd(); }
/// A tab as `tabWidth` says: kept, expanded to blanks, or dropped.
void writeTab();
void writeTabTo(OutputStream& out);
/// A token of `kind` through the emitters in force: whole, or the first or the last
/// piece of one that goes on.
inline void writeToken(TokenKind kind, Text text) { emittersInForce->of(kind).writeWhole(text); }
inline void openToken(TokenKind kind, Text text) { emittersInForce->of(kind).openRun(text); }
inline void closeToken(TokenKind kind, Text text) { emittersInForce->of(kind).closeRun(text); }
