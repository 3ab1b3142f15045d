// The rules of the default mode: how the Java text is cut into pieces in each start
// condition, and what each piece is. The buffer they walk, its sentinel and the limits
// are the engine's (scanner_engine.cpp).
#include <cstring>
#if defined(__SSE2__) && !defined(QUILLMARK_SCALAR_SCAN)
#include <emmintrin.h>
#endif

#include "scanner/java_words.h"
#include "scanner/scanner_engine.h"
#include "support/output_stream.h"

enum class ByteClass : unsigned char { plain, letter, digit, slash, star, quote, less, greater, tab, newline, drop };

struct ClassTable {
    ByteClass of[256];
};

struct RunTable {
    bool of[256];
};

namespace {

// Bytes that a condition's rules treat alike. ByteClass::plain bytes are one-byte plain pieces that
// need no look-ahead, so runs of them are copied through in one write.
constexpr ClassTable makeClasses(bool digits, bool star, bool quote) {
    ClassTable t{};
    for (int c = 'a'; c <= 'z'; ++c) t.of[c] = ByteClass::letter;
    for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = ByteClass::letter;
    t.of[static_cast<unsigned char>('_')] = ByteClass::letter;
    if (digits)
        for (int c = '0'; c <= '9'; ++c) t.of[c] = ByteClass::digit;
    t.of[static_cast<unsigned char>('/')] = ByteClass::slash;
    if (star) t.of[static_cast<unsigned char>('*')] = ByteClass::star;
    if (quote) t.of[static_cast<unsigned char>('"')] = ByteClass::quote;
    t.of[static_cast<unsigned char>('<')] = ByteClass::less;
    t.of[static_cast<unsigned char>('>')] = ByteClass::greater;
    t.of[static_cast<unsigned char>('\t')] = ByteClass::tab;
    t.of[static_cast<unsigned char>('\n')] = ByteClass::newline;
    t.of[static_cast<unsigned char>('\r')] = ByteClass::drop;
    t.of[0] = ByteClass::drop;
    return t;
}

constexpr ClassTable kInitialClasses = makeClasses(true, false, true);
constexpr ClassTable kBlockClasses = makeClasses(false, true, false);
constexpr ClassTable kLineClasses = makeClasses(false, false, false);
constexpr ClassTable kStringClasses = makeClasses(false, false, true);

constexpr RunTable makeRunTable(bool letters) {
    RunTable t{};
    for (int c = '0'; c <= '9'; ++c) t.of[c] = true;
    if (letters) {
        for (int c = 'a'; c <= 'z'; ++c) t.of[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = true;
        t.of[static_cast<unsigned char>('_')] = true;
    }
    return t;
}

constexpr RunTable kIdentifierChars = makeRunTable(true);
constexpr RunTable kDigitChars = makeRunTable(false);

// Bit n of of[c] is set when some word of the keyword and type lists has n letters and
// begins with the byte c: kJavaWordStarts turned around, so that telling an identifier
// that needs no look-up takes one load and one bit test.
struct WordSizes {
    std::uint64_t of[256];
};

constexpr WordSizes makeWordSizes() {
    WordSizes t{};
    for (std::size_t n = 0; n <= kLongestJavaWord; ++n)
        for (int c = 0; c < 26; ++c)
            if (kJavaWordStarts.bits[n] >> c & 1) t.of['a' + c] |= std::uint64_t(1) << n;
    return t;
}

constexpr WordSizes kWordSizesByStart = makeWordSizes();

inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }

}  // namespace

// An identifier or a digit run is decided by the byte after it, which the attempt looked
// at: a long one, or one that reaches the buffered end, meets the limits.
inline const char* ScannerEngine::checkWord(const char* start, const char* end) {
    if (static_cast<std::size_t>(end - start) < kExaminedLimit && end != dataEnd_) return end;
    if (!checkExamined(start, end)) return nullptr;
    if (end - start >= YYLMAX) return fail(start, ScanStatus::tokenTooLarge);
    return end;
}

template <const RunTable& chars>
inline const char* ScannerEngine::wordRun(const char* p) {
    const char* q = p + 1;
    while (chars.of[uc(*q)]) ++q;
    return checkWord(p, q);
}

// The end of the identifier at `p`, from the word mask of the block it lies in; a word
// that runs on moves the walk's block (and its masks) to the one where it ends.
inline const char* ScannerEngine::wordEnd(const char* p, const char*& block, BlockMasks& m) {
    std::uint64_t after = ~m.word & (~std::uint64_t(0) << (p - block));
    // A line feed ends every word at the latest, the sentinel among them.
    while (after == 0) {
        block += kBlockBytes;
        m = classifyAt(block, foldLines_ ? MarkSet::text : MarkSet::textAndLineFeeds);
        after = ~m.word;
    }
    return block + __builtin_ctzll(after);
}

bool ScannerEngine::lookAtLine(const char* p) {
    const char* limit = static_cast<std::size_t>(dataEnd_ - p) > kLookaheadSpan ? p + kLookaheadSpan : dataEnd_;
    const char* e = static_cast<const char*>(std::memchr(p + 2, '\n', static_cast<std::size_t>(limit - (p + 2))));
    if (e == nullptr) {
        if (limit != dataEnd_) return fail(p, ScanStatus::tokenTooLarge) != nullptr;
        e = dataEnd_;
    }
    if (e == dataEnd_ && !checkExamined(p, e)) return false;
    if (static_cast<std::size_t>(e - p) >= kExaminedLimit) {
        const char* risky = p + kExaminedLimit;
        if (lastPieceEndUpTo(at(e)) >= at(risky) ||
            std::memchr(risky, '\0', static_cast<std::size_t>(e - risky)) != nullptr)
            return fail(p, ScanStatus::tokenTooLarge) != nullptr;
    }
    // The closing "*/" may not reuse the '*' of the opening "/*".
    hasClose_ = false;
    for (const char* q = e; q > p + 3;) {
        const char* slash = static_cast<const char*>(memrchr(p + 3, '/', static_cast<std::size_t>(q - (p + 3))));
        if (slash == nullptr) break;
        if (slash[-1] == '*') {
            hasClose_ = true;
            lastClose_ = at(slash - 1);
            break;
        }
        q = slash;
    }
    lineFrom_ = at(p);
    lineEnd_ = at(e);
    return true;
}

const char* ScannerEngine::slashStar(const char* p) {
    Pos start = at(p);
    if (start < lineFrom_ || start >= lineEnd_) {
        if (p[2] == '\n' && p + 2 != dataEnd_) {
            // The line ends right after it (a comment's first line): nothing to look along.
            lineFrom_ = start;
            lineEnd_ = start + 2;
            hasClose_ = false;
        } else if (!lookAtLine(p)) {
            return nullptr;
        }
    }
    if (hasClose_ && lastClose_ >= start + 2) {
        Pos size = lastClose_ + 2 - start;
        if (size >= YYLMAX) return fail(p, ScanStatus::tokenTooLarge);
        flushRun(p);
        const char* q = p + size;
        writeOneLineComment(p, q);
        run_ = q;
        return q;
    }
    flushRun(p);
    startCondition = BLOCK_COMMENT;
    pieces::open(*sink_, *out_, TokenKind::comment, Text(p, 2));
    run_ = p + 2;
    if (foldLines_ && p[2] == '\n') return lonelyOpenings(p);
    return p + 2;
}

// The "/*" at `p` ended its line, and its line feed waits in the run. Each further line
// that holds a "/*" alone opens one more decoration inside the comment; they are taken
// here one after the other without a walk between them. Returns after the last "/*".
const char* ScannerEngine::lonelyOpenings(const char* p) {
    const char* next = p + 3;
    while (next + 2 < stop_ && next[0] == '/' && next[1] == '*' && next[2] == '\n') next += 3;
    if (std::size_t lines = static_cast<std::size_t>(next - (p + 3)) / 3) {
        pieces::reopen(*sink_, *out_, Text(p + 2, 1), TokenKind::comment, Text(p + 3, 2), lines);
        p = next - 3;
    }
    run_ = p + 2;
    lineFrom_ = at(p);
    lineEnd_ = lineFrom_ + 2;
    hasClose_ = false;
    return p + 2;
}

namespace {

inline bool isCommentSpecial(char c) { return c == '<' || c == '>' || c == '\t' || c == '\r' || c == '\0'; }

// The first byte of [p, end) that a one-line comment cannot copy as it is, or end; sixteen
// bytes at a time where the vector compares are built: only '<', '>' and the bytes up to
// '\r' are looked at one by one.
inline const char* commentSpecial(const char* p, const char* end) {
#if defined(__SSE2__) && !defined(QUILLMARK_SCALAR_SCAN)
    const __m128i angleBits = _mm_set1_epi8(static_cast<char>(0xFD));  // '<' and '>' differ in bit 1 only
    const __m128i angle = _mm_set1_epi8('<');
    const __m128i controls = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i found = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, angleBits), angle),
                                     _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(found)); bits != 0; bits &= bits - 1)
            if (isCommentSpecial(p[__builtin_ctz(bits)])) return p + __builtin_ctz(bits);
    }
#endif
    while (p < end && !isCommentSpecial(*p)) ++p;
    return p;
}

}  // namespace

// A comment on one line is one piece in one decoration; inside it the same bytes are
// escaped, expanded or dropped as in plain text.
void ScannerEngine::writeOneLineComment(const char* from, const char* to) {
    pieces::open(*sink_, *out_, TokenKind::comment, Text(from, 0));
    const char* pending = from;
    for (const char* q = from; (q = commentSpecial(q, to)) != to; ++q) {
        char c = *q;
        writePlainRun(pending, q);
        if (c == '<') pieces::lessThan(*sink_, *out_);
        else if (c == '>') pieces::greaterThan(*sink_, *out_);
        else if (c == '\t') pieces::tab(*sink_, *out_);
        pending = q + 1;
    }
    writePlainRun(pending, to);
    pieces::close(*sink_, *out_, TokenKind::comment, Text(to, 0));
}

// Bytes every condition treats alike: escapes, tabs, line ends, dropped bytes.
inline const char* ScannerEngine::common(const char* p, ByteClass byteClass) {
    flushRun(p);
    switch (byteClass) {
        case ByteClass::less: pieces::lessThan(*sink_, *out_); break;
        case ByteClass::greater: pieces::greaterThan(*sink_, *out_); break;
        case ByteClass::tab: pieces::tab(*sink_, *out_); break;
        case ByteClass::newline: pieces::lineEnd(*sink_, *out_); break;
        default: break;  // carriage return, zero byte: nothing is written
    }
    run_ = p + 1;
    return p + 1;
}

// Inside comments and strings words are plain text too; only their length matters, and
// only a stretch of YYLMAX-1 or more such bytes can hold a word that long. So the usual
// stretch is passed over whole, and a long one (or one that reaches the buffered end,
// where its last word may go on) is taken here word by word with the checks.
template <const ClassTable& classes>
const char* ScannerEngine::wordsOfStretch(const char* p, const char* end) {
    while (p != nullptr && p < end && p < stop_) {
        if (classes.of[uc(*p)] == ByteClass::letter) {
            p = wordRun<kIdentifierChars>(p);
        } else {
            do ++p;
            while (classes.of[uc(*p)] == ByteClass::plain);
        }
    }
    return p;
}

// A '/' or '*' that looked at the next byte and found nothing special there.
inline const char* ScannerEngine::plainLookingAhead(const char* p) {
    if (p + 1 == dataEnd_ && !checkExamined(p, p + 1)) return nullptr;
    return p + 1;
}

// An identifier or a digit run at `p`, a word start in the block; letters right after
// digits begin an identifier of their own.
[[gnu::always_inline]] inline const char* ScannerEngine::word(const char* p, const char*& block, BlockMasks& m) {
    if (kInitialClasses.of[uc(*p)] == ByteClass::digit) {
        const char* q = wordRun<kDigitChars>(p);
        if (q == nullptr) return nullptr;
        pieces::token(*sink_, *out_, pending(p), TokenKind::number, Text(p, static_cast<std::size_t>(q - p)));
        run_ = p = q;
        if (kInitialClasses.of[uc(*p)] != ByteClass::letter) return p;
        if (p - block >= static_cast<std::ptrdiff_t>(kBlockBytes)) {
            block = p;
            m = classifyAt(block, foldLines_ ? MarkSet::text : MarkSet::textAndLineFeeds);
        }
    }
    const char* q = checkWord(p, wordEnd(p, block, m));
    if (q != nullptr) identifier(p, q);
    return q;
}

// The identifier from `p` to `q`: a keyword or a type name is decorated, any other stays
// in the plain run.
[[gnu::always_inline]] inline void ScannerEngine::identifier(const char* p, const char* q) {
    std::size_t size = static_cast<std::size_t>(q - p);
    // Every word of the lists is a few lower-case letters: most identifiers need no look-up.
    if (size > kLongestJavaWord || (kWordSizesByStart.of[uc(*p)] >> size & 1) == 0) return;
    WordKind kind = classifyReadableWord(p, size);
    // Indexed by WordKind.
    static constexpr TokenKind kTokenKindOf[] = {TokenKind::plain, TokenKind::keyword, TokenKind::type};
    if (kind != WordKind::plain) writeWord(p, q, kTokenKindOf[static_cast<int>(kind)]);
}

// A keyword or a type name, from `p` to `q`.
void ScannerEngine::writeWord(const char* p, const char* q, TokenKind kind) {
    pieces::token(*sink_, *out_, pending(p), kind, Text(p, static_cast<std::size_t>(q - p)));
    run_ = q;
}

// Most strings are short and hold nothing the rules of STRING_LITERAL would act on but
// the bytes every condition escapes, expands or drops: for them the walk need not leave
// INITIAL twice. This is the closing quote of the string that opens at `q` in `block`
// (whose marks are `marks`), when it lies within this block or the next, before stop_,
// and every byte before it is plain text of the string or one of those bytes; or null,
// and the string is taken by its own rules. A string of at most 64 bytes whose only such
// bytes are '<' and '>' has them in `angles` (bit i for q[i]); any other string that holds
// one of those bytes sets `escapes`. The stretch is far too short for the limits, and a
// line feed among the bytes (where line feeds are no marks) is plain there as well.
inline const char* ScannerEngine::plainStringEnd(const char* q, const char* block, std::uint64_t marks, MarkSet set,
                                                 std::uint64_t& angles, bool& escapes) const {
    std::uint64_t bits = marks & (~std::uint64_t(1) << (q - block));
    for (int blocks = 1;; ++blocks) {
        for (; bits != 0; bits &= bits - 1) {
            const char* r = block + __builtin_ctzll(bits);
            ByteClass byteClass = kStringClasses.of[uc(*r)];
            if (byteClass == ByteClass::quote) {
                if (r >= stop_) return nullptr;
                if (angles != 0 && r - q >= 64) escapes = true;
                return r;
            }
            // The marks left: '<', '>', a tab, a dropped byte; or a '/' or a line feed, which
            // the string's own rules look at.
            if (byteClass == ByteClass::slash || byteClass == ByteClass::newline) return nullptr;
            if ((byteClass == ByteClass::less || byteClass == ByteClass::greater) && r - q < 64)
                angles |= std::uint64_t(1) << (r - q);
            else if (byteClass != ByteClass::plain) escapes = true;
        }
        if (blocks == 2) return nullptr;
        block += kBlockBytes;
        bits = classifyAt(block, set).marks;
    }
}

// The usual string, taken without leaving the walk: the one that opens at `q` and closes
// in the same block (whose marks are `marks`), before stop_, with nothing in it that
// plain text would not copy but '<' and '>', and no quote right after it. It goes out
// with the plain run before it. Where it ends, or null when it is none such (nothing is
// written then, and plainStrings looks at it again). One that goes on past the block is
// looked at by stringAcross.
[[gnu::always_inline]] inline const char* ScannerEngine::shortString(const char* q, const char* block,
                                                                     std::uint64_t marks) {
    std::uint64_t angles = 0;
    for (std::uint64_t bits = marks & (~std::uint64_t(1) << (q - block)); bits != 0; bits &= bits - 1) {
        const char* r = block + __builtin_ctzll(bits);
        ByteClass byteClass = kStringClasses.of[uc(*r)];
        if (byteClass == ByteClass::quote) {
            if (r >= stop_ || r[1] == '"') return nullptr;
            const Text text(q, static_cast<std::size_t>(r + 1 - q));
            if (angles == 0) pieces::token(*sink_, *out_, pending(q), TokenKind::string, text);
            else pieces::escapedToken(*sink_, *out_, pending(q), TokenKind::string, text, angles >> (q - block));
            return r + 1;
        }
        if (byteClass != ByteClass::less && byteClass != ByteClass::greater) return nullptr;
        angles |= std::uint64_t(1) << (r - block);
    }
    return stringAcross(q);
}

namespace {

// Bit i set where p[i] is '"' (in `quotes`), '<' or '>' (in `angles`), or a byte the
// rules of a string may act on otherwise (in `others`: '/', and every byte up to '\r',
// some of them plain to the rules; a string holding one takes the long way round): for
// the 64 bytes at `p`, or up to the first quote after p[0] where there is one (the bytes
// after it are of no interest).
struct StringBytes {
    std::uint64_t quotes = 0, angles = 0, others = 0;
};

inline StringBytes stringBytes(const char* p) {
    StringBytes b;
#if defined(__SSE2__) && !defined(QUILLMARK_SCALAR_SCAN)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i angleBits = _mm_set1_epi8(static_cast<char>(0xFD));  // '<' and '>' differ in bit 1 only
    const __m128i angle = _mm_set1_epi8('<');
    const __m128i controls = _mm_set1_epi8('\r');
    for (int i = 0; i < 64; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        b.quotes |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << i;
        b.angles |=
            std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, angleBits), angle))))
            << i;
        b.others |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(
                        _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v)))))
                    << i;
        if ((b.quotes & ~std::uint64_t(1)) != 0) break;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const unsigned char c = uc(p[i]);
        if (c == '"' && i > 0) {
            b.quotes |= std::uint64_t(1) << i;
            break;
        }
        if (c == '"') b.quotes |= std::uint64_t(1) << i;
        else if (c == '<' || c == '>') b.angles |= std::uint64_t(1) << i;
        else if (c == '/' || c <= '\r') b.others |= std::uint64_t(1) << i;
    }
#endif
    return b;
}

}  // namespace

// The same for a string that does not close in the block it opens in: a look at the 64
// bytes from its opening quote on (readable, as the buffer's slack after the sentinel
// is), whatever block they lie in. Out of the loop, where the block of the string's end
// is not classified yet.
const char* ScannerEngine::stringAcross(const char* q) {
    const StringBytes b = stringBytes(q);
    const std::uint64_t quotes = b.quotes & ~std::uint64_t(1);
    if (quotes == 0) return nullptr;
    const int at = __builtin_ctzll(quotes);
    const char* r = q + at;
    const std::uint64_t inside = (std::uint64_t(1) << at) - 1;
    if ((b.others & inside) != 0 || r >= stop_ || r[1] == '"') return nullptr;
    const Text text(q, static_cast<std::size_t>(at + 1));
    if (const std::uint64_t angles = b.angles & inside) {
        pieces::escapedToken(*sink_, *out_, pending(q), TokenKind::string, text, angles);
    } else {
        pieces::token(*sink_, *out_, pending(q), TokenKind::string, text);
    }
    return r + 1;
}

// The string from `q` to its closing quote `e`, which plainStringEnd found in `block` or
// the next one, with at least one byte in it that plain text escapes, expands or drops:
// the bytes its own rules would write, in the same order. The text before the first such
// byte goes out with the opening, the text after the last with the closing.
void ScannerEngine::writeEscapedString(const char* q, const char* e, const char* block, std::uint64_t marks,
                                       MarkSet set) {
    bool opened = false;
    const char* pending = q;
    std::uint64_t bits = marks & (~std::uint64_t(1) << (q - block));
    for (;;) {
        for (; bits != 0; bits &= bits - 1) {
            const char* r = block + __builtin_ctzll(bits);
            if (r == e) {
                pieces::close(*sink_, *out_, TokenKind::string,
                              Text(pending, static_cast<std::size_t>(e + 1 - pending)));
                return;
            }
            ByteClass byteClass = kStringClasses.of[uc(*r)];
            if (byteClass == ByteClass::plain) continue;
            Text before(pending, static_cast<std::size_t>(r - pending));
            if (opened) {
                pieces::text(*sink_, *out_, before);
            } else {
                pieces::open(*sink_, *out_, TokenKind::string, before);
                opened = true;
            }
            if (byteClass == ByteClass::less) pieces::lessThan(*sink_, *out_);
            else if (byteClass == ByteClass::greater) pieces::greaterThan(*sink_, *out_);
            else if (byteClass == ByteClass::tab) pieces::tab(*sink_, *out_);
            pending = r + 1;
        }
        block += kBlockBytes;
        bits = classifyAt(block, set).marks;
    }
}

// The string at `q` when plainStringEnd finds its end, and the strings right after it,
// written whole: where they end, or null when the first is not of them. Apart from the
// walk, which stays small for the usual Java.
const char* ScannerEngine::plainStrings(const char* q, const char* block, std::uint64_t marks, MarkSet set) {
    bool escapes = false;
    std::uint64_t angles = 0;
    const char* e = plainStringEnd(q, block, marks, set, angles, escapes);
    if (e == nullptr) return nullptr;
    for (;;) {
        // The same bytes as the string's opening, text and closing.
        const Text text(q, static_cast<std::size_t>(e + 1 - q));
        if (escapes) writeEscapedString(q, e, block, marks, set);
        else if (angles != 0) pieces::escapedToken(*sink_, *out_, Text(q, 0), TokenKind::string, text, angles);
        else pieces::token(*sink_, *out_, TokenKind::string, text);
        const char* p = e + 1;
        if (*p != '"') return p;  // the usual string, alone
        // Eight quotes are four empty strings; a run of them is one repeated token.
        constexpr std::uint64_t kEightQuotes = 0x2222222222222222;
        const char* run = p;
        for (std::uint64_t eight; p + 8 <= stop_ && (std::memcpy(&eight, p, 8), eight == kEightQuotes);) p += 8;
        if (p != run)
            pieces::repeat(*sink_, *out_, TokenKind::string, Text(run, 2), static_cast<std::size_t>(p - run) / 2);
        if (*p != '"' || p - block >= static_cast<std::ptrdiff_t>(kBlockBytes)) return p;
        q = p;
        escapes = false;
        angles = 0;
        if (p[1] == '"' && p + 1 < stop_) {  // an empty string
            e = p + 1;
            continue;
        }
        e = plainStringEnd(q, block, marks, set, angles, escapes);
        if (e == nullptr) return q;
    }
}

template <StartCondition C>
constexpr const ClassTable& classesOf() {
    return C == INITIAL         ? kInitialClasses
           : C == BLOCK_COMMENT ? kBlockClasses
           : C == LINE_COMMENT  ? kLineClasses
                                : kStringClasses;
}

// The rules of the four start conditions, in one walk over the set bits of each block's
// masks: the marks of the condition, and in INITIAL the first byte of every word. The
// bytes between two of them are plain: nothing is written until the next piece that
// needs a decoration or an escape, and then the run before it goes out in one copy.
//
// Converting in chunks (parallel_scan.h) rests on two facts these rules keep, and so must
// every rule added or changed here:
//   - every line feed is a match of its own in every start condition: no match runs
//     across one (a one-line comment and the look-ahead of "/*" end before it, a line
//     comment and a string take it as a piece by itself);
//   - at a line start, the offset in the whole input and the start condition are the
//     whole state: nothing a later match depends on is carried over a line feed (the
//     look-ahead cache of "/*" only saves work within one line).
// tests/scanner/line_start_test.cpp checks both for every start condition; a rule that
// breaks them fails there before the chunked conversion goes wrong.
//
// Returns where the scan stands when the condition changed, when no match starts before
// stop_ any more, or null on a failure. `p` is always just after the last match taken.
template <StartCondition C>
const char* ScannerEngine::scanIn(const char* p) {
    constexpr const ClassTable& classes = classesOf<C>();
    // Unwatched, a line feed is one more byte of the plain run, except where it ends a
    // line comment.
    const bool lineFeeds = C == LINE_COMMENT || !foldLines_;
    const MarkSet set = C == LINE_COMMENT ? MarkSet::lineComment
                        : lineFeeds       ? MarkSet::textAndLineFeeds
                                          : MarkSet::text;
    const char* block = p;
    BlockMasks m;
    if (keptBlock_ != nullptr && keptSet_ == set && p >= keptBlock_ &&
        p - keptBlock_ < static_cast<std::ptrdiff_t>(kBlockBytes)) {
        block = keptBlock_;
        m = keptMasks_;
    } else {
        m = classifyAt(block, set);
    }
    std::uint64_t carry = 0;  // the byte before the block belongs to a word
    auto interesting = [&] { return C == INITIAL ? m.marks | (m.word & ~((m.word << 1) | carry)) : m.marks; };
    // Leaves for another condition, keeping the block for it.
    auto leave = [&](const char* at) {
        keptBlock_ = block;
        keptMasks_ = m;
        keptSet_ = set;
        return at;
    };
    std::uint64_t todo = interesting() & (~std::uint64_t(0) << (p - block));
    for (;;) {
        if (todo == 0) {
            carry = m.word >> (kBlockBytes - 1);
            block += kBlockBytes;
            m = classifyAt(block, set);
            todo = interesting();
            continue;
        }
        const char* q = block + __builtin_ctzll(todo);
        ByteClass byteClass = classes.of[uc(*q)];
        if (byteClass == ByteClass::plain) {  // a control byte the rules take as plain
            todo &= todo - 1;
            continue;
        }
        if (C == BLOCK_COMMENT && byteClass == ByteClass::star && q[1] != '/' && q + 1 < stop_ &&
            static_cast<std::size_t>(q - p) < kExaminedLimit) {
            // The '*' of every line of a documentation comment: it looked at the next byte
            // and found no '/' there, well before the buffered end.
            p = q + 1;
            todo &= todo - 1;
            continue;
        }
        if (C != INITIAL && p < q && (static_cast<std::size_t>(q - p) >= kExaminedLimit || q == dataEnd_)) {
            const char* r = wordsOfStretch<classes>(p, q);
            if (r != q) return r;  // stopped before q, or failed
        }
        if (C == INITIAL && byteClass == ByteClass::letter) {
            // The usual identifier: it ends in this block, before the stop (and so away from
            // the buffered end).
            std::uint64_t after = ~m.word & (~std::uint64_t(0) << (q - block));
            const char* e = block + __builtin_ctzll(after | (std::uint64_t(1) << (kBlockBytes - 1)));
            if (after != 0 && e < stop_) {
                identifier(q, e);
                p = e;
                // Nothing in a word but its first byte is of interest: no mark is a word
                // byte, and the word goes on to e.
                todo &= todo - 1;
                continue;
            }
        }
        if (q >= stop_) {
            // Line feeds that are no marks may lie between p and q: a stop at a line start
            // among them is met exactly (the chunked conversion needs that); elsewhere the
            // plain bytes up to q are taken as well.
            if (!lineFeeds && stop_ > p && stop_[-1] == '\n') return stop_;
            return q;
        }
        switch (byteClass) {
            case ByteClass::letter:
            case ByteClass::digit: {
                const char* before = block;
                p = word(q, block, m);
                if (block != before) {  // the word ran into later blocks
                    carry = 1;
                    todo = interesting();
                }
                break;
            }
            case ByteClass::slash:
                if (q[1] == '*') {
                    p = slashStar(q);
                    if (p != nullptr && startCondition != C) return leave(p);
                } else if (C == INITIAL && q[1] == '/') {
                    flushRun(q);
                    startCondition = LINE_COMMENT;
                    pieces::open(*sink_, *out_, TokenKind::comment, Text(q, 2));
                    return leave(run_ = q + 2);
                } else if (C == LINE_COMMENT && q[1] == '/') {
                    p = q + 2;  // a further "//" is plain text of the comment
                } else {
                    p = plainLookingAhead(q);
                }
                break;
            case ByteClass::star:  // BLOCK_COMMENT only
                if (q[1] == '/') {
                    flushRun(q);
                    pieces::close(*sink_, *out_, TokenKind::comment, Text(q, 2));
                    startCondition = INITIAL;
                    return leave(run_ = q + 2);
                }
                p = plainLookingAhead(q);
                break;
            case ByteClass::quote:  // INITIAL and STRING_LITERAL
                if (C == INITIAL) {
                    if (const char* after = shortString(q, block, m.marks)) {
                        run_ = p = after;
                        break;
                    }
                }
                flushRun(q);
                if (C == INITIAL) {
                    if (const char* after = plainStrings(q, block, m.marks, set)) {
                        run_ = p = after;
                        break;
                    }
                    startCondition = STRING_LITERAL;
                    pieces::open(*sink_, *out_, TokenKind::string, Text(q, 1));
                } else {
                    startCondition = INITIAL;
                    pieces::close(*sink_, *out_, TokenKind::string, Text(q, 1));
                }
                return leave(run_ = q + 1);
            case ByteClass::newline:
                if (C == LINE_COMMENT) {
                    // The line feed closes the comment inside its decoration, without a flush.
                    flushRun(q);
                    startCondition = INITIAL;
                    pieces::close(*sink_, *out_, TokenKind::comment, Text(q, 1));
                    return leave(run_ = q + 1);
                }
                p = common(q, byteClass);
                break;
            default: p = common(q, byteClass); break;
        }
        if (p == nullptr || p >= stop_) return p;
        if (p - block >= static_cast<std::ptrdiff_t>(kBlockBytes)) {
            block = p;
            m = classifyAt(block, set);
            carry = 0;  // a match never ends inside a word
            todo = interesting();
        } else {
            todo &= ~std::uint64_t(0) << (p - block);
        }
    }
}

ScanStatus ScannerEngine::scanUntilStop(const char*& p) {
    while (p < stop_) {
        switch (startCondition) {
            case INITIAL: p = scanIn<INITIAL>(p); break;
            case BLOCK_COMMENT: p = scanIn<BLOCK_COMMENT>(p); break;
            case LINE_COMMENT: p = scanIn<LINE_COMMENT>(p); break;
            case STRING_LITERAL: p = scanIn<STRING_LITERAL>(p); break;
        }
        if (p == nullptr) return status_;
    }
    flushRun(p);
    return ScanStatus::done;
}
