#include "emit/emitter_set.h"

#include <cstring>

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

void PieceSink::spellTags() {
    OutputStream* output = outputStream;
    for (int kind = 0; kind < kTokenKinds; ++kind) {
        std::string& start = tagTexts[2 * kind];
        std::string& end = tagTexts[2 * kind + 1];
        start.clear();
        end.clear();
        {
            OutputStream spelling(&start);
            outputStream = &spelling;
            emitters[kind]->openStyle();
            spelling.flush();
        }
        {
            OutputStream spelling(&end);
            outputStream = &spelling;
            emitters[kind]->closeStyle();
            spelling.flush();
        }
        std::size_t startSize = start.size(), endSize = end.size();
        start.append(OutputStream::kReadAhead, '\0');
        end.append(OutputStream::kReadAhead, '\0');
        startTags[kind] = Text(start.data(), startSize);
        endTags[kind] = Text(end.data(), endSize);
    }
    outputStream = output;
}

const PieceSink& buildEmitters(const TagList* table) {
    auto* plain = new TextEmitter;
    auto* sink = new PieceSink;
    for (TextEmitter*& emitter : sink->emitters) emitter = plain;
    for (const KindInfo& kind : kKinds)
        sink->emitters[static_cast<int>(kind.kind)] = createEmitter(table, plain, kind.name);
    sink->spellTags();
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
    int k = static_cast<int>(kind);
    out.writeReadable(sink.startTags[k], text, sink.endTags[k]);
}
void repeat(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text, std::size_t times) {
    const Text start = sink.startTags[static_cast<int>(kind)];
    const Text end = sink.endTags[static_cast<int>(kind)];
    constexpr std::size_t half = OutputStream::kReadAhead / 2;
    if (start.size > half || text.size > half || end.size > half) {
        for (; times > 0; --times) out.writeReadable(start, text, end);
        return;
    }
    // The token's HTML is spelled once, as many times over as fit here, and written in
    // pieces of that.
    constexpr std::size_t kCopies = 32;
    char copies[kCopies * 3 * half + half];
    std::memcpy(copies, start.data, half);
    std::memcpy(copies + start.size, text.data, half);
    std::memcpy(copies + start.size + text.size, end.data, half);
    const std::size_t one = start.size + text.size + end.size;
    const std::size_t spelled = times < kCopies ? times : kCopies;
    for (std::size_t i = 1; i < spelled; ++i) std::memcpy(copies + i * one, copies, one);
    for (; times >= kCopies; times -= kCopies) out.write(copies, kCopies * one);
    if (times > 0) out.write(copies, times * one);
}
void open(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text) {
    int k = static_cast<int>(kind);
    out.writeReadable(sink.startTags[k], text, sink.endTags[static_cast<int>(TokenKind::plain)]);
}
void close(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text) {
    int k = static_cast<int>(kind);
    out.writeReadable(text, sink.endTags[k], sink.endTags[static_cast<int>(TokenKind::plain)]);
}
void lessThan(const PieceSink&, OutputStream& out) { out.writeReadable(Text(escapes.less, 4)); }
void greaterThan(const PieceSink&, OutputStream& out) { out.writeReadable(Text(escapes.greater, 4)); }
void tab(const PieceSink&, OutputStream& out) { writeTabTo(out); }
void lineEnd(const PieceSink&, OutputStream& out) { out.lineEnd(); }
bool lineEndsArePlain(const PieceSink&, const OutputStream& out) { return !out.flushLines; }

}  // namespace pieces
