#include "emit/modern_html.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "emit/emitter_set.h"
#include "scanner/modern_lexer_rules.h"
#include "support/output_stream.h"
#include "support/settings.h"

const ModernKind modernKinds[5] = {
    {TokenKind::keyword, "keyword", 'k'}, {TokenKind::type, "type", 't'},     {TokenKind::string, "string", 's'},
    {TokenKind::comment, "comment", 'c'}, {TokenKind::number, "number", 'n'},
};

const char* const modernFragmentClass = "qm";

namespace {

// What a byte needs besides a copy: 1 for the markup characters, 2 for a tab, 3 for the
// controls HTML5 forbids in text. A tab is copied when tabWidth keeps tabs.
struct SpecialBytes {
    unsigned char of[256] = {};
    constexpr explicit SpecialBytes(bool tabsExpanded) {
        for (int c = 0; c < 0x20; ++c) of[c] = 3;
        of[unsigned('\t')] = tabsExpanded ? 2 : 0;
        of[unsigned('\n')] = 0;  // never in a text piece; kept out of the forbidden set all the same
        of[unsigned('\f')] = 0;
        of[unsigned('\r')] = 0;
        of[0x7F] = 3;
        of[unsigned('&')] = 1;
        of[unsigned('<')] = 1;
        of[unsigned('>')] = 1;
    }
};
constexpr SpecialBytes kTabsKept(false);
constexpr SpecialBytes kTabsExpanded(true);

#if defined(__SSE2__)
// Bit i set: byte i of the sixteen at p may need more than a copy (a control below
// 0x20, DEL, "&", "<" or ">"); the table then says whether it does.
inline unsigned candidates(const char* p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lastControl = _mm_set1_epi8(0x1F);
    __m128i found = _mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl);
    found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    // '<' and '>' differ in bit 1 only.
    found = _mm_or_si128(found,
                         _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFD))), _mm_set1_epi8('<')));
    return static_cast<unsigned>(_mm_movemask_epi8(found));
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
inline const char* nextSpecial(const char* begin, const char* p, const char* end, const unsigned char* special) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16)
        if (const char* c = firstMarked(p, candidates(p), special)) return c;
    if (p < end && end - begin >= 16) {
        const char* c = firstMarked(p, candidates(end - 16) >> (16 - (end - p)), special);
        return c != nullptr ? c : end;
    }
#else
    (void)begin;
#endif
    while (p < end && special[static_cast<unsigned char>(*p)] == 0) ++p;
    return p;
}

// Out of the way of the copying loop: most pieces have no byte that needs this.
[[gnu::noinline]] void writeSpecial(OutputStream& out, unsigned char c, unsigned char what) {
    switch (what) {
        case 1:
            if (c == '&') out.write("&amp;", 5);
            else if (c == '<') out.write("&lt;", 4);
            else out.write("&gt;", 4);
            break;
        case 2: writeTab(); break;
        default: {
            unsigned picture = c == 0x7F ? 0x21 : c;
            const char hex[] = "0123456789ABCDEF";
            const char ref[] = {'&', '#', 'x', '2', '4', hex[picture >> 4], hex[picture & 15], ';'};
            out.write(ref, sizeof ref);
        }
    }
}

// "</span>", padded to be copied in fixed blocks.
const char spanEnd[OutputStream::kReadAhead] = "</span>";
constexpr std::size_t kSpanEnd = 7;

inline const unsigned char* specialBytes() { return tabWidth == 0 ? kTabsKept.of : kTabsExpanded.of; }

}  // namespace

void writeModernText(Text text) {
    OutputStream& out = *outputStream;
    const unsigned char* special = specialBytes();
    const char* p = text.data;
    const char* end = p + text.size;
    for (;;) {
        const char* run = p;
        p = nextSpecial(text.data, p, end, special);
        out.write(run, static_cast<std::size_t>(p - run));
        if (p == end) return;
        unsigned char c = static_cast<unsigned char>(*p++);
        writeSpecial(out, c, special[c]);
    }
}

void ModernHtmlSink::begin() {
    OutputStream& out = *outputStream;
    out.write("<pre class=\"");
    out.write(modernFragmentClass);
    out.write("\"><code>");
}

void ModernHtmlSink::end() {
    OutputStream& out = *outputStream;
    if (spanOpen_) out.write(spanEnd, kSpanEnd);
    spanOpen_ = tokenOpen_ = false;
    out.write("</code></pre>", 13);
    out.lineEnd();
}

ModernHtmlSink::ModernHtmlSink() {
    std::memcpy(anchor_ + kDigitsEnd - kPrefix, "<a id=L", kPrefix);
    std::memcpy(anchor_ + kDigitsEnd, "></a>", kSuffix);
    for (int kind = 0; kind < 5; ++kind) {
        std::memset(spanTags_[kind], 0, kPadded);
        std::memcpy(spanTags_[kind], "<span class=?>", kSpanTag);
        spanTags_[kind][kSpanTag - 2] = modernKinds[kind].className;
    }
}

inline void ModernHtmlSink::startLine() {
    int i = kDigitsEnd - 1;
    while (anchor_[i] == '9') anchor_[i--] = '0';  // the 'L' before the digits ends it
    if (i < digitsFrom_) {
        // One digit more: the prefix moves one place to the left.
        digitsFrom_ = i;
        std::memcpy(anchor_ + digitsFrom_ - kPrefix, "<a id=L", kPrefix);
        anchor_[i] = '1';
    } else {
        ++anchor_[i];
    }
    const char* from = anchor_ + digitsFrom_ - kPrefix;
    static_assert(kPadded >= static_cast<int>(OutputStream::kReadAhead), "the anchor is copied in fixed blocks");
    outputStream->writeReadable(Text(from, static_cast<std::size_t>(anchor_ + kDigitsEnd + kSuffix - from)));
    lineStarted_ = true;
}

inline void ModernHtmlSink::openSpan() {
    static_assert(kPadded >= static_cast<int>(OutputStream::kReadAhead), "span tags are copied in fixed blocks");
    outputStream->writeReadable(Text(spanTags_[static_cast<int>(kind_)], kSpanTag));
    spanOpen_ = true;
}

void ModernHtmlSink::text(Text text) {
    if (text.size == 0) return;
    if (!lineStarted_) startLine();
    if (tokenOpen_ && !spanOpen_) openSpan();
    writeModernText(text);
}

inline void ModernHtmlSink::windowText(Text text) {
    if (text.size == 0) return;
    if (!lineStarted_) startLine();
    if (tokenOpen_ && !spanOpen_) openSpan();
#if defined(__SSE2__)
    // Most pieces are short and need nothing but a copy: one look at the first 32 bytes
    // tells, and the copy is a fixed block.
    static_assert(kModernTextReadAhead >= OutputStream::kReadAhead, "window text is copied in fixed blocks");
    if (text.size <= 32) {
        std::uint32_t bits = candidates(text.data) | static_cast<std::uint32_t>(candidates(text.data + 16)) << 16;
        if (text.size < 32) bits &= (std::uint32_t{1} << text.size) - 1;
        if (bits == 0 || firstMarked(text.data, bits, specialBytes()) == nullptr) {
            outputStream->writeReadable(text);
            return;
        }
    }
#endif
    writeModernText(text);
}

inline void ModernHtmlSink::windowToken(TokenKind kind, Text text) {
#if defined(__SSE2__)
    // Keywords, numbers and short character literals: the start tag, the text and the
    // end tag in one fixed-size copy when the text needs nothing but a copy.
    if (text.size <= 16) {
        std::uint32_t bits = candidates(text.data) & ((std::uint32_t{1} << text.size) - 1);
        if (bits == 0 || firstMarked(text.data, bits, specialBytes()) == nullptr) {
            if (!lineStarted_) startLine();
            outputStream->writeReadable(Text(spanTags_[static_cast<int>(kind)], kSpanTag), text,
                                        Text(spanEnd, kSpanEnd));
            return;
        }
    }
#endif
    open(kind);
    windowText(text);
    close();
}

void ModernHtmlSink::open(TokenKind kind) {
    kind_ = kind;
    tokenOpen_ = true;
}

void ModernHtmlSink::close() {
    if (spanOpen_) outputStream->writeReadable(Text(spanEnd, kSpanEnd));
    spanOpen_ = tokenOpen_ = false;
}

void ModernHtmlSink::lineEnd(Text terminator) {
    OutputStream& out = *outputStream;
    if (!lineStarted_) startLine();
    if (spanOpen_) out.writeReadable(Text(spanEnd, kSpanEnd));
    spanOpen_ = false;
    out.write(terminator);
    if (out.flushLines) out.flush();
    lineStarted_ = false;
}

inline void ModernHtmlSink::windowLineEnd(Text terminator) {
    OutputStream& out = *outputStream;
    if (!lineStarted_) startLine();
    if (spanOpen_) {
        out.writeReadable(Text(spanEnd, kSpanEnd), terminator, Text(spanEnd, 0));
        spanOpen_ = false;
    } else {
        out.writeReadable(terminator);
    }
    if (out.flushLines) out.flush();
    lineStarted_ = false;
}

// The lexer's calls, made directly; its text pieces lie in its window, readable beyond.
class WindowSink {
public:
    explicit WindowSink(ModernHtmlSink& sink) : sink_(sink) {}
    void text(Text text) { sink_.windowText(text); }
    void open(TokenKind kind) { sink_.open(kind); }
    void close() { sink_.close(); }
    void lineEnd(Text terminator) { sink_.windowLineEnd(terminator); }
    void token(TokenKind kind, Text text) { sink_.windowToken(kind, text); }

private:
    ModernHtmlSink& sink_;
};

ScanStatus scanModern(ByteSource& source, ModernHtmlSink& sink) {
    WindowSink direct(sink);
    return scanModernInto(source, direct);
}
