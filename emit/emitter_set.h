#pragma once
// One emitter per element kind, built from the tag table, and the free dispatch
// operations through which the scanner and the driver write all HTML.
#include "emit/emitter.h"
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
