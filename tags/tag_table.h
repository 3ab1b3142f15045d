#pragma once
// The tag table: for each styled token kind (by its name in the kind table of
// scanner/token_stream.h: "keyword", "type"...), its colour and style options. Filled once at start-up from the tags file
// or from the built-in defaults, read once per kind when the emitters are built.
#include "support/list.h"

/// Bits of TagEntry::options.
enum TagOptions : int {
    bold = 1,
    italics = 2,
    underline = 4,
};

struct TagEntry {
    const char* name;    // kind name: a fixed text (the reader's kind table, or the defaults)
    const char* colour;  // a value text of colourNames (shared, never copied), or null
    int options = 0;     // TagOptions bits

    TagEntry(const char* kindName, const char* colourValue) : name(kindName), colour(colourValue) {}
};

using TagList = List<TagEntry*>;

struct ColourName {
    const char* name;
    const char* value;  // "#RRGGBB", written into HTML unchanged
};

constexpr int kColourNameCount = 13;
extern const ColourName colourNames[kColourNameCount];

/// The installed table, or null until the reader or the defaults install one.
extern TagList* tagTable;

void setTagList(TagList* list);
/// Frees a list, its rows and its nodes (null is fine); the texts the rows point at are
/// fixed and stay. The program frees only what a faulty tags file left unfinished.
void destroyTagList(TagList* list);
/// The first row for `kindName` (case-sensitive), or null. Installs the defaults when
/// no table is installed yet.
TagEntry* findTag(const char* kindName);
void installDefaultTags();
/// A new table of the built-in defaults, not installed.
TagList* defaultTagList();
/// The first row of `list` for `kindName` (case-sensitive), or null.
TagEntry* findTagIn(const TagList* list, const char* kindName);
/// The row whose name equals `word` exactly, or null.
const ColourName* findColour(const char* word);
