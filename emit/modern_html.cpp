#include "emit/modern_html.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>
// The portable build (QUILLMARK_SCALAR_SCAN) takes the byte-by-byte ways here too, so that
// the test suite runs over them.
#if defined(__SSE2__) && !defined(QUILLMARK_SCALAR_SCAN)
#define QUILLMARK_MODERN_SSE2 1
#include <emmintrin.h>
// Where the processor has AVX2 (chosen at run time), the bytes of a block are looked at
// 32 at a time.
#if defined(__x86_64__)
#define QUILLMARK_MODERN_AVX2 1
#include <immintrin.h>
#endif
#endif

#include "emit/emitter_set.h"
#include "emit/utf8_text.h"
#include "support/output_stream.h"
#include "support/settings.h"

const char* const modernFragmentClass = "qm";
const char* const modernLinePrefix = "<a id=L{n} href=#L{n}></a>";

std::string modernLinePattern(const char* prefix) {
    if (prefix == nullptr) return modernLinePrefix;
    std::string id = std::string(prefix) + "-L{n}";
    return "<a id=" + id + " href=#" + id + "></a>";
}

namespace {

constexpr bool sameText(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr std::size_t textLength(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

constexpr bool sharesElement(const KindInfo& kind) {
    for (const KindInfo& other : kKinds)
        if (other.kind != kind.kind && sameText(other.element, kind.element)) return true;
    return false;
}

// The start tag ("<E>" or "<E class=X>") and the end tag ("</E>") of each styled kind,
// built at compile time: the writer reads them from read-only storage, so that their
// sizes are not fetched again after each copy into the output (whose bytes might alias
// a table the program could write). Each tag is copied in one fixed block of 32 bytes,
// which the row holds from either tag on.
struct KindTags {
    char start[16] = {};
    char end[16] = {};
    unsigned char startSize = 0, endSize = 0;
    char padding[30] = {};
};
struct TagTable {
    KindTags of[kStyledKinds] = {};
    constexpr TagTable() {
        for (int k = 0; k < kStyledKinds; ++k) {
            const KindInfo& kind = kKinds[k];
            KindTags& tags = of[k];
            unsigned char n = 0;
            tags.start[n++] = '<';
            for (const char* c = kind.element; *c != '\0'; ++c) tags.start[n++] = *c;
            if (sharesElement(kind)) {
                for (const char* c = " class="; *c != '\0'; ++c) tags.start[n++] = *c;
                tags.start[n++] = kind.className;
            }
            tags.start[n++] = '>';
            tags.startSize = n;
            n = 0;
            tags.end[n++] = '<';
            tags.end[n++] = '/';
            for (const char* c = kind.element; *c != '\0'; ++c) tags.end[n++] = *c;
            tags.end[n++] = '>';
            tags.endSize = n;
        }
    }
};

// No tag runs into the next field, and each is shorter than 16 bytes: "<E class=X>" is
// the longest.
constexpr bool tagsFit() {
    for (const KindInfo& kind : kKinds)
        if (textLength(kind.element) + (sharesElement(kind) ? 11 : 3) >= sizeof KindTags{}.start) return false;
    return true;
}
static_assert(tagsFit(), "a tag fits its field of the table");
static_assert(sizeof(KindTags) == 64 && offsetof(KindTags, end) + 32 <= sizeof(KindTags),
              "32 bytes are readable from either tag");
constexpr TagTable kTags;

}  // namespace

std::string modernKindSelector(const KindInfo& kind) {
    return sharesElement(kind) ? std::string(".") + kind.className : std::string(kind.element);
}

bool modernElementIsBold(const KindInfo& kind) { return sameText(kind.element, "b"); }
bool modernElementIsItalic(const KindInfo& kind) { return sameText(kind.element, "i"); }

bool modernPageIsUtf8() {
    if (documentCharset == nullptr) return true;
    // The labels of UTF-8 in the Encoding Standard, which browsers go by.
    for (const char* label :
         {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"})
        if (strcasecmp(documentCharset, label) == 0) return true;
    return false;
}

namespace {

// What a byte needs besides a copy: 1 for the markup characters, 2 for a tab, 3 for the
// controls HTML5 forbids in text, 4 for the bytes from 0x80 on in a UTF-8 page (their
// sequence is looked at), 5 for a line feed in the plain text of the page's code (the
// next line's prefix follows it). A tab is copied when tabWidth keeps tabs.
constexpr unsigned char kHighByte = 4, kLineFeed = 5;
struct SpecialBytes {
    unsigned char of[256] = {};
    constexpr SpecialBytes(bool tabsExpanded, bool utf8, bool lineFeeds) {
        for (int c = 0x80; c < 0x100; ++c) of[c] = utf8 ? kHighByte : 0;
        for (int c = 0; c < 0x20; ++c) of[c] = 3;
        of[unsigned('\t')] = tabsExpanded ? 2 : 0;
        of[unsigned('\n')] = lineFeeds ? kLineFeed : 0;
        of[unsigned('\f')] = 0;
        of[unsigned('\r')] = 0;
        of[0x7F] = 3;
        of[unsigned('&')] = 1;
        of[unsigned('<')] = 1;
        of[unsigned('>')] = 1;
    }
};
// By tabs expanded, UTF-8 page and line feeds, each 0 or 1, in that order of bits.
constexpr SpecialBytes kSpecialBytes[8] = {
    {false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
    {true, false, false},  {true, false, true},  {true, true, false},  {true, true, true},
};

// How the text of one page is written: the table, and `high`, 0xFFFF when the bytes from
// 0x80 on are candidates (a UTF-8 page), else 0.
struct TextRules {
    const unsigned char* special;
    unsigned high;
};

// `lineFeeds` for the code of a page, whose plain text may hold line feeds (see
// ModernHtmlWriter::wantsLineFeeds); a line feed elsewhere is copied.
TextRules textRules(bool utf8, bool lineFeeds) {
    const SpecialBytes& table = kSpecialBytes[(tabWidth != 0) * 4 + utf8 * 2 + lineFeeds];
    return {table.of, utf8 ? 0xFFFFu : 0u};
}

#if defined(QUILLMARK_MODERN_SSE2)
// Bit i set: byte i of the sixteen at p may need more than a copy (a control below
// 0x20, DEL, "&", "<" or ">", and in a UTF-8 page a byte from 0x80 on, whose bits
// `high` lets through); the table then says whether it does. One signed compare of the
// byte plus one finds the controls (0 to 0x1F become 1 to 0x20), DEL (0x80, the least
// signed byte) and the bytes from 0x80 on (0x81 to 0xFF, and 0xFF + 1 = 0); outside a
// UTF-8 page those last are taken out again by their sign bits.
inline unsigned candidates(const char* p, unsigned high) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i found = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x21));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    // '<' and '>' differ in bit 1 only.
    found = _mm_or_si128(found,
                         _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFD))), _mm_set1_epi8('<')));
    return static_cast<unsigned>(_mm_movemask_epi8(found)) & (high | ~static_cast<unsigned>(_mm_movemask_epi8(v)));
}

// The first byte from `at` on whose bit is set in `bits` and that the table marks, or null.
inline const char* firstMarked(const char* at, std::uint32_t bits, const unsigned char* special) {
    for (; bits != 0; bits &= bits - 1) {
        const char* c = at + __builtin_ctz(bits);
        if (special[static_cast<unsigned char>(*c)] != 0) return c;
    }
    return nullptr;
}
#endif

// The first byte of [p, end) that needs more than a copy, or end. [begin, end) is the
// whole piece: a tail shorter than sixteen bytes is tested with the last sixteen of it.
inline const char* nextSpecial(const char* begin, const char* p, const char* end, TextRules rules) {
    const unsigned char* special = rules.special;
#if defined(QUILLMARK_MODERN_SSE2)
    for (; end - p >= 16; p += 16)
        if (const char* c = firstMarked(p, candidates(p, rules.high), special)) return c;
    if (p < end && end - begin >= 16) {
        const char* c = firstMarked(p, candidates(end - 16, rules.high) >> (16 - (end - p)), special);
        return c != nullptr ? c : end;
    }
#else
    (void)begin;
#endif
    while (p < end && special[static_cast<unsigned char>(*p)] == 0) ++p;
    return p;
}

// The references of "&", "<" and ">", by the byte's low six bits (which tell the three
// apart), each in eight bytes: copied in one block.
struct MarkupReferences {
    char of[64][8] = {};
    unsigned char size[64] = {};
    constexpr MarkupReferences() {
        const char* const names[] = {"&amp;", "&lt;", "&gt;"};
        const unsigned char bytes[] = {'&', '<', '>'};
        for (int k = 0; k < 3; ++k) {
            unsigned char n = 0;
            for (const char* c = names[k]; *c != '\0'; ++c) of[bytes[k] & 63][n++] = *c;
            size[bytes[k] & 63] = n;
        }
    }
};
constexpr MarkupReferences kMarkupReferences;
static_assert(('>' & 63) * 8 + OutputStream::kReadAhead / 2 <= sizeof(MarkupReferences) && ('>' & 63) > ('<' & 63) &&
                  ('>' & 63) > ('&' & 63),
              "a fixed block of 32 bytes from any reference stays in the table");

// Out of the way of the copying loop: most pieces have no byte that needs this.
[[gnu::noinline]] void writeSpecial(OutputStream& out, unsigned char c, unsigned char what) {
    switch (what) {
        case 1:
            if (c == '&') out.write("&amp;", 5);
            else if (c == '<') out.write("&lt;", 4);
            else out.write("&gt;", 4);
            break;
        case 2: writeTabTo(out); break;
        default: {
            unsigned picture = c == 0x7F ? 0x21 : c;
            const char hex[] = "0123456789ABCDEF";
            const char ref[] = {'&', '#', 'x', '2', '4', hex[picture >> 4], hex[picture & 15], ';'};
            out.write(ref, sizeof ref);
        }
    }
}

// Text that may hold any byte: the bytes from 0x80 on through `utf8` (in a UTF-8 page),
// which may hold a character cut by the end when `mayHold`; after each line feed the
// rules mark, lineFeed(whether the text ends with it and `mayHold`).
template <typename LineFeed>
void writeText(OutputStream& out, Text text, TextRules rules, Utf8Writer& utf8, bool mayHold, LineFeed lineFeed) {
    const unsigned char* special = rules.special;
    const char* p = text.data;
    const char* end = p + text.size;
    for (;;) {
        const char* run = p;
        p = nextSpecial(text.data, p, end, rules);
        out.write(run, static_cast<std::size_t>(p - run));
        if (p == end) return;
        unsigned char c = static_cast<unsigned char>(*p);
        if (special[c] == kHighByte) {
            p = utf8.write(out, p, end, mayHold);
            if (p == end) return;
        } else if (special[c] == kLineFeed) {
            ++p;
            lineFeed(p == end && mayHold);
        } else {
            writeSpecial(out, c, special[c]);
            ++p;
        }
    }
}

// The kinds of span that are more than plain text: all but identifiers and plain.
constexpr struct Marked {
    unsigned char of[256] = {};
    constexpr Marked() {
        for (int k = 0; k < 256; ++k) of[k] = k < kStyledKinds || k > kStyledKinds + 1;
    }
} kMarked;

// For text whose rules mark no line feed.
constexpr auto kNoLineFeeds = [](bool) {};

static_assert(kSpanReadAhead >= OutputStream::kReadAhead, "span text is copied in fixed blocks");

// Text of a span, readable for kSpanReadAhead bytes: looked at and copied 32 bytes at a
// time, in fixed-size blocks (most pieces are one block and need nothing but a copy).
template <typename LineFeed>
[[gnu::always_inline]] inline void writeSpanText(OutputStream& out, const char* text, std::size_t size, TextRules rules,
                                                 Utf8Writer& utf8, bool mayHold, LineFeed lineFeed) {
#if defined(QUILLMARK_MODERN_SSE2)
    static_assert(kSpanReadAhead >= 32, "a block of 32 bytes is looked at from any byte of a span");
    const unsigned char* special = rules.special;
    const char* end = text + size;
    for (;;) {
        std::size_t left = static_cast<std::size_t>(end - text);
        // Most pieces are sixteen bytes or fewer: one look at them.
        std::uint32_t bits = candidates(text, rules.high);
        if (left > 16) bits |= static_cast<std::uint32_t>(candidates(text + 16, rules.high)) << 16;
        if (left < 32) bits &= (std::uint32_t{1} << left) - 1;
        const char* c = bits == 0 ? nullptr : firstMarked(text, bits, special);
        if (c == nullptr) {
            if (left <= 32) return out.writeReadable(Text(text, left));
            out.writeReadable(Text(text, 32));
            text += 32;
            continue;
        }
        out.writeReadable(Text(text, static_cast<std::size_t>(c - text)));
        unsigned char b = static_cast<unsigned char>(*c);
        if (special[b] == kHighByte) {
            text = utf8.write(out, c, end, mayHold);
        } else if (special[b] == kLineFeed) {
            text = c + 1;
            lineFeed(text == end && mayHold);
        } else {
            writeSpecial(out, b, special[b]);
            text = c + 1;
        }
        if (text == end) return;
    }
#else
    writeText(out, Text(text, size), rules, utf8, mayHold, lineFeed);
#endif
}

}  // namespace

void writeModernText(Text text) { writeModernTextTo(*outputStream, text); }

void writeModernTextTo(OutputStream& out, Text text) {
    Utf8Writer whole;
    writeText(out, text, textRules(modernPageIsUtf8(), false), whole, false, kNoLineFeeds);
}

bool ModernHtmlWriter::mayUseAvx2 = true;

ModernHtmlWriter::ModernHtmlWriter() : ModernHtmlWriter(*outputStream) {}

ModernHtmlWriter::ModernHtmlWriter(OutputStream& out) : out_(out), utf8Page_(modernPageIsUtf8()) {
#if defined(QUILLMARK_MODERN_AVX2)
    avx2_ = mayUseAvx2 && __builtin_cpu_supports("avx2");
#endif
    setLinePrefix(modernLinePattern(idPrefix).c_str());
}

inline void ModernHtmlWriter::closeToken() {
    const KindTags& tags = kTags.of[openKind_];
    out_.writeReadable(Text(tags.end, tags.endSize));
    spanOpen_ = false;
}

void ModernHtmlWriter::begin() {
    OutputStream& out = out_;
    out.write("<pre class=\"");
    out.write(modernFragmentClass);
    out.write("\"><code>");
}

void ModernHtmlWriter::end() {
    OutputStream& out = out_;
    utf8_.settle(out);
    // An empty input is one empty line, as an editor shows it (and a <code> is never empty).
    if (lineNumber_ == 0) startLine();
    if (linkOpen_) out.write("</a>", 4);
    if (spanOpen_) closeToken();
    linkOpen_ = false;
    out.write("</code></pre>", 13);
    out.lineEnd();
}

bool ModernHtmlWriter::wantsLineFeeds() const { return links_ != nullptr || out_.flushLines; }

void ModernHtmlWriter::setLinks(const std::vector<ModernLink>* links) {
    links_ = links;
    nextLink_ = 0;
    linkOpen_ = false;
    linkEventAt_ = links_ != nullptr && !links_->empty() ? (*links_)[0].offset : UINT64_MAX;
}

void ModernHtmlWriter::setLinePrefix(const char* pattern) {
    pattern_ = pattern;
    buildLine(lineNumber_);
    nextWider_ = 1;
    while (nextWider_ <= lineNumber_) nextWider_ *= 10;
}

// The prefix for line `number` from the pattern; its numbers have as many digits as it
// has (line 0, before the first: none).
void ModernHtmlWriter::buildLine(std::uint64_t number) {
    char digits[kMostDigits];
    int n = 0;
    for (std::uint64_t v = number; v != 0; v /= 10) digits[kMostDigits - 1 - n++] = static_cast<char>('0' + v % 10);
    line_[kEndTagRoom] = '\n';
    const std::size_t first = kEndTagRoom + 1;
    std::size_t size = first;  // after the line feed
    int numbers = 0;
    for (std::size_t i = 0; i < pattern_.size();) {
        if (pattern_.compare(i, 3, "{n}") == 0 && numbers < kMostNumbers) {
            std::memcpy(line_ + size, digits + kMostDigits - n, static_cast<std::size_t>(n));
            size += static_cast<std::size_t>(n);
            lastDigit_[numbers++] = static_cast<int>(size) - 1;
            i += 3;
        } else if (size - first - static_cast<std::size_t>(numbers * n) < static_cast<std::size_t>(kMostPrefix)) {
            line_[size++] = pattern_[i++];
        } else {
            ++i;
        }
    }
    std::memset(line_ + size, 0, sizeof line_ - size);
    lineSize_ = size - first;
    lineKind_ = -1;
    numbers_ = numbers;
    for (int k = numbers; k < kMostNumbers; ++k) lastDigit_[k] = kNoDigit;
}

[[gnu::always_inline]] inline void ModernHtmlWriter::nextNumber() {
    if (++lineNumber_ == nextWider_) {
        // One digit more (or the first line): the prefix is laid out again.
        buildLine(lineNumber_);
        nextWider_ = nextWider_ * 10 > nextWider_ ? nextWider_ * 10 : UINT64_MAX;
        return;
    }
    // Nine lines in ten only the last digits change: every slot, one count-up each (the
    // slots of numbers the pattern lacks count up a byte no prefix holds).
    static_assert(kMostNumbers == 4, "the count-up below names every slot");
    if (line_[lastDigit_[0]] != '9') {
        ++line_[lastDigit_[0]];
        ++line_[lastDigit_[1]];
        ++line_[lastDigit_[2]];
        ++line_[lastDigit_[3]];
        return;
    }
    // Below nextWider_, every carry stops at a digit of the number.
    for (int k = 0; k < numbers_; ++k) {
        int i = lastDigit_[k];
        while (line_[i] == '9') line_[i--] = '0';
        ++line_[i];
    }
}

// The tags of `kind` around the line's line feed and prefix.
inline void ModernHtmlWriter::tagLine(int kind) {
    if (kind == lineKind_) return;
    const KindTags& tags = kTags.of[kind];
    std::memcpy(line_ + kEndTagRoom - tags.endSize, tags.end, tags.endSize);
    std::memcpy(line_ + kEndTagRoom + 1 + lineSize_, tags.start, sizeof tags.start);
    lineKind_ = kind;
}

// The line's prefix; with `reopen`, the start tag of the token that goes on over the line
// end as well, in the same copy.
inline void ModernHtmlWriter::startLine(int reopen) {
    nextNumber();
    static_assert(kPadded >= static_cast<int>(OutputStream::kReadAhead), "the prefix is copied in fixed blocks");
    static_assert(kEndTagRoom >= sizeof KindTags{}.end, "an end tag fits before the line feed");
    std::size_t size = lineSize_;
    if (reopen >= 0) {
        tagLine(reopen);
        size += kTags.of[reopen].startSize;
        openToken(reopen);
    }
    out_.writeReadable(Text(prefix(), size));
    lineStarted_ = true;
}

// Span text with the link tags that fall in it; `at` is its input offset.
void ModernHtmlWriter::writeLinked(const char* text, std::uint64_t at, std::size_t size) {
    OutputStream& out = out_;
    std::uint64_t end = at + size;
    while (linkEventAt_ < end) {
        const ModernLink& link = (*links_)[nextLink_];
        std::uint64_t to = linkOpen_ ? link.offset + link.length : link.offset;
        if (to < at) to = at;  // a link that begins before the span is opened at its start
        writeText(out_, Text(text, static_cast<std::size_t>(to - at)), textRules(utf8Page_, false), utf8_, false,
                  kNoLineFeeds);
        text += to - at;
        at = to;
        if (linkOpen_) {
            out.write("</a>", 4);
            linkOpen_ = false;
            ++nextLink_;
            linkEventAt_ = nextLink_ < links_->size() ? (*links_)[nextLink_].offset : UINT64_MAX;
        } else {
            out.write("<a href=\"", 9);
            out.write(link.href.data(), link.href.size());
            out.write("\">", 2);
            linkOpen_ = true;
            linkEventAt_ = link.offset + link.length - 1;
        }
    }
    writeText(out_, Text(text, static_cast<std::size_t>(end - at)), textRules(utf8Page_, false), utf8_, false,
              kNoLineFeeds);
}

void ModernHtmlWriter::take(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count) {
    if (count == 0) return;
    if (utf8_.holding()) {
        // The last block ended inside a character. Its rest begins this block when the
        // text goes on (the same token, or plain text after plain text): written now,
        // and the first span then begins after it.
        const TokenSpan& first = spans[0];
        bool goesOn = spanOpen_ ? !first.starts : first.kind == TokenKind::identifier || first.kind == TokenKind::plain;
        if (!goesOn) {
            utf8_.settle(out_);
        } else {
            const char* from = base + first.offset;
            const char* after = utf8_.resume(out_, from, from + first.length, count == 1);
            if (after != from) {
                TokenSpan rest = first;
                rest.offset += static_cast<std::uint32_t>(after - from);
                rest.length -= static_cast<std::uint32_t>(after - from);
                if (rest.length != 0) take(base, at, &rest, 1);
                take(base, at, spans + 1, count - 1);
                return;
            }
        }
    }
    // A token left open at the end of the last block ends where this block starts anew.
    if (spanOpen_ && spans[0].starts) closeToken();
    // Without a link tag to write in the block, a loop that does not look for one.
    const std::uint64_t size = spans[count - 1].offset + std::uint64_t{spans[count - 1].length};
    if (linkEventAt_ >= at && linkEventAt_ - at >= size && !out_.flushLines) writeBlock(base, spans, count);
    else writeEach(base, at, spans, count);
}

// A line feed in the plain text of the code (the lexer leaves it there, see
// wantsLineFeeds): the next line's prefix goes out with it unless it ends the block.
[[gnu::always_inline]] inline void ModernHtmlWriter::lineFeedInCode(bool last) {
    if (last) {
        out_.writeReadable(Text(lineFeedText(), 1));
        lineStarted_ = false;
        return;
    }
    nextNumber();
    out_.writeReadable(Text(lineFeedText(), 1 + lineSize_));
}

namespace {

// Eight bytes of the marks as one number, bit i for the text byte 8 * (at / 8) + i.
inline std::uint64_t loadMarks(const unsigned char* marks, std::size_t byte) {
    std::uint64_t word;
    std::memcpy(&word, marks + byte, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The `n` (at most 56) lowest bits.
inline std::uint64_t lowBits(std::size_t n) { return (std::uint64_t{1} << n) - 1; }

// Marks for `words` blocks of 64 bytes from `text` on into `marks`.
void markWords(const char* text, std::size_t words, unsigned char* marks, const unsigned char* special, unsigned high) {
    for (std::size_t w = 0; w < words; ++w, text += 64) {
        std::uint64_t word = 0;
#if defined(QUILLMARK_MODERN_SSE2)
        (void)special;
        for (int k = 0; k < 4; ++k) word |= std::uint64_t{candidates(text + 16 * k, high)} << (16 * k);
#else
        (void)high;
        for (int k = 0; k < 64; ++k) word |= std::uint64_t{special[static_cast<unsigned char>(text[k])] != 0} << k;
#endif
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        std::memcpy(marks + 8 * w, &word, 8);
    }
}

#if defined(QUILLMARK_MODERN_AVX2)
// The same 32 bytes at a time, where the processor has AVX2 (chosen at run time): the
// block is looked at once, so its compares are most of the writer's work per byte.
template <bool utf8>
__attribute__((target("avx2"))) void markWordsAvx2(const char* text, std::size_t words, unsigned char* marks) {
    const __m256i one = _mm256_set1_epi8(1), limit = _mm256_set1_epi8(0x21);
    const __m256i ampersand = _mm256_set1_epi8('&'), angle = _mm256_set1_epi8('<');
    const __m256i notBit1 = _mm256_set1_epi8(static_cast<char>(0xFD)), none = _mm256_setzero_si256();
    for (std::size_t w = 0; w < words; ++w, text += 64) {
        std::uint64_t word = 0;
        for (int k = 0; k < 2; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * k));
            // Signed, v + 1 < 0x21 (see candidates).
            __m256i found = _mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, one));
            if (!utf8) found = _mm256_andnot_si256(_mm256_cmpgt_epi8(none, v), found);
            found = _mm256_or_si256(found, _mm256_cmpeq_epi8(v, ampersand));
            found = _mm256_or_si256(found, _mm256_cmpeq_epi8(_mm256_and_si256(v, notBit1), angle));
            word |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(found))} << (32 * k);
        }
        std::memcpy(marks + 8 * w, &word, 8);
    }
}
#endif

}  // namespace

// One bit for each byte of the block's text, set where the byte may need more than a
// copy; eight more bytes of marks so that any of them can be read eight at a time. The
// text is readable for kSpanReadAhead bytes past its end, so it is looked at in blocks of
// 64; the marks past its end are never asked for.
void ModernHtmlWriter::markBlock(const char* text, std::size_t size, const unsigned char* special, unsigned high) {
    static_assert(kSpanReadAhead >= 64, "the text is looked at in blocks of 64 bytes");
    const std::size_t words = (size + 63) / 64;
    if (marks_.size() < words + 1) marks_.resize(words + 1);
    unsigned char* marks = reinterpret_cast<unsigned char*>(marks_.data());
#if defined(QUILLMARK_MODERN_AVX2)
    if (avx2_) return high != 0 ? markWordsAvx2<true>(text, words, marks) : markWordsAvx2<false>(text, words, marks);
#endif
    markWords(text, words, marks, special, high);
}

// The marks of the 57 (at least) bytes from offset `at` of the block's text on.
inline std::uint64_t ModernHtmlWriter::marksFrom(std::size_t at) const {
    return loadMarks(reinterpret_cast<const unsigned char*>(marks_.data()), at >> 3) >> (at & 7);
}

// Text of the block at offset `at`, its marks looked at 56 bytes at a time; the bytes
// they mark that need nothing but a copy after all (a tab kept as a tab) are passed over.
void ModernHtmlWriter::writeMarked(const char* text, std::size_t at, std::size_t size, bool mayHold) {
    OutputStream& out = out_;
    const unsigned char* special = special_;
    const char* end = text + size;
    while (text != end) {
        const std::size_t left = static_cast<std::size_t>(end - text), n = left < 56 ? left : 56;
        std::uint64_t marks = marksFrom(at) & lowBits(n);
        while (marks != 0 && special[static_cast<unsigned char>(text[__builtin_ctzll(marks)])] == 0) marks &= marks - 1;
        if (marks == 0) {
            out.writeReadable(Text(text, n));
            text += n;
            at += n;
            continue;
        }
        const char* c = text + __builtin_ctzll(marks);
        out.writeReadable(Text(text, static_cast<std::size_t>(c - text)));
        const unsigned char b = static_cast<unsigned char>(*c);
        const char* after = c + 1;
        if (special[b] == 1) {
            // "&", "<", ">": their reference from its row of the table (the rows after it
            // and the sizes are readable for the fixed block).
            out.writeReadable(Text(kMarkupReferences.of[b & 63], kMarkupReferences.size[b & 63]));
        } else if (special[b] == kHighByte) {
            after = utf8_.write(out, c, end, mayHold);
        } else if (special[b] == kLineFeed) {
            lineFeedInCode(after == end && mayHold);
            if (after != end && *after == '\n') after = writeEmptyLines(after, end, mayHold);
        } else {
            writeSpecial(out, b, special[b]);
        }
        at += static_cast<std::size_t>(after - text);
        text = after;
    }
}

// Line feeds from `text` on (at least one) after a line feed: empty lines, a prefix each,
// without another look at the marks. Returns the first byte after them.
const char* ModernHtmlWriter::writeEmptyLines(const char* text, const char* end, bool mayHold) {
    do {
        ++text;
        lineFeedInCode(text == end && mayHold);
    } while (text != end && *text == '\n');
    return text;
}

void ModernHtmlWriter::writeToken(const char* text, std::size_t at, std::size_t size, int kind, bool last) {
    const KindTags& tags = kTags.of[kind];
    if (!spanOpen_) out_.writeReadable(Text(tags.start, tags.startSize));
    writeMarked(text, at, size, last);
    if (last) return openToken(kind);
    out_.writeReadable(Text(tags.end, tags.endSize));
    spanOpen_ = false;
}

namespace {

// Where writeBlock's copies go: the stream, or a cursor of the writer's own in room asked
// for once for a stretch of spans, so that a copy neither looks at the room left nor
// stores the stream's position. What is written by other means (a text with bytes to
// escape) goes through the stream: the cursor is handed back before (`leave`) and room
// asked for again after (`enter`).
struct StreamCopies {
    OutputStream& out;
    void copy(Text text) { out.writeReadable(text); }
    void copyReference(unsigned char c) { out.write(kMarkupReferences.of[c & 63], kMarkupReferences.size[c & 63]); }
    void copyLine(Text text) { out.write(text); }
    bool lowOnRoom() const { return false; }
    void copy(Text a, Text b, Text c) { out.writeReadable(a, b, c); }
    void leave() {}
    void enter() {}
};

// The most one span of a stretch writes by copies alone: the plain text before it (at
// most 56 bytes around a line feed, and the line's prefix), then its line end
// with the next line's prefix and a start tag, or a short token with its tags, and the
// fixed block the last copy reads beyond its piece.
constexpr std::size_t kMostLine = 1 + ModernHtmlWriter::kMostPrefix + ModernHtmlWriter::kMostNumbers * 20;
constexpr std::size_t kSpanRoom = 32 + kMostLine + 32 + kMostLine + 16 + OutputStream::kReadAhead;
constexpr std::size_t kStretch = 16;
static_assert(kStretch * kSpanRoom <= OutputStream::kMostRoom, "the stream makes room for a stretch");

struct CursorCopies {
    OutputStream& out;
    char* at;
    // Where the room asked for leaves less than two spans' worth.
    char* low = at + (kStretch - 2) * kSpanRoom;
    [[gnu::always_inline]] void copy(Text text) {
        constexpr std::size_t half = OutputStream::kReadAhead / 2;
        if (text.size <= 2 * half) {
            std::memcpy(at, text.data, half);
            if (text.size > half) std::memcpy(at + half, text.data + half, half);
        } else {
            std::memcpy(at, text.data, text.size);
        }
        at += text.size;
    }
    [[gnu::always_inline]] void copy(Text a, Text b, Text c) {
        copy(a);
        copy(b);
        copy(c);
    }
    // A piece from storage readable for 64 bytes, most often 33 to 64 bytes long (the
    // end of a line inside a token with the next one's prefix): in one fixed block.
    [[gnu::always_inline]] void copyLine(Text text) {
        if (text.size <= OutputStream::kReadAhead) std::memcpy(at, text.data, OutputStream::kReadAhead);
        else std::memcpy(at, text.data, text.size);
        at += text.size;
    }
    // The reference of a markup character.
    [[gnu::always_inline]] void copyReference(unsigned char c) {
        std::memcpy(at, kMarkupReferences.of[c & 63], 8);
        at += kMarkupReferences.size[c & 63];
    }
    bool lowOnRoom() const { return at > low; }
    void leave() { out.moveTo(at); }
    void enter() {
        at = out.room(kStretch * kSpanRoom);
        low = at + (kStretch - 2) * kSpanRoom;
    }
};

}  // namespace

namespace {

// Whether the span at `end` (of the block at `base`, whose last span is `last`) is a line
// feed inside a token: more of it follows in the block.
inline bool insideToken(const char* base, const TokenSpan* end, const TokenSpan* last) {
    return end < last && end->kind == TokenKind::lineEnd && end->length == 1 && base[end->offset] == '\n' &&
           !end[1].starts && isStyled(end[1].kind);
}

// Whether the span at `end` is a line feed inside a token after which one more line of
// the token is short and needs nothing but a copy (see writeTokenLines): a run of lines
// worth going into.
inline bool shortLinesFollow(const char* base, const unsigned char* marks, const TokenSpan* end,
                             const TokenSpan* last) {
    if (!insideToken(base, end, last)) return false;
    const TokenSpan& piece = end[1];
    return piece.length < 32 && insideToken(base, end + 2, last) &&
           (loadMarks(marks, piece.offset >> 3) >> (piece.offset & 7) & lowBits(piece.length)) == 0;
}

// Copies into the stream's room where it makes room, else through its own calls.
template <typename Write>
auto withCopies(OutputStream& out, Write write) {
    if (!out.makesRoom()) {
        StreamCopies copies{out};
        return write(copies);
    }
    CursorCopies copies{out, out.room(kStretch * kSpanRoom)};
    const auto result = write(copies);
    copies.leave();
    return result;
}

}  // namespace

// From a line feed inside a token on (the token open, its text on the line before
// written when spanOpen_): each line end is one copy of the end tag, the line feed, the
// next line's prefix and the start tag, and a short line of the token between two such
// is one copy more (the lines of a comment, of a text block). Room is asked for again
// only when it runs low. Returns the first span not written, the token's piece after the
// last line end.
template <typename Copies>
const TokenSpan* ModernHtmlWriter::writeTokenLines(Copies& copies, const char* base, const TokenSpan* end,
                                                   const TokenSpan* last) {
    const TokenKind kind = end[1].kind;
    const KindTags& tags = kTags.of[static_cast<int>(kind)];
    const std::size_t endSize = tags.endSize, startSize = tags.startSize;
    const unsigned char* const marks = reinterpret_cast<const unsigned char*>(marks_.data());
    // The first line end closes the token only when its text before is written.
    const std::size_t skip = spanOpen_ ? 0 : endSize;
    openToken(static_cast<int>(kind));
    tagLine(static_cast<int>(kind));
    // Held here, where the copies into the output cannot change them: the line
    // number, the place of each number's last digit, and the size of a line end's copy.
    static_assert(kMostNumbers == 4, "the count-up below names every slot");
    std::uint64_t number = lineNumber_, wider = nextWider_;
    int digit0 = 0, digit1 = 0, digit2 = 0, digit3 = 0;
    // The usual pattern has two numbers (the anchor's id and its link).
    const bool moreNumbers = numbers_ > 2;
    std::size_t lineEndSize = 0;
    auto hold = [&]() {
        digit0 = lastDigit_[0];
        digit1 = lastDigit_[1];
        digit2 = lastDigit_[2];
        digit3 = lastDigit_[3];
        lineEndSize = endSize + 1 + lineSize_ + startSize;
        wider = nextWider_;
    };
    auto countUp = [&]() __attribute__((always_inline)) {
        if (++number != wider && line_[digit0] != '9') {
            ++line_[digit0];
            ++line_[digit1];
            if (moreNumbers) {
                ++line_[digit2];
                ++line_[digit3];
            }
            return;
        }
        // A carry, or one digit more: the general way.
        lineNumber_ = number - 1;
        nextNumber();
        tagLine(static_cast<int>(kind));
        hold();
    };
    hold();
    const char* const lineEnd = lineFeedText() - endSize;
    countUp();
    copies.copy(Text(lineEnd + skip, lineEndSize - skip));
    // A span's kind and whether it starts, as one number: what a line end has, and
    // what the piece of this token after it has.
    auto kindAndStart = [](const TokenSpan& span) {
        std::uint16_t both;
        std::memcpy(&both, reinterpret_cast<const char*>(&span) + offsetof(TokenSpan, kind), sizeof both);
        return both;
    };
    static_assert(offsetof(TokenSpan, starts) == offsetof(TokenSpan, kind) + 1, "a span's kind and start in a row");
    const TokenSpan feed{0, 1, TokenKind::lineEnd, true}, goesOn{0, 1, kind, false};
    const std::uint16_t feedKind = kindAndStart(feed), goesOnKind = kindAndStart(goesOn);
    const TokenSpan* const stop = last - 1;
    const TokenSpan* piece = end + 1;
    while (piece < stop) {
        // On while the piece is short and needs nothing but a copy (of its bytes and
        // the line feed after it, only the line feed is marked), and another line feed
        // inside the token follows it.
        const std::size_t at = piece->offset, size = piece->length;
        if (size >= 32 || piece[1].length != 1 || kindAndStart(piece[1]) != feedKind ||
            kindAndStart(piece[2]) != goesOnKind || base[at + size] != '\n' ||
            ((loadMarks(marks, at >> 3) >> (at & 7)) & ((std::uint64_t{2} << size) - 1)) != std::uint64_t{1} << size)
            break;
        copies.copy(Text(base + at, size & 31u));
        countUp();
        copies.copyLine(Text(lineEnd, lineEndSize));
        piece += 2;
        if (copies.lowOnRoom()) {
            copies.leave();
            copies.enter();
        }
    }
    lineNumber_ = number;
    return piece;
}

// Whole tokens shorter than 32 bytes of one kind, one right after the other (a run of
// character literals), from `token` on: each its start tag, text and end tag in
// fixed-size copies, room asked for again only when it runs low. Not the last span, which
// may go on in the next block, nor one that goes on over a line end. Returns the first
// span not written.
template <typename Copies>
const TokenSpan* ModernHtmlWriter::writeSameTokens(Copies& copies, const char* base, const TokenSpan* token,
                                                   const TokenSpan* last) {
    const TokenKind kind = token->kind;
    const KindTags& tags = kTags.of[static_cast<int>(kind)];
    const Text start(tags.start, tags.startSize & 15u), endTag(tags.end, tags.endSize & 15u);
    const unsigned char* const marks = reinterpret_cast<const unsigned char*>(marks_.data());
    while (token < last && token->kind == kind && token->starts && token->length < 32 &&
           (loadMarks(marks, token->offset >> 3) >> (token->offset & 7) & lowBits(token->length)) == 0 &&
           !insideToken(base, token + 1, last)) {
        copies.copy(start, Text(base + token->offset, token->length & 31u), endTag);
        ++token;
        if (copies.lowOnRoom()) {
            copies.leave();
            copies.enter();
        }
    }
    return token;
}

// Plain text of the block at offset `at`, at most 56 bytes (its marks in one word), in
// which more than one byte is marked or the one is no line feed (the end of a line, empty
// lines, the indentation of the next; "<" and ">" around type arguments): line feeds and
// markup characters in copies, the rest of the text from the first other byte to write
// on by writeMarked.
void ModernHtmlWriter::writeShortPlain(const char* text, std::size_t at, std::size_t size) {
    const unsigned char* const special = special_;
    std::uint64_t marked = marksFrom(at) & lowBits(size);
    withCopies(out_, [&](auto& copies) {
        std::size_t done = 0;
        for (; marked != 0; marked &= marked - 1) {
            const std::size_t c = static_cast<std::size_t>(__builtin_ctzll(marked));
            const unsigned char b = static_cast<unsigned char>(text[c]);
            const unsigned char what = special[b];
            if (what == 0) continue;
            if (what != kLineFeed && what != 1) {
                copies.copy(Text(text + done, (c - done) & 63u));
                copies.leave();
                writeMarked(text + c, at + c, size - c, false);
                copies.enter();
                return text;
            }
            copies.copy(Text(text + done, (c - done) & 63u));
            if (what == 1) {
                copies.copyReference(b);
            } else {
                nextNumber();
                copies.copyLine(Text(lineFeedText(), 1 + lineSize_));
            }
            done = c + 1;
            if (copies.lowOnRoom()) {
                copies.leave();
                copies.enter();
            }
        }
        copies.copy(Text(text + done, (size - done) & 63u));
        return text;
    });
}

// A whole token shorter than 32 bytes that needs nothing but a copy, not the last of
// the block, before a line end or a token of its kind: with the short lines of it after
// the line end, or the tokens of its kind right after it, when there are. Returns the
// first span not written.
const TokenSpan* ModernHtmlWriter::writeRun(const char* base, const TokenSpan* token, const TokenSpan* last) {
    const TokenSpan* const next = token + 1;
    const KindTags& tags = kTags.of[static_cast<int>(token->kind)];
    const char* const text = base + token->offset;
    const std::size_t size = token->length;
    const bool goesOn = shortLinesFollow(base, reinterpret_cast<const unsigned char*>(marks_.data()), next, last);
    const bool same = next->kind == token->kind && next->starts;
    return withCopies(out_, [&](auto& copies) {
        // Its start tag and text; the end tag goes out with the line end when lines follow.
        copies.copy(Text(tags.start, spanOpen_ ? 0 : tags.startSize & 15u));
        copies.copy(Text(text, size & 31u));
        spanOpen_ = goesOn;
        if (goesOn) return writeTokenLines(copies, base, next, last);
        copies.copy(Text(tags.end, tags.endSize & 15u));
        return same ? writeSameTokens(copies, base, next, last) : next;
    });
}

// At the first span of a group of sixteen that are all more than plain text, the plain
// text before it written: a line feed inside a token after which short lines of it
// follow, or a token that writeRun takes. Returns the first span not written (`span`
// itself when none of these begins there).
const TokenSpan* ModernHtmlWriter::writeRunFrom(const char* base, const TokenSpan* span, const TokenSpan* last) {
    const unsigned char* const marks = reinterpret_cast<const unsigned char*>(marks_.data());
    if (span->kind == TokenKind::lineEnd) {
        // The token before the line feed is closed (spanOpen_ is false): its line end
        // writes no end tag.
        if (!shortLinesFollow(base, marks, span, last)) return span;
        return withCopies(out_, [&](auto& copies) { return writeTokenLines(copies, base, span, last); });
    }
    if (!isStyled(span->kind) || span >= last || span->length >= 32 ||
        (loadMarks(marks, span->offset >> 3) >> (span->offset & 7) & lowBits(span->length)) != 0)
        return span;
    const TokenSpan& next = span[1];
    if (!(next.kind == span->kind && next.starts) && !shortLinesFollow(base, marks, &next, last)) return span;
    return writeRun(base, span, last);
}

void ModernHtmlWriter::writeBlock(const char* base, const TokenSpan* spans, std::size_t count) {
    OutputStream& out = out_;
    // The marks go from `base`: the bytes before the first span, which take() has
    // written when it finished a character there, are marked as well, and a span's offset
    // is its offset in the marks.
    const std::size_t blockSize = spans[count - 1].offset + std::size_t{spans[count - 1].length};
    const TextRules rules = textRules(utf8Page_, true);
    special_ = rules.special;
    markBlock(base, blockSize, rules.special, rules.high);
    // Held here: the copies into the output could alias the writer's fields.
    const unsigned char* const marks = reinterpret_cast<const unsigned char*>(marks_.data());
    auto marksAt = [marks](std::size_t at) __attribute__((always_inline)) {
        return loadMarks(marks, at >> 3) >> (at & 7);
    };
    // Whether a span's text is shorter than 32 bytes and needs nothing but a copy.
    auto copiedWhole = [&](const TokenSpan& span) __attribute__((always_inline)) {
        return span.length < 32 && (marksAt(span.offset) & lowBits(span.length)) == 0;
    };
    // Without a reader who watches the lines come, a line is left unstarted only by the
    // end of a block: the next block starts it, reopening the token that goes on.
    if (!lineStarted_) {
        const TokenSpan& first = spans[0];
        startLine(!first.starts && isStyled(first.kind) ? static_cast<int>(first.kind) : -1);
    }
    // Identifiers and plain text look the same: a stretch of them is written as one
    // piece when the span after it comes. Bytes before `done` are written.
    std::size_t done = spans[0].offset;
    // A stretch of plain text: most are a few bytes that need a copy alone, or the end
    // of a line, its line feed and the indentation of the next; the rest out of line.
    auto writePlain = [&](auto& copies, std::size_t from, std::size_t size) __attribute__((always_inline)) {
        const char* text = base + from;
        if (size <= 32) {
            const std::uint64_t marked = marksAt(from) & lowBits(size);
            if (marked == 0) return copies.copy(Text(text, size & 63u));
            const std::size_t c = static_cast<std::size_t>(__builtin_ctzll(marked));
            if ((marked & (marked - 1)) == 0 && rules.special[static_cast<unsigned char>(text[c])] == kLineFeed) {
                copies.copy(Text(text, c & 63u));
                nextNumber();
                copies.copy(Text(lineFeedText(), 1 + lineSize_));
                return copies.copy(Text(text + c + 1, (size - c - 1) & 63u));
            }
        } else if (size <= 56) {
            // Longer ones the same way, each piece in one fixed block of 64 bytes.
            const std::uint64_t marked = marksAt(from) & lowBits(size);
            if (marked == 0) return copies.copyLine(Text(text, size & 63u));
            const std::size_t c = static_cast<std::size_t>(__builtin_ctzll(marked));
            if ((marked & (marked - 1)) == 0 && rules.special[static_cast<unsigned char>(text[c])] == kLineFeed) {
                copies.copyLine(Text(text, c & 63u));
                nextNumber();
                copies.copy(Text(lineFeedText(), 1 + lineSize_));
                return copies.copyLine(Text(text + c + 1, (size - c - 1) & 63u));
            }
        }
        copies.leave();
        if (size <= 56) writeShortPlain(text, from, size);
        else writeMarked(text, from, size, false);
        copies.enter();
    };
    const TokenSpan* const last = spans + count - 1;
    // One span that is more than plain text.
    auto writeSpan = [&](auto& copies, const TokenSpan& span) __attribute__((always_inline)) {
        const std::size_t at = span.offset;
        if (at != done) writePlain(copies, done, at - done);
        done = at + span.length;
        const char* text = base + at;
        if (span.kind == TokenKind::lineEnd) {
            if (&span == last) {
                copies.copy(Text(text, span.length & 63u));
                lineStarted_ = false;
                return;
            }
            // Something follows on the next line: its prefix goes out with the line end,
            // one copy for a line feed, with the tags of a token that goes on over it (a
            // comment, a text block); else in copies of their own.
            if (span.length != 1 || *text != '\n') {
                nextNumber();
                copies.copy(Text(text, span.length & 63u));
                copies.copy(Text(prefix(), lineSize_));
                return;
            }
            const TokenSpan& next = (&span)[1];
            if (next.starts || !isStyled(next.kind)) {
                nextNumber();
                copies.copy(Text(lineFeedText(), 1 + lineSize_));
                return;
            }
            const int kind = static_cast<int>(next.kind);
            nextNumber();
            tagLine(kind);
            copies.copy(Text(lineFeedText(), 1 + lineSize_ + kTags.of[kind].startSize));
            return openToken(kind);
        }
        const int kind = static_cast<int>(span.kind);
        // A token: closed here unless it may go on in the next block.
        if (&span == last) {
            copies.leave();
            writeToken(text, at, span.length, kind, true);
            return copies.enter();
        }
        if (copiedWhole(span)) {
            // Keywords, numbers, most literals, the short lines of a comment: the start
            // tag (unless the line's prefix reopened the token), the text and the end tag
            // in fixed-size copies. The sizes, masked to what they are anyway, tell the
            // compiler that the three pieces are a block each: the stream then tests only
            // the room left.
            const KindTags& tags = kTags.of[kind];
            copies.copy(Text(tags.start, spanOpen_ ? 0 : tags.startSize & 15u), Text(text, span.length & 31u),
                        Text(tags.end, tags.endSize & 15u));
            spanOpen_ = false;
            return;
        }
        copies.leave();
        writeToken(text, at, span.length, kind, false);
        copies.enter();
    };
    // Most spans are identifiers and plain text, in no order a branch predicts: the
    // others are found by a mask over sixteen at a time. A stream that makes room gives it
    // for sixteen spans at once.
    static_assert(kStretch == 16, "a stretch is a group of spans");
    const bool ownCursor = out.makesRoom();
    auto writeGroup = [&](const TokenSpan* group, unsigned marked) __attribute__((always_inline)) {
        if (ownCursor) {
            CursorCopies copies{out, out.room(kStretch * kSpanRoom)};
            for (; marked != 0; marked &= marked - 1) writeSpan(copies, group[__builtin_ctz(marked)]);
            copies.leave();
        } else {
            StreamCopies copies{out};
            for (; marked != 0; marked &= marked - 1) writeSpan(copies, group[__builtin_ctz(marked)]);
        }
    };
    const TokenSpan* group = spans;
    for (; last - group >= 15; group += 16) {
        unsigned marked = 0;
        for (int j = 0; j < 16; ++j) marked |= unsigned{kMarked.of[static_cast<unsigned char>(group[j].kind)]} << j;
        if (marked == 0xFFFFu && group->offset == done) {
            // Sixteen spans without plain text between them: perhaps the lines of a
            // comment or a run of literals, which go out at once to the first span that
            // does not go on with them. The loop then goes on from that one.
            const TokenSpan* const after = writeRunFrom(base, group, last);
            if (after != group) {
                done = after->offset;
                const std::size_t skipped = static_cast<std::size_t>(after - group);
                if (skipped >= 16) {
                    group = after - 16;
                    continue;
                }
                marked &= ~0u << skipped;
            }
        }
        if (marked != 0) writeGroup(group, marked);
    }
    unsigned marked = 0;
    for (int j = 0; group + j <= last; ++j)
        marked |= unsigned{kMarked.of[static_cast<unsigned char>(group[j].kind)]} << j;
    if (marked != 0) writeGroup(group, marked);
    if (done != blockSize) writeMarked(base + done, done, blockSize - done, true);
}

void ModernHtmlWriter::writeEach(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count) {
    static_assert(static_cast<int>(TokenKind::identifier) == kStyledKinds &&
                      static_cast<int>(TokenKind::plain) == kStyledKinds + 1,
                  "identifiers and plain text follow the styled kinds");
    OutputStream& out = out_;
    const TextRules rules = textRules(utf8Page_, true);
    // A line feed in plain text (the lexer leaves it there, see wantsLineFeeds): the
    // next line's prefix goes out with it unless it ends the block.
    auto lineFeed = [this](bool last) __attribute__((always_inline)) { lineFeedInCode(last); };
    [[maybe_unused]] const unsigned char* special = rules.special;
    // The offset in the block of the next link's next tag.
    std::uint64_t linkLimit = linkEventAt_ >= at ? linkEventAt_ - at : 0;
    // Identifiers and plain text look the same: a stretch of them is written as one
    // piece when the span after it comes. Bytes before `done` are written.
    const char* done = base + spans[0].offset;
    // Only the text that ends the block may end with a character cut short, which the
    // next block may go on with.
    const char* blockEnd = base + spans[count - 1].offset + spans[count - 1].length;
    // One span that is more than plain text (or that a link tag falls in).
    auto writeSpan = [&](std::size_t i, bool linked) __attribute__((always_inline)) {
        const TokenSpan& span = spans[i];
        const char* text = base + span.offset;
        if (!lineStarted_) {
            // A token that goes on over the line end is reopened with the line's prefix.
            bool reopened = !span.starts && isStyled(span.kind) && text == done;
            startLine(reopened ? static_cast<int>(span.kind) : -1);
        }
        if (text != done)
            writeSpanText(out, done, static_cast<std::size_t>(text - done), rules, utf8_, false, lineFeed);
        done = text + span.length;
        if (span.kind == TokenKind::lineEnd) {
            if (i + 1 != count && !out.flushLines) {
                // Something follows on the next line: its prefix goes out with the line end,
                // one copy for a line feed, else in copies of their own.
                nextNumber();
                if (span.length == 1 && *text == '\n') {
                    out.writeReadable(Text(lineFeedText(), 1 + lineSize_));
                } else {
                    out.writeReadable(Text(text, span.length));
                    out.writeReadable(Text(prefix(), lineSize_));
                }
                return;
            }
            out.writeReadable(Text(text, span.length));
            if (out.flushLines) out.flush();
            lineStarted_ = false;
            return;
        }
        const int kind = static_cast<int>(span.kind);
        if (linked) {
            if (isStyled(span.kind) && !spanOpen_)
                out.writeReadable(Text(kTags.of[kind].start, kTags.of[kind].startSize));
            writeLinked(text, at + span.offset, span.length);
            linkLimit = linkEventAt_ >= at ? linkEventAt_ - at : 0;
            if (!isStyled(span.kind)) {
                spanOpen_ = false;
                return;
            }
            openToken(kind);
            if (i + 1 != count) closeToken();
            return;
        }
        // A token: closed here unless it may go on in the next block.
        const KindTags& tags = kTags.of[kind];
        const Text start(tags.start, tags.startSize), end(tags.end, tags.endSize);
        if (i + 1 == count) {
            if (!spanOpen_) out.writeReadable(start);
            writeSpanText(out, text, span.length, rules, utf8_, true, lineFeed);
            openToken(kind);
            return;
        }
#if defined(QUILLMARK_MODERN_SSE2)
        if (!spanOpen_ && span.length <= 16) {
            // Keywords, numbers, short literals: the start tag, the text and the end tag
            // in one fixed-size copy when the text needs nothing but a copy.
            std::uint32_t bits = candidates(text, rules.high) & ((std::uint32_t{1} << span.length) - 1);
            if (bits == 0 || firstMarked(text, bits, special) == nullptr) {
                out.writeReadable(start, Text(text, span.length), end);
                return;
            }
        }
#endif
        if (!spanOpen_) out.writeReadable(start);
        writeSpanText(out, text, span.length, rules, utf8_, false, lineFeed);
        out.writeReadable(end);
        spanOpen_ = false;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const TokenSpan& span = spans[i];
        const bool linked = span.offset + std::uint64_t{span.length} > linkLimit;
        if (static_cast<unsigned>(span.kind) - kStyledKinds >= 2 || linked) writeSpan(i, linked);
    }
    if (blockEnd != done) {
        if (!lineStarted_) startLine();
        writeSpanText(out, done, static_cast<std::size_t>(blockEnd - done), rules, utf8_, true, lineFeed);
    }
}
