#include "emit/modern_html.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "emit/emitter_set.h"
#include "support/output_stream.h"
#include "support/settings.h"

const char* const modernFragmentClass = "qm";
const char* const modernLinePrefix = "<a id=L{n}></a>";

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

static_assert(kSpanReadAhead >= OutputStream::kReadAhead, "span text is copied in fixed blocks");

// Text of a span, readable for kSpanReadAhead bytes. Most pieces are short and need
// nothing but a copy: one look at their first 32 bytes tells, and the copy is a fixed
// block.
inline void writeSpanText(OutputStream& out, const char* text, std::size_t size, const unsigned char* special) {
#if defined(__SSE2__)
    if (size <= 32) {
        std::uint32_t bits = candidates(text) | static_cast<std::uint32_t>(candidates(text + 16)) << 16;
        if (size < 32) bits &= (std::uint32_t{1} << size) - 1;
        if (bits == 0 || firstMarked(text, bits, special) == nullptr) {
            out.writeReadable(Text(text, size));
            return;
        }
    }
#else
    (void)special;
#endif
    writeModernText(Text(text, size));
}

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

ModernHtmlWriter::ModernHtmlWriter() {
    for (int kind = 0; kind < kStyledKinds; ++kind) {
        std::memset(spanTags_[kind], 0, kPadded);
        std::memcpy(spanTags_[kind], "<span class=?>", kSpanTag);
        spanTags_[kind][kSpanTag - 2] = kKinds[kind].className;
    }
    setLinePrefix(modernLinePrefix);
}

void ModernHtmlWriter::begin() {
    OutputStream& out = *outputStream;
    out.write("<pre class=\"");
    out.write(modernFragmentClass);
    out.write("\"><code>");
}

void ModernHtmlWriter::end() {
    OutputStream& out = *outputStream;
    if (linkOpen_) out.write("</a>", 4);
    if (spanOpen_) out.write(spanEnd, kSpanEnd);
    spanOpen_ = linkOpen_ = false;
    out.write("</code></pre>", 13);
    out.lineEnd();
}

void ModernHtmlWriter::setLinks(const std::vector<ModernLink>* links) {
    links_ = links;
    nextLink_ = 0;
    linkOpen_ = false;
    linkEventAt_ = links_ != nullptr && !links_->empty() ? (*links_)[0].offset : UINT64_MAX;
}

void ModernHtmlWriter::setLinePrefix(const char* pattern) {
    pattern_ = pattern;
    buildLine(lineNumber_);
}

// The prefix for line `number` from the pattern; its numbers have as many digits as it
// has (line 0, before the first: none).
void ModernHtmlWriter::buildLine(std::uint64_t number) {
    char digits[kMostDigits];
    int n = 0;
    for (std::uint64_t v = number; v != 0; v /= 10) digits[kMostDigits - 1 - n++] = static_cast<char>('0' + v % 10);
    std::size_t size = 0;
    int numbers = 0;
    for (std::size_t i = 0; i < pattern_.size();) {
        if (pattern_.compare(i, 3, "{n}") == 0 && numbers < kMostNumbers) {
            std::memcpy(line_ + size, digits + kMostDigits - n, static_cast<std::size_t>(n));
            size += static_cast<std::size_t>(n);
            lastDigit_[numbers++] = static_cast<int>(size) - 1;
            i += 3;
        } else if (size - static_cast<std::size_t>(numbers * n) < static_cast<std::size_t>(kMostPrefix)) {
            line_[size++] = pattern_[i++];
        } else {
            ++i;
        }
    }
    std::memset(line_ + size, 0, sizeof line_ - size);
    lineSize_ = size;
    numbers_ = numbers;
    digits_ = n;
}

inline void ModernHtmlWriter::nextNumber() {
    ++lineNumber_;
    for (int k = 0; k < numbers_; ++k) {
        int i = lastDigit_[k], first = i - digits_ + 1;
        while (i >= first && line_[i] == '9') line_[i--] = '0';
        if (i < first) {
            // One digit more: the prefix is laid out again.
            buildLine(lineNumber_);
            return;
        }
        ++line_[i];
    }
    if (digits_ == 0) buildLine(lineNumber_);
}

inline void ModernHtmlWriter::startLine() {
    nextNumber();
    static_assert(kPadded >= static_cast<int>(OutputStream::kReadAhead), "the prefix is copied in fixed blocks");
    outputStream->writeReadable(Text(line_, lineSize_));
    lineStarted_ = true;
}

// Span text with the link tags that fall in it; `at` is its input offset.
void ModernHtmlWriter::writeLinked(const char* text, std::uint64_t at, std::size_t size) {
    OutputStream& out = *outputStream;
    std::uint64_t end = at + size;
    while (linkEventAt_ < end) {
        const ModernLink& link = (*links_)[nextLink_];
        std::uint64_t to = linkOpen_ ? link.offset + link.length : link.offset;
        if (to < at) to = at;  // a link that begins before the span is opened at its start
        writeModernText(Text(text, static_cast<std::size_t>(to - at)));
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
    writeModernText(Text(text, static_cast<std::size_t>(end - at)));
}

void ModernHtmlWriter::take(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count) {
    OutputStream& out = *outputStream;
    const unsigned char* special = specialBytes();
    // A token left open at the end of the last block ends where this block starts anew.
    if (spanOpen_ && spans[0].starts) {
        out.writeReadable(Text(spanEnd, kSpanEnd));
        spanOpen_ = false;
    }
    // The offset in the block of the next link's next tag: one compare per span.
    std::uint64_t linkLimit = linkEventAt_ >= at ? linkEventAt_ - at : 0;
    auto writeLinkedText = [&](const char* text, const TokenSpan& span) {
        writeLinked(text, at + span.offset, span.length);
        linkLimit = linkEventAt_ >= at ? linkEventAt_ - at : 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const TokenSpan& span = spans[i];
        const char* text = base + span.offset;
        if (span.kind == TokenKind::lineEnd) {
            if (!lineStarted_) startLine();
            out.writeReadable(Text(text, span.length));
            if (out.flushLines) out.flush();
            lineStarted_ = false;
            continue;
        }
        if (!lineStarted_) startLine();
        const bool linked = span.offset + std::uint64_t{span.length} > linkLimit;
        if (!isStyled(span.kind)) {
            if (linked) writeLinkedText(text, span);
            else writeSpanText(out, text, span.length, special);
            continue;
        }
        // A token: closed here unless it may go on in the next block.
        const bool last = i + 1 == count;
        const char* tag = spanTags_[static_cast<int>(span.kind)];
#if defined(__SSE2__)
        if (!spanOpen_ && !last && !linked && span.length <= 16) {
            // Keywords, numbers, short literals: the start tag, the text and the end tag
            // in one fixed-size copy when the text needs nothing but a copy.
            std::uint32_t bits = candidates(text) & ((std::uint32_t{1} << span.length) - 1);
            if (bits == 0 || firstMarked(text, bits, special) == nullptr) {
                out.writeReadable(Text(tag, kSpanTag), Text(text, span.length), Text(spanEnd, kSpanEnd));
                continue;
            }
        }
#endif
        if (!spanOpen_) out.writeReadable(Text(tag, kSpanTag));
        if (linked) writeLinkedText(text, span);
        else writeSpanText(out, text, span.length, special);
        if (last) {
            spanOpen_ = true;
        } else {
            out.writeReadable(Text(spanEnd, kSpanEnd));
            spanOpen_ = false;
        }
    }
}
