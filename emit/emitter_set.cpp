#include "emit/emitter_set.h"

#include "support/settings.h"

TextEmitter* plainEmitter = nullptr;
TextEmitter* keywordEmitter = nullptr;
TextEmitter* commentEmitter = nullptr;
TextEmitter* stringEmitter = nullptr;
TextEmitter* typeEmitter = nullptr;
TextEmitter* numberEmitter = nullptr;

namespace {

TextEmitter* createEmitter(const TagList* table, TextEmitter* plain, const char* kindName) {
    TagEntry* entry = findTagIn(table, kindName);
    if (entry == nullptr) return plain;
    // The colour sits innermost, next to the text; underline is outermost.
    TextEmitter* result = nullptr;
    if (entry->colour != nullptr) result = new MarkupEmitter(plain, "font", "color", entry->colour);
    static const struct {
        int bit;
        const char* tag;
    } styles[] = {{bold, "b"}, {italics, "i"}, {underline, "u"}};
    for (const auto& style : styles)
        if (entry->options & style.bit)
            result = new MarkupEmitter(result ? result : plain, style.tag, nullptr, nullptr);
    return result ? result : plain;
}

}  // namespace

EmitterSet buildEmitterSet(const TagList* table) {
    auto* plain = new TextEmitter;
    return {plain,
            createEmitter(table, plain, "keyword"),
            createEmitter(table, plain, "comment"),
            createEmitter(table, plain, "string"),
            createEmitter(table, plain, "type"),
            createEmitter(table, plain, "number")};
}

void useEmitterSet(const EmitterSet& set) {
    plainEmitter = set.plain;
    keywordEmitter = set.keyword;
    commentEmitter = set.comment;
    stringEmitter = set.string;
    typeEmitter = set.type;
    numberEmitter = set.number;
}

void createEmitterSet() {
    if (tagTable == nullptr) installDefaultTags();
    useEmitterSet(buildEmitterSet(tagTable));
}

void writeTab() {
    if (tabWidth == 0) {
        writePlain(Text("\t", 1));
        return;
    }
    // Blanks go out in slices: a huge width must not become a huge single write.
    static const char blanks[] = "                                                                ";
    constexpr int slice = sizeof blanks - 1;
    for (int left = tabWidth; left > 0; left -= slice) writePlain(Text(blanks, left < slice ? left : slice));
}
