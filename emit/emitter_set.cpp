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

// Out of the default scanner's loop, which would otherwise take the slicing loop in.
[[gnu::noinline]] void writeTabTo(OutputStream& out) {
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
namespace {

// The usual tags are at most half of OutputStream::kReadAhead long, and the text at most
// 64 bytes: each piece then goes in one or two fixed blocks, whatever its length, and the
// blocks of the next piece write over what one copied beyond its own.
constexpr std::size_t kTagBlock = OutputStream::kReadAhead / 2;

inline char* copyTag(char* to, Text tag) {
    std::memcpy(to, tag.data, kTagBlock);
    return to + tag.size;
}

inline char* copyPiece(char* to, const char* from, const char* end) {
    std::memcpy(to, from, kTagBlock);
    if (end - from > static_cast<std::ptrdiff_t>(kTagBlock)) std::memcpy(to + kTagBlock, from + kTagBlock, kTagBlock);
    return to + (end - from);
}

// Room for the plain text before a token, its tags and at most 64 bytes of it, each in
// its fixed blocks.
constexpr std::size_t kTokenRoom = 64 + 2 * kTagBlock + 64;

// Out of the scanner's loop: long tags or a long run, or a full memory stream.
[[gnu::noinline]] void tokenApart(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text) {
    const int k = static_cast<int>(kind);
    const std::size_t most = before.size + 4 * kTagBlock;
    if ((sink.startTags[k].size | sink.endTags[k].size | text.size) <= kTagBlock && most <= OutputStream::kMostRoom &&
        (out.fits(most) || out.makesRoom())) {
        // A long run: one copy of it, then the token in its fixed blocks.
        char* to = out.room(most);
        std::memcpy(to, before.data, before.size);
        to = copyTag(to + before.size, sink.startTags[k]);
        std::memcpy(to, text.data, kTagBlock);
        out.moveTo(copyTag(to + text.size, sink.endTags[k]));
        return;
    }
    if (before.size > 0) out.writeReadable(before);
    token(sink, out, kind, text);
}

}  // namespace

void token(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text) {
    // The tags are read where they are copied, not held across the copies before them.
    const int k = static_cast<int>(kind);
    if ((sink.startTags[k].size | sink.endTags[k].size | text.size) <= kTagBlock && before.size <= 64 &&
        (out.fits(kTokenRoom) || out.makesRoom())) {
        char* to = copyTag(copyPiece(out.room(kTokenRoom), before.data, before.data + before.size), sink.startTags[k]);
        std::memcpy(to, text.data, kTagBlock);
        out.moveTo(copyTag(to + text.size, sink.endTags[k]));
        return;
    }
    tokenApart(sink, out, before, kind, text);
}

namespace {

// Piece by piece, so that a memory stream that runs full fails as it would otherwise; and
// for long tags or a long run.
[[gnu::noinline]] void escapedTokenApart(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind,
                                         Text text, std::uint64_t angles) {
    const char* from = text.data;
    if (before.size > 0) out.writeReadable(before);
    out.writeReadable(sink.startTags[static_cast<int>(kind)]);
    for (; angles != 0; angles &= angles - 1) {
        const char* c = text.data + __builtin_ctzll(angles);
        if (c > from) out.writeReadable(Text(from, static_cast<std::size_t>(c - from)));
        if (*c == '<') lessThan(sink, out);
        else greaterThan(sink, out);
        from = c + 1;
    }
    out.writeReadable(Text(from, static_cast<std::size_t>(text.data + text.size - from)));
    out.writeReadable(sink.endTags[static_cast<int>(kind)]);
}

}  // namespace

// Out of the scanner's loop: a string with escapes is rare in the usual Java.
[[gnu::noinline]] void escapedToken(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text,
                                    std::uint64_t angles) {
    const int k = static_cast<int>(kind);
    // An escape is four bytes where its byte was one; the last block may run on.
    const std::size_t most = kTokenRoom + 4 * text.size;
    if ((sink.startTags[k].size | sink.endTags[k].size) > kTagBlock || before.size > 64 ||
        !(out.fits(most) || out.makesRoom()))
        return escapedTokenApart(sink, out, before, kind, text, angles);
    const char* from = text.data;
    char* to = copyTag(copyPiece(out.room(most), before.data, before.data + before.size), sink.startTags[k]);
    for (; angles != 0; angles &= angles - 1) {
        const char* c = text.data + __builtin_ctzll(angles);
        to = copyPiece(to, from, c);
        std::memcpy(to, *c == '<' ? escapes.less : escapes.greater, 4);
        to += 4;
        from = c + 1;
    }
    out.moveTo(copyTag(copyPiece(to, from, text.data + text.size), sink.endTags[k]));
}

namespace {

// Three short pieces (each readable for OutputStream::kReadAhead bytes), `times` times
// over: spelled once, as many times over as fit here, and written in pieces of that.
void writeRepeated(OutputStream& out, Text a, Text b, Text c, std::size_t times) {
    constexpr std::size_t half = OutputStream::kReadAhead / 2;
    if (a.size > half || b.size > half || c.size > half) {
        for (; times > 0; --times) out.writeReadable(a, b, c);
        return;
    }
    constexpr std::size_t kCopies = 32;
    char copies[kCopies * 3 * half + half];
    std::memcpy(copies, a.data, half);
    std::memcpy(copies + a.size, b.data, half);
    std::memcpy(copies + a.size + b.size, c.data, half);
    const std::size_t one = a.size + b.size + c.size;
    const std::size_t spelled = times < kCopies ? times : kCopies;
    for (std::size_t i = 1; i < spelled; ++i) std::memcpy(copies + i * one, copies, one);
    for (; times >= kCopies; times -= kCopies) out.write(copies, kCopies * one);
    if (times > 0) out.write(copies, times * one);
}

}  // namespace

void repeat(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text, std::size_t times) {
    writeRepeated(out, sink.startTags[static_cast<int>(kind)], text, sink.endTags[static_cast<int>(kind)], times);
}
void reopen(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text, std::size_t times) {
    writeRepeated(out, before, sink.startTags[static_cast<int>(kind)], text, times);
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
