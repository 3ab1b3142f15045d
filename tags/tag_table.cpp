/*
 * Maps kind names to tag entries through one installed list. Lookups scan it in order, so the
 * first of two equal names wins. The first findTag with nothing installed builds and installs the
 * defaults from kKinds and colourNames.
 */
#include "tags/tag_table.h"

#include <cstring>

#include "scanner/token_stream.h"

const ColourName colourNames[kColourNameCount] = {
    {"green", "#009900"},  {"red", "#FF0000"},    {"darkred", "#990000"},      {"blue", "#0000FF"},
    {"brown", "#9A1900"},  {"pink", "#CC33CC"},   {"yellow", "#FFCC00"},       {"cyan", "#66FFFF"},
    {"purple", "#993399"}, {"orange", "#FF6600"}, {"brightorange", "#FF9900"}, {"brightgreen", "#33CC00"},
    {"black", "#000000"},
};

TagList* tagTable = nullptr;

// The list replaced is not released, so entries already found in it stay valid.
void setTagList(TagList* list) { tagTable = list; }

// Not for the installed list, since tagTable would dangle. Entries go first because destroyNodes
// frees only the nodes.
void destroyTagList(TagList* list) {
    if (list == nullptr) return;
    for (ListNode<TagEntry*>* node = list->head->next; node != nullptr; node = node->next) delete node->element;
    list->destroyNodes();
    delete list;
}

const ColourName* findColour(const char* word) {
    for (const ColourName& row : colourNames)
        if (std::strcmp(row.name, word) == 0) return &row;
    return nullptr;
}

TagList* defaultTagList() {
    // The defaults point at the colour table's own texts, like rows read from a file.
    auto* list = new TagList;
    // Each kind's colourName needs a row in colourNames, because findColour's result is
    // dereferenced directly.
    for (const KindInfo& kind : kKinds) list->append(new TagEntry(kind.name, findColour(kind.colourName)->value));
    return list;
}

void installDefaultTags() { setTagList(defaultTagList()); }

TagEntry* findTagIn(const TagList* list, const char* kindName) {
    for (ListNode<TagEntry*>* node = list->head->next; node != nullptr; node = node->next)
        if (std::strcmp(node->element->name, kindName) == 0) return node->element;
    return nullptr;
}

TagEntry* findTag(const char* kindName) {
    if (tagTable == nullptr) installDefaultTags();
    return findTagIn(tagTable, kindName);
}
