#include "emit/emitter_set.h"

#include "support/settings.h"

const PieceSink* emittersInForce = nullptr;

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

// The escapes, padded to be copied in fixed blocks.
struct {
    char less[OutputStream::kReadAhead] = "&lt;";
    char greater[OutputStream::kReadAhead] = "&gt;";
} const escapes;

}  // namespace

const PieceSink& buildEmitters(const TagList* table) {
    auto* plain = new TextEmitter;
    auto* sink = new PieceSink;
    for (TextEmitter*& emitter : sink->emitters) emitter = plain;
    for (const KindInfo& kind : kKinds)
        sink->emitters[static_cast<int>(kind.kind)] = createEmitter(table, plain, kind.name);
    return *sink;
}

void useEmitters(const PieceSink& sink) { emittersInForce = &sink; }

void createEmitters() {
    if (tagTable == nullptr) installDefaultTags();
    useEmitters(buildEmitters(tagTable));
}

void writeTabTo(OutputStream& out) {
    if (tabWidth == 0) {
        out.write("\t", 1);
        return;
    }
    // Blanks go out in slices: a huge width must not become a huge single write.
    static const char blanks[] = "                                                                ";
    constexpr int slice = sizeof blanks - 1;
    for (int left = tabWidth; left > 0; left -= slice) out.write(blanks, left < slice ? left : slice);
}

void writeTab() { writeTabTo(*outputStream); }

namespace pieces {

void text(const PieceSink&, OutputStream& out, Text text) { out.writeReadable(text); }
void token(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text) {
    sink.of(kind).writeWholeReadable(out, text);
}
void open(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text) {
    sink.of(kind).openRunReadable(out, text);
}
void close(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text) {
    sink.of(kind).closeRunReadable(out, text);
}
void lessThan(const PieceSink&, OutputStream& out) { out.writeReadable(Text(escapes.less, 4)); }
void greaterThan(const PieceSink&, OutputStream& out) { out.writeReadable(Text(escapes.greater, 4)); }
void tab(const PieceSink&, OutputStream& out) { writeTabTo(out); }
void lineEnd(const PieceSink&, OutputStream& out) { out.lineEnd(); }
bool lineEndsArePlain(const PieceSink&, const OutputStream& out) { return !out.flushLines; }

}  // namespace pieces
