#pragma once
// One emitter per element kind, built from the tag table, and the free dispatch
// operations through which the scanner and the driver write all HTML.
#include "emit/emitter.h"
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

void writePlain(Text text);
void writePlainLine(Text text);
void writeNewline();
/// A tab as `tabWidth` says: kept, expanded to blanks, or dropped.
void writeTab();
void beginComment(Text text);
void endComment(Text text);
void writeComment(Text text);
void beginString(Text text);
void endString(Text text);
void writeString(Text text);
void writeKeyword(Text text);
void writeType(Text text);
void writeNumber(Text text);
