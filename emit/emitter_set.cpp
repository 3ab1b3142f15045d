#include "emit/emitter_set.h"

#include "support/settings.h"
#include "tags/tag_table.h"

TextEmitter* plainEmitter = nullptr;
TextEmitter* keywordEmitter = nullptr;
TextEmitter* commentEmitter = nullptr;
TextEmitter* stringEmitter = nullptr;
TextEmitter* typeEmitter = nullptr;
TextEmitter* numberEmitter = nullptr;

TextEmitter* createEmitter(const char* kindName) {
    TagEntry* entry = findTag(kindName);
    if (entry == nullptr) return plainEmitter;
    // The colour sits innermost, next to the text; underline is outermost.
    TextEmitter* result = nullptr;
    if (entry->colour != nullptr) result = new MarkupEmitter(plainEmitter, "font", "color", entry->colour);
    static const struct {
        int bit;
        const char* tag;
    } styles[] = {{bold, "b"}, {italics, "i"}, {underline, "u"}};
    for (const auto& style : styles)
        if (entry->options & style.bit)
            result = new MarkupEmitter(result ? result : plainEmitter, style.tag, nullptr, nullptr);
    return result ? result : plainEmitter;
}

void createEmitterSet() {
    plainEmitter = new TextEmitter;
    keywordEmitter = createEmitter("keyword");
    commentEmitter = createEmitter("comment");
    stringEmitter = createEmitter("string");
    typeEmitter = createEmitter("type");
    numberEmitter = createEmitter("number");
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
