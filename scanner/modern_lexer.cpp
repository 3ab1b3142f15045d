// The lexer of "-modern". It cuts its window of input into spans, collects them in a
// buffer and hands the buffer to its consumer with one call per block: before each read
// of the source (the window may move then, and a reader of typed input waits there), when
// the buffer is full, and at the end. A virtual call per block rather than per token
// keeps the consumer out of the hot loop without tying the lexer to any one consumer.
#include "scanner/modern_lexer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
// The portable build (QUILLMARK_SCALAR_SCAN) takes the byte-by-byte ways here too, so that
// the test suite runs over them.
#if defined(__SSE2__) && !defined(QUILLMARK_SCALAR_SCAN)
#define QUILLMARK_MODERN_SSE2 1
#include <emmintrin.h>
#endif

#include "scanner/comment_stops.h"
#include "scanner/java_words.h"
#include "support/text_input.h"

// The rules follow the Java compiler's own tokenizer step by step (its reader of Unicode
// escapes and its scanner), on a window of raw bytes: the current character is decoded
// where it stands, and the lexer walks on one character at a time where a rule needs to
// look, and over whole runs of bytes where nothing can happen (inside comments and
// literals, between words). Text is handed on as soon as its kind is certain; only the
// few places where the compiler looks ahead before it knows a token's start (a word that
// may be a keyword, "/", ".", the opening of a text block, an octal literal followed by
// 8 or 9) keep bytes back, and those are bounded (see kHoldLimit).
//
// Where the compiler reports an error the lexer goes on in the way that keeps the most
// of the text readable: an ill-formed Unicode escape is an ordinary backslash; a string
// or character literal without its closing quote ends at its line end; a comment or a
// text block without its end runs to the end of the input; an ill-formed number keeps
// the compiler's bounds and is a number; """ that opens no text block is plain.

namespace {

const std::uint32_t identifierRuns[] = {
#include "scanner/identifier_ranges.inc"
};
const std::uint32_t digitRuns[] = {
#include "scanner/digit_ranges.inc"
};

enum class IdentifierClass { notIdentifier = 0, identifierPart = 1, identifierStart = 2, ignorable = 3 };

constexpr int kEnd = -1;  // the current "character" once the input is used up

// Bytes the lexer may keep back while it decides where a token starts. Beyond this the
// decision is taken as if the look-ahead had failed (the word or the """ is plain, the
// octal literal and its tail are one number); only inputs padded with tens of thousands of
// ignorable characters or white space notice.
constexpr std::ptrdiff_t kHoldLimit = 64 * 1024;
// The window's first size. It grows (and only then) to hold a Unicode escape whose run of
// u's is longer than the window: the escape is one character, decided as a whole.
constexpr std::size_t kCapacity = 256 * 1024;
// Kept bytes move to the front of the window when less room than this is left after them.
constexpr std::size_t kLeastRead = 32 * 1024;
// Words longer than this are never keywords.
constexpr std::size_t kLongestWord = 12;

struct ByteTable {
    bool in[256] = {};
    bool operator[](unsigned char b) const { return in[b]; }
};

// ASCII bytes but `stops`, the backslash (a Unicode escape) and the line ends.
ByteTable runOf(const char* stops) {
    ByteTable t;
    for (int b = 0; b < 0x80; ++b) t.in[b] = true;
    t.in[static_cast<unsigned char>('\\')] = false;
    t.in[static_cast<unsigned char>('\n')] = false;
    t.in[static_cast<unsigned char>('\r')] = false;
    for (const char* s = stops; *s != '\0'; ++s) t.in[static_cast<unsigned char>(*s)] = false;
    return t;
}

ByteTable asciiClass(const char* members) {
    ByteTable t;
    for (const char* s = members; *s != '\0'; ++s) t.in[static_cast<unsigned char>(*s)] = true;
    return t;
}

#define QM_LETTERS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"
#define QM_DIGITS "0123456789"

// Outside tokens, the bytes that can neither begin a token nor end the plain text (byte
// 26, where a token would begin, ends the compiler's scan).
const ByteTable plainRun = runOf(QM_LETTERS QM_DIGITS "./\"'@\x1a");
const ByteTable wordByte = asciiClass(QM_LETTERS QM_DIGITS);
// After a run of decimal digits, a byte that certainly ends the number.
const ByteTable numberEnd = [] {
    ByteTable t;
    for (int b = 0; b < 0x80; ++b) t.in[b] = !wordByte[static_cast<unsigned char>(b)];
    t.in[static_cast<unsigned char>('.')] = false;
    t.in[static_cast<unsigned char>('\\')] = false;
    return t;
}();
// Bytes that are a character literal's whole content by themselves.
const ByteTable plainContent = runOf("'");
// After three quotes, bytes that certainly open no text block.
const ByteTable plainAfterQuotes = runOf(" \t\f");
// Bytes that are a whole character by themselves wherever they stand.
const ByteTable oneByteCharacter = [] {
    ByteTable t;
    for (int b = 0; b < 0x80; ++b) t.in[b] = b != '\\' && b != '\r';
    return t;
}();
// After a run of word bytes, a byte that certainly ends the word: any ASCII byte but the
// backslash and the control characters an identifier passes over.
const ByteTable wordEnd = [] {
    ByteTable t;
    for (int b = 0; b < 0x80; ++b) t.in[b] = true;
    for (int b = 0; b <= 8; ++b) t.in[b] = false;
    for (int b = 0x0e; b <= 0x1b; ++b) t.in[b] = false;
    t.in[0x7f] = false;
    t.in[static_cast<unsigned char>('\\')] = false;
    for (const char* s = QM_LETTERS QM_DIGITS; *s != '\0'; ++s) t.in[static_cast<unsigned char>(*s)] = false;
    return t;
}();

// Bytes the window keeps readable after its end, for block-wise scans and the consumer.
constexpr std::size_t kScanSlack = kSpanReadAhead;
static_assert(kScanSlack >= 63, "block-wise scans read up to 64 bytes from the sentinel on");

/// The first byte from `q` on that is `stop`, a backslash or a line end. The window's
/// sentinel line feed ends every search; blocks may read up to kScanSlack bytes past it.
inline const char* findStop(const char* q, char stop) {
#ifdef QUILLMARK_MODERN_SSE2
    const __m128i s = _mm_set1_epi8(stop), backslash = _mm_set1_epi8('\\');
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (;; q += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, s), _mm_cmpeq_epi8(x, backslash)),
                                   _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)));
        if (int mask = _mm_movemask_epi8(hit)) return q + __builtin_ctz(static_cast<unsigned>(mask));
    }
#else
    while (*q != stop && *q != '\\' && *q != '\n' && *q != '\r') ++q;
    return q;
#endif
}

/// The first byte from `q` on that is not `byte`, a byte that is no line end (the
/// sentinel line feed ends every run).
inline const char* skipByte(const char* q, char byte) {
#ifdef QUILLMARK_MODERN_SSE2
    const __m128i b = _mm_set1_epi8(byte);
    for (;; q += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, b))) ^ 0xffffu;
        if (mask != 0) return q + __builtin_ctz(mask);
    }
#else
    while (*q == byte) ++q;
    return q;
#endif
}

#ifdef QUILLMARK_MODERN_SSE2
// Per byte of a block: 0xff where the byte is an ASCII letter, digit, '_' or '$'.
inline __m128i wordBytes(__m128i x) {
    // A range [low, low + n) is one signed compare once low is moved to -128.
    auto in = [](__m128i v, char low, int n) {
        return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - low))),
                              _mm_set1_epi8(static_cast<char>(-128 + n)));
    };
    __m128i letter = in(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 26);
    __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('_')), _mm_cmpeq_epi8(x, _mm_set1_epi8('$')));
    return _mm_or_si128(_mm_or_si128(letter, in(x, '0', 10)), sign);
}
#endif

/// The first byte from `q` on that is not an ASCII letter, digit, '_' or '$' (the
/// sentinel is one).
inline const char* skipWordBytes(const char* q) {
#ifdef QUILLMARK_MODERN_SSE2
    for (;; q += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(wordBytes(x))) ^ 0xffffu;
        if (mask != 0) return q + __builtin_ctz(mask);
    }
#else
    while (wordByte[static_cast<unsigned char>(*q)]) ++q;
    return q;
#endif
}

// Bit s - 'a' of bits[n][f - 'a'] when a word of the lists has n letters, the first f
// and the second s: most identifiers of two letters or more then need no look-up (every
// listed word of two letters or more is lower-case letters only).
struct SecondLetters {
    std::uint32_t bits[kLongestWord + 1][26];
};
constexpr SecondLetters makeSecondLetters() {
    SecondLetters t{};
    constexpr const char* words[] = {
#define JAVA_KEYWORD(word) word,
#define JAVA_TYPE_NAME(word) word,
#define MODERN_KEYWORD(word) word,
#include "scanner/java_words.def"
    };
    for (const char* w : words) {
        std::size_t n = 0;
        while (w[n] != '\0') ++n;
        if (n >= 2 && n <= kLongestWord) t.bits[n][w[0] - 'a'] |= std::uint32_t{1} << (w[1] - 'a');
    }
    return t;
}
constexpr SecondLetters kSecondLetters = makeSecondLetters();

/// Whether the ASCII word of `n` bytes at `w` may be a listed word (else it is plain).
inline bool mayBeListed(const char* w, std::size_t n) {
    if (n == 1) return true;
    if (n > kLongestWord) return false;
    unsigned first = static_cast<unsigned char>(w[0]) - 'a', second = static_cast<unsigned char>(w[1]) - 'a';
    return first < 26 && second < 26 && (kSecondLetters.bits[n][first] >> second & 1) != 0;
}

IdentifierClass classInRuns(int c) {
    const std::uint32_t* end = identifierRuns + sizeof identifierRuns / sizeof identifierRuns[0];
    const std::uint32_t* run = std::upper_bound(identifierRuns, end, (static_cast<std::uint32_t>(c) << 2) | 3);
    return run == identifierRuns ? IdentifierClass::notIdentifier : static_cast<IdentifierClass>(run[-1] & 3);
}

// The characters of two UTF-8 bytes (Latin, Greek, Cyrillic, Hebrew, Arabic ...) looked up
// once.
struct TwoByteClasses {
    unsigned char of[0x800] = {};
    TwoByteClasses() {
        for (int c = 0x80; c < 0x800; ++c) of[c] = static_cast<unsigned char>(classInRuns(c));
    }
    IdentifierClass operator[](int c) const { return static_cast<IdentifierClass>(of[c]); }
};
const TwoByteClasses twoByteClasses;

IdentifierClass classOf(int c) {
    if (c < 0) return IdentifierClass::notIdentifier;
    if (c < 0x80) {
        if (wordByte[static_cast<unsigned char>(c)])
            return c <= '9' && c >= '0' ? IdentifierClass::identifierPart : IdentifierClass::identifierStart;
        // The compiler passes over these inside an identifier (0x1a too, where it is not the end).
        if (c <= 8 || (c >= 0x0e && c <= 0x1b) || c == 0x7f) return IdentifierClass::ignorable;
        return IdentifierClass::notIdentifier;
    }
    if (c < 0x800) return twoByteClasses[c];
    return classInRuns(c);
}

/// Character.digit(c, 16) of a non-ASCII character: the decimal digits of every script
/// (0 to 9) and the fullwidth Latin letters A to F (10 to 15); -1 for any other.
int nonAsciiDigit(int c) {
    const std::uint32_t* end = digitRuns + sizeof digitRuns / sizeof digitRuns[0];
    const std::uint32_t* run = std::upper_bound(digitRuns, end, static_cast<std::uint32_t>(c) << 8 | 0xff);
    if (run == digitRuns) return -1;
    int first = static_cast<int>(run[-1] >> 8), length = static_cast<int>(run[-1] >> 4 & 15);
    return c < first + length ? static_cast<int>(run[-1] & 15) + c - first : -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Spans collected before the consumer gets them: enough that the call per block costs
// nothing next to the block, few enough that the spans, the input they cover and what
// the HTML writer makes of it stay in the first-level cache between lexer and writer.
constexpr std::size_t kSpanBuffer = 256;

class ModernLexer {
public:
    ModernLexer(ByteSource& source, TokenConsumer& consumer, std::unique_ptr<char[]> window)
        : source_(source),
          consumer_(consumer),
          storage_(std::move(window)),
          window_(storage_.get()),
          end_(window_),
          p_(window_),
          emit_(window_),
          blockBase_(window_) {
        endWindow();
    }

    ScanStatus run() {
        decode();
        while (c_ != kEnd) {
            int c = c_;
            if (length_ == 1 && plainStretch()) continue;
            if (c < 0x80) {
                if (plainRun[static_cast<unsigned char>(c)]) {
                    skipRun(plainRun);
                    continue;
                }
                switch (c) {
                    case '/': slash(); break;
                    case '"': quote(); break;
                    case '\'': character(); break;
                    case '.': dot(); break;
                    case '@': annotation(); break;
                    case '0': zero(); break;
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9': decimal(); break;
                    case 0x1a: restIsPlain(); break;
                    default:
                        if (classOf(c) == IdentifierClass::identifierStart) {
                            word();
                            closeAt(p_);
                        } else {
                            next();  // a line end, a backslash
                        }
                        break;
                }
            } else if (classOf(c) == IdentifierClass::identifierStart) {
                word();
                closeAt(p_);
            } else if (nonAsciiDigit(c) >= 0 && nonAsciiDigit(c) < 10) {
                decimal();  // the compiler reports a digit of another script, and takes it
            } else {
                next();
            }
        }
        commit(p_);
        handOver();
        return outOfMemory_ ? ScanStatus::noMemory : failed_ ? ScanStatus::inputFailed : ScanStatus::done;
    }

private:
    // --- the window -------------------------------------------------------------------

    /// At least `n` bytes from the current position, unless the input ends first.
    bool available(std::size_t n) { return static_cast<std::size_t>(end_ - p_) >= n || refill(n); }

    bool refill(std::size_t n) {
        while (!ended_) {
            const char* keep = mark_ != nullptr ? mark_ : p_;
            commit(keep);
            handOver();
            if (static_cast<std::size_t>(window_ + capacity_ - end_) < kLeastRead) {
                std::size_t kept = static_cast<std::size_t>(end_ - keep);
                std::ptrdiff_t shift = keep - window_;
                std::memmove(window_, keep, kept);
                p_ -= shift;
                emit_ -= shift;
                blockBase_ = emit_;
                if (mark_ != nullptr) mark_ -= shift;
                end_ = window_ + kept;
                windowAt_ += static_cast<std::uint64_t>(shift);
                if (static_cast<std::size_t>(window_ + capacity_ - end_) < kLeastRead && !grow()) {
                    ended_ = outOfMemory_ = true;
                    return false;
                }
            }
            long got = source_.read(end_, static_cast<std::size_t>(window_ + capacity_ - end_));
            if (got <= 0) {
                ended_ = true;
                failed_ = got < 0;
            } else {
                end_ += got;
            }
            endWindow();
            if (static_cast<std::size_t>(end_ - p_) >= n) return true;
        }
        return false;
    }

    /// Twice the room, the bytes in it kept where they are relative to its start.
    bool grow() {
        std::size_t capacity = capacity_ * 2;
        char* bigger = new (std::nothrow) char[capacity + 1 + kScanSlack]();
        if (bigger == nullptr) return false;
        std::memcpy(bigger, window_, static_cast<std::size_t>(end_ - window_));
        auto moved = [&](const char* q) { return bigger + (q - window_); };
        p_ = moved(p_);
        emit_ = moved(emit_);
        blockBase_ = moved(blockBase_);
        if (mark_ != nullptr) mark_ = moved(mark_);
        end_ = bigger + (end_ - window_);
        storage_.reset(bigger);
        window_ = bigger;
        capacity_ = capacity;
        return true;
    }

    // The sentinel line feed after the bytes read stops every run; the bytes after it,
    // which block-wise scans and the consumer may load, are written too (the window is
    // not cleared when it is made: most inputs touch a small part of it).
    void endWindow() {
        *end_ = '\n';
        std::memset(end_ + 1, 0, kScanSlack);
    }

    // --- characters, as the compiler reads them ---------------------------------------

    /// Decodes the character at p_: c_, its length, and whether it is a raw line end.
    [[gnu::always_inline]] void decode() {
        if (p_ != end_) {
            unsigned char b = static_cast<unsigned char>(*p_);
            if (oneByteCharacter[b]) {
                c_ = b;
                length_ = 1;
                rawLineEnd_ = b == '\n';
                afterBackslash_ = afterEscape_ = false;
                return;
            }
        }
        decodeRest();
    }

    void decodeRest() {
        rawLineEnd_ = false;
        if (p_ == end_ && !available(1)) {
            c_ = kEnd;
            length_ = 0;
            return;
        }
        unsigned char b = static_cast<unsigned char>(*p_);
        if (b == '\\') {
            // A broken escape is passed over as the compiler's reader does: its bytes go
            // with the character before it, and the character after it is the current one.
            while (!decodeBackslash()) {
                if (p_ == end_ && !available(1)) {
                    c_ = kEnd;
                    length_ = 0;
                    return;
                }
                if (*p_ != '\\') {
                    decode();
                    return;
                }
            }
        } else if (b == '\r') {
            c_ = b;
            length_ = available(2) && p_[1] == '\n' ? 2 : 1;
            rawLineEnd_ = true;
            afterBackslash_ = afterEscape_ = false;
        } else if (b < 0x80) {
            c_ = b;
            length_ = 1;
            rawLineEnd_ = b == '\n';
            afterBackslash_ = afterEscape_ = false;
        } else {
            decodeUtf8(b);
        }
    }

    // A backslash begins a Unicode escape unless it is the second of a pair of raw
    // backslashes, as the compiler counts them. False when it began a broken one (u's and
    // no four hex digits), which p_ is now past, the state of the backslashes before it
    // unchanged; the caller decodes what follows.
    bool decodeBackslash() {
        if (afterBackslash_ && !afterEscape_) {
            c_ = '\\';
            length_ = 1;
            afterBackslash_ = afterEscape_ = false;
            return true;
        }
        int code = 0;
        bool valid = false;
        std::size_t n = escapeAt(0, code, valid);
        if (n == 0) {
            c_ = '\\';
            length_ = 1;
            afterEscape_ = false;
            afterBackslash_ = !afterBackslash_;
            return true;
        }
        if (!valid) {
            p_ += n;
            return false;
        }
        afterBackslash_ = code == '\\' && !afterBackslash_;
        afterEscape_ = true;
        c_ = code;
        length_ = static_cast<unsigned>(n);
        if (code >= 0xd800 && code <= 0xdbff) {
            // An escaped surrogate pair is one code point. The compiler's reader passes over
            // broken escapes between the two halves too, so their bytes join the pair; a run
            // of them longer than the hold limit is taken as no pair.
            int low = 0;
            bool lowValid = false;
            std::size_t at = n, m = 0;
            while (at <= static_cast<std::size_t>(kHoldLimit) && available(at + 1) && p_[at] == '\\') {
                m = escapeAt(at, low, lowValid);
                if (m == 0 || lowValid) break;
                at += m;
            }
            if (lowValid && low >= 0xdc00 && low <= 0xdfff) {
                c_ = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                length_ = static_cast<unsigned>(at + m);
                afterBackslash_ = false;
            }
        }
        return true;
    }

    /// The Unicode escape whose backslash is at p_ + at: 0 when no 'u' follows the
    /// backslash (it is a backslash), else the escape's length with `valid` and its code,
    /// or the length of the broken escape (the backslash, its u's, however many, and the
    /// hex digits before the first that is none). A hex digit is what Character.digit
    /// takes in radix 16 from one UTF-16 unit, so the digits of every script count.
    std::size_t escapeAt(std::size_t at, int& code, bool& valid) {
        std::size_t i = at + 1;
        while (available(i + 1) && p_[i] == 'u') ++i;
        if (i == at + 1) return 0;
        code = 0;
        valid = false;
        for (int k = 0; k < 4; ++k) {
            if (!available(i + 1)) return i - at;
            int digit = hexValue(p_[i]);
            std::size_t n = 1;
            if (digit < 0 && static_cast<unsigned char>(p_[i]) >= 0x80) digit = nonAsciiDigitAt(i, n);
            if (digit < 0) return i - at;
            code = code << 4 | digit;
            i += n;
        }
        valid = true;
        return i - at;
    }

    /// The value of the non-ASCII hex digit of the Basic Multilingual Plane at p_ + i
    /// (UTF-8, n bytes), or -1.
    int nonAsciiDigitAt(std::size_t i, std::size_t& n) {
        unsigned char b = static_cast<unsigned char>(p_[i]);
        n = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : 0;
        if (n == 0 || !available(i + n)) return -1;
        const unsigned char* s = reinterpret_cast<const unsigned char*>(p_ + i);
        for (std::size_t k = 1; k < n; ++k)
            if ((s[k] & 0xc0) != 0x80) return -1;
        int c = n == 2 ? (b & 0x1f) << 6 | (s[1] & 0x3f) : (b & 0x0f) << 12 | (s[1] & 0x3f) << 6 | (s[2] & 0x3f);
        if (c < 0x80 || (n == 3 && c < 0x800)) return -1;
        return nonAsciiDigit(c);
    }

    void decodeUtf8(unsigned char b) {
        afterBackslash_ = afterEscape_ = false;
        c_ = 0xfffd;  // what a decoder makes of a byte that starts no character
        length_ = 1;
        std::size_t n = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
        if (n == 0 || !available(n)) return;
        const unsigned char* s = reinterpret_cast<const unsigned char*>(p_);
        for (std::size_t k = 1; k < n; ++k)
            if ((s[k] & 0xc0) != 0x80) return;
        int code;
        if (n == 2) {
            code = (b & 0x1f) << 6 | (s[1] & 0x3f);
        } else if (n == 3) {
            code = (b & 0x0f) << 12 | (s[1] & 0x3f) << 6 | (s[2] & 0x3f);
            if (code < 0x800 || (code >= 0xd800 && code <= 0xdfff)) return;
        } else {
            code = (b & 0x07) << 18 | (s[1] & 0x3f) << 12 | (s[2] & 0x3f) << 6 | (s[3] & 0x3f);
            if (code < 0x10000 || code > 0x10ffff) return;
        }
        c_ = code;
        length_ = static_cast<unsigned>(n);
    }

    /// Steps over the current character; a raw line end is a span of its own.
    void next() {
        if (rawLineEnd_) {
            lineEndAt(p_, length_);
            p_ += length_;
        } else {
            p_ += length_;
        }
        decode();
    }

    /// Steps over the current character and every byte after it that `run` passes.
    void skipRun(const ByteTable& run) {
        const char* from = p_ + length_;
        const char* q = from;
        while (run[static_cast<unsigned char>(*q)]) ++q;
        moveTo(from, q);
    }
    /// Steps over the current character and the bytes after it up to `stop`, a backslash
    /// or a line end.
    void skipTo(char stop) { moveTo(p_ + length_, findStop(p_ + length_, stop)); }
    // Bytes in [from, to) are characters of one byte each and no backslash.
    void moveTo(const char* from, const char* to) {
        if (to != from) afterBackslash_ = afterEscape_ = false;
        p_ = to;
        decode();
    }

    bool atLineEnd() const { return c_ == '\n' || c_ == '\r'; }

    // The compiler's line terminator: "\r", "\n" or both, raw or escaped.
    void skipLineTerminator() {
        if (c_ == '\r') {
            bool pair = rawLineEnd_ && length_ == 2;
            next();
            if (pair) return;
        }
        if (c_ == '\n') next();
    }

    // --- output -------------------------------------------------------------------------

    // Bytes before emit_ are in spans; the open token's kind (plain when none is open)
    // and whether its next span starts it say what the bytes from emit_ on will be.

    [[gnu::always_inline]] void push(const char* from, std::size_t length, TokenKind kind, bool starts) {
        if (next_ == spans_ + kSpanBuffer) handOver();
        *next_++ = {static_cast<std::uint32_t>(from - blockBase_), static_cast<std::uint32_t>(length), kind, starts};
    }
    /// The block so far to the consumer; the next one begins at emit_.
    [[gnu::noinline]] void handOver() {
        if (next_ != spans_) {
            consumer_.take(blockBase_, windowAt_ + static_cast<std::uint64_t>(blockBase_ - window_), spans_,
                           static_cast<std::size_t>(next_ - spans_));
            next_ = spans_;
        }
        blockBase_ = emit_;
    }
    [[gnu::always_inline]] void commit(const char* to) {
        if (to > emit_) {
            push(emit_, static_cast<std::size_t>(to - emit_), kind_, starts_);
            starts_ = kind_ == TokenKind::plain;
            emit_ = to;
        }
    }
    [[gnu::always_inline]] void lineEndAt(const char* at, std::size_t length) {
        if (!lineFeeds_ && kind_ == TokenKind::plain && length == 1 && *at == '\n') return;  // plain text
        commit(at);
        push(at, length, TokenKind::lineEnd, true);
        emit_ = at + length;
    }
    [[gnu::always_inline]] void openAt(const char* at, TokenKind kind) {
        commit(at);
        kind_ = kind;
        starts_ = true;
    }
    [[gnu::always_inline]] void closeAt(const char* at) {
        commit(at);
        kind_ = TokenKind::plain;
        starts_ = true;
    }
    /// The span buffer's cursor as locals, for the loops that add a span every few bytes:
    /// the members would be reloaded after every span written, as a span might alias
    /// them for all the compiler knows.
    struct Cursor {
        TokenSpan* next;
        const char* emit;
        const char* base;
        /// [from, to) as the next span; the bytes before `to` are in spans then.
        [[gnu::always_inline]] void put(const char* from, const char* to, TokenKind kind, bool starts) {
            *next++ = {static_cast<std::uint32_t>(from - base), static_cast<std::uint32_t>(to - from), kind, starts};
            emit = to;
        }
    };
    Cursor cursor() const { return {next_, emit_, blockBase_}; }
    void store(const Cursor& cursor) {
        next_ = cursor.next;
        emit_ = cursor.emit;
    }
    /// Room in the buffer for `n` more spans.
    [[gnu::always_inline]] void room(Cursor& cursor, std::ptrdiff_t n = 2) {
        if (spans_ + kSpanBuffer - cursor.next < n) {
            store(cursor);
            handOver();
            cursor.next = next_;
            cursor.base = blockBase_;
        }
    }

    bool holdingTooMuch() const { return p_ - mark_ > kHoldLimit; }

    // --- the rules ------------------------------------------------------------------------

    /// Goes over raw bytes outside tokens as far as nothing needs a closer look: runs of
    /// plain bytes, line feeds, ASCII words and plain decimal numbers that end at a byte
    /// that cannot go on with them. False when it could not take a step.
    bool plainStretch() {
        const char* q = p_;
        // The span cursor in registers for the stretch: it adds two spans for most words,
        // and most words are identifiers.
        Cursor cursor = this->cursor();
        // [from, to) of `kind` after the plain text before it. Always inlined: as a call
        // it costs a line of empty character literals half as much again.
        auto tokenAt = [&](const char* from, const char* to, TokenKind kind) __attribute__((always_inline)) {
            room(cursor);
            if (from != cursor.emit) cursor.put(cursor.emit, from, TokenKind::plain, true);
            cursor.put(from, to, kind, true);
        };
        for (;;) {
            unsigned char b = static_cast<unsigned char>(*q);
            if (plainRun[b]) {
                // Operators, separators, blanks: rarely more than a few in a row.
                do ++q;
                while (plainRun[static_cast<unsigned char>(*q)]);
                b = static_cast<unsigned char>(*q);
            }
            if (b == '\n') {
                if (q == end_) break;
                if (lineFeeds_) tokenAt(q, q + 1, TokenKind::lineEnd);
                ++q;
                // Indentation, eight blanks at a time (the sentinel ends it, as it ends every run).
                std::uint64_t eight;
                for (std::memcpy(&eight, q, 8); eight == 0x2020202020202020u; std::memcpy(&eight, q, 8)) q += 8;
            } else if (wordByte[b] && !(b >= '0' && b <= '9')) {
                const char* r = skipWordBytes(q + 1);
                if (r == end_ || !(wordEnd[static_cast<unsigned char>(*r)] || (*r == '\\' && beginsNoEscape(r)))) break;
                std::size_t n = static_cast<std::size_t>(r - q);
                TokenKind kind = wordToken(mayBeListed(q, n) ? classifyReadableModernWord(q, n) : WordKind::plain);
                if (kind != TokenKind::identifier || identifiers_) tokenAt(q, r, kind);
                q = r;
            } else if (b >= '0' && b <= '9') {
                const char* r = q + 1;
                if (b != '0')
                    while (*r >= '0' && *r <= '9') ++r;
                if (r == end_ || !numberEnd[static_cast<unsigned char>(*r)]) break;
                tokenAt(q, r, TokenKind::number);
                q = r;
            } else if (b == '\'') {
                // The short character literals: '', 'x' and '\x' with an ASCII x that is
                // no quote, backslash or line end ('u' neither after the backslash).
                const char* r = nullptr;
                if (q + 2 <= end_ && q[1] == '\'') r = q + 2;
                else if (q + 3 <= end_ && plainContent[static_cast<unsigned char>(q[1])] && q[2] == '\'') r = q + 3;
                else if (q + 4 <= end_ && q[1] == '\\' && q[3] == '\'' && q[2] != 'u' && q[2] != '\n' && q[2] != '\r')
                    r = q + 4;
                // A broken escape right after the literal would belong to it.
                if (r == nullptr || r == end_ || (*r == '\\' && !beginsNoEscape(r))) break;
                tokenAt(q, r, TokenKind::string);
                q = r;
                // Empty literals right after it (a line of nothing but quotes), each what
                // the way round the loop would make of it, all found with one look at the
                // run of quotes: every pair of it but the last is certain, and the last
                // too unless the run ends at the window's end or at a broken escape that
                // would belong to it (one quote left over opens a literal of its own).
                if (q[0] == '\'' && q[1] == '\'') {
                    const char* run = skipByte(q, '\'');
                    std::size_t pairs = static_cast<std::size_t>(run - q) / 2;
                    if ((run - q) % 2 == 0 && (run == end_ || (*run == '\\' && !beginsNoEscape(run)))) --pairs;
                    while (pairs != 0) {
                        room(cursor, 1);
                        std::size_t n = std::min(pairs, static_cast<std::size_t>(spans_ + kSpanBuffer - cursor.next));
                        std::uint32_t at = static_cast<std::uint32_t>(q - cursor.base);
                        for (TokenSpan* const last = cursor.next + n; cursor.next != last; at += 2)
                            *cursor.next++ = {at, 2, TokenKind::string, true};
                        q += 2 * n;
                        cursor.emit = q;
                        pairs -= n;
                    }
                }
            } else if (b == '.') {
                // A dot, ".." or "..."; a digit (of any script) or escape after it needs a
                // closer look.
                const char* r = q + 1;
                if (r == end_ || (*r >= '0' && *r <= '9') || *r == '\\' || static_cast<unsigned char>(*r) >= 0x80)
                    break;
                if (*r == '.') {
                    if (r + 1 == end_ || r[1] == '\\') break;
                    r += r[1] == '.' ? 2 : 1;
                }
                q = r;
            } else if (b == '"') {
                if (q[1] == '"' && q[2] == '"') {
                    // Three quotes that open no text block are plain, as the compiler's error token.
                    if (q + 4 > end_ || !plainAfterQuotes[static_cast<unsigned char>(q[3])]) break;
                    q += 3;
                    continue;
                }
                // A string without a backslash that ends on its line, or "" that is no
                // text block's opening: one token, as for the short character literals.
                // (The window's end after a quote may hide a third quote or an escape.)
                const char* r = q[1] == '"' ? q + 1 : findStop(q + 1, '"');
                if (*r != '"' || r + 1 == end_ || (r[1] == '\\' && !beginsNoEscape(r + 1))) break;
                tokenAt(q, r + 1, TokenKind::string);
                q = r + 1;
            } else if (b == '/') {
                if (q + 1 == end_ || q[1] == '/' || q[1] == '\\') break;
                if (q[1] == '*') {
                    // A block comment that ends on its line, with no backslash, all in view:
                    // one token. Otherwise the character-wise way takes it from its start.
                    const char* r = blockCommentEndInView(q + 2);
                    if (r == nullptr || r == end_ || (*r == '\\' && !beginsNoEscape(r))) break;
                    tokenAt(q, r, TokenKind::comment);
                    q = r;
                    continue;
                }
                ++q;
            } else if (b == '\\' && q != p_) {
                // After a plain byte, a run of backslashes that begins no Unicode escape
                // is plain; where one may begin, the character-wise way counts them.
                const char* r = q;
                while (*r == '\\') ++r;
                if (r == end_ || !beginsNoEscape(r - 1)) break;
                q = r;
            } else {
                break;
            }
        }
        store(cursor);
        if (q == p_) return false;
        p_ = q;
        afterBackslash_ = afterEscape_ = false;
        decode();
        return true;
    }

    /// Just past the "*/" that ends a block comment whose text goes on at `q`, when no
    /// backslash, line end or end of the window comes first; else null.
    const char* blockCommentEndInView(const char* q) const {
        for (;;) {
            q = findStop(q, '*');
            if (*q != '*' || q + 1 == end_ || q[1] == '\\') return nullptr;
            if (q[1] == '/') return q + 2;
            ++q;
        }
    }

    /// The backslash at `b` is certainly a backslash, whatever comes before it: no 'u'
    /// follows (after u's it begins an escape, or a broken one that is passed over).
    bool beginsNoEscape(const char* b) const { return b + 1 != end_ && b[1] != 'u'; }

    /// The word from p_ on, whose first character starts an identifier, as the token it
    /// is, left open for the caller to close: a keyword or primitive type, or else of
    /// kind `as` from mark_ on (the word itself, or something kept back before it). With
    /// `goesOn`, a word of kind `as` adds to the token open at mark_, and one of another
    /// kind ends that token at mark_ first.
    void word(TokenKind as = TokenKind::identifier, bool goesOn = false) {
        if (mark_ == nullptr) mark_ = p_;
        const std::ptrdiff_t wordAt = p_ - mark_;  // mark_ moves with the window
        char name[kLongestWord];
        std::size_t size = 0;
        bool plain = false;
        if (length_ == 1) {
            // The common case: ASCII letters and digits up to an ASCII byte that ends the word.
            const char* q = p_;
            while (wordByte[static_cast<unsigned char>(*q)]) ++q;
            std::size_t n = static_cast<std::size_t>(q - p_);
            if (q != end_ && wordEnd[static_cast<unsigned char>(*q)]) {
                wordIs(n <= kLongestWord ? classifyReadableModernWord(p_, n) : WordKind::plain, wordAt, as, goesOn);
                p_ = q;
                afterBackslash_ = afterEscape_ = false;
                decode();
                return;
            }
            if (n > kLongestWord) {
                plain = true;
            } else {
                std::memcpy(name, p_, n);
                size = n;
            }
            p_ = q;
            afterBackslash_ = afterEscape_ = false;
            if (plain) wordIs(WordKind::plain, wordAt, as, goesOn);
            decode();
        }
        for (;;) {
            IdentifierClass k = classOf(c_);
            if (k == IdentifierClass::notIdentifier) break;
            if (k != IdentifierClass::ignorable && !plain) {
                if (c_ >= 0x80 || size == kLongestWord) {
                    plain = true;
                    wordIs(WordKind::plain, wordAt, as, goesOn);
                } else {
                    name[size++] = static_cast<char>(c_);
                }
            }
            next();
            if (!plain && holdingTooMuch()) {
                plain = true;
                wordIs(WordKind::plain, wordAt, as, goesOn);
            }
        }
        if (!plain) wordIs(classifyModernWord(name, size), wordAt, as, goesOn);
    }

    // The word at mark_ + wordAt is of `kind` (plain: certainly no keyword, whether it is
    // too long, not ASCII, or the lexer may keep no more back). Its bytes need not wait
    // any longer.
    void wordIs(WordKind kind, std::ptrdiff_t wordAt, TokenKind as, bool goesOn) {
        if (kind == WordKind::plain) {
            if (!goesOn && (as != TokenKind::identifier || identifiers_)) openAt(mark_, as);
        } else {
            if (goesOn) closeAt(mark_);
            openAt(mark_ + wordAt, kind == WordKind::keyword ? TokenKind::keyword : TokenKind::type);
        }
        mark_ = nullptr;
    }

    static TokenKind wordToken(WordKind kind) {
        return kind == WordKind::keyword ? TokenKind::keyword
               : kind == WordKind::type  ? TokenKind::type
                                         : TokenKind::identifier;
    }

    // "@" directly followed by a name that is no keyword, and ".name" directly after it as
    // long as the name is no keyword either: one annotation token. Otherwise the "@" is
    // plain ("@interface").
    void annotation() {
        mark_ = p_;
        next();
        if (classOf(c_) != IdentifierClass::identifierStart) {
            mark_ = nullptr;
            return;
        }
        word(TokenKind::annotation);
        while (kind_ == TokenKind::annotation && c_ == '.') {
            // The '.' is kept back until the character after it says whether a name goes
            // on; if none does, the lexer goes back to it ("@A.5", "@A..").
            mark_ = p_;
            const int c = c_;
            const unsigned length = length_;
            const bool afterBackslash = afterBackslash_, afterEscape = afterEscape_;
            next();
            if (classOf(c_) != IdentifierClass::identifierStart) {
                p_ = mark_;
                mark_ = nullptr;
                c_ = c;
                length_ = length;
                rawLineEnd_ = false;
                afterBackslash_ = afterBackslash;
                afterEscape_ = afterEscape;
                break;
            }
            word(TokenKind::annotation, true);
        }
        closeAt(p_);
    }

    void slash() {
        mark_ = p_;
        next();
        if (c_ == '/') {
            openAt(mark_, TokenKind::comment);
            mark_ = nullptr;
            next();
            while (c_ != kEnd && !atLineEnd()) skipTo('\n');
            closeAt(p_);
        } else if (c_ == '*') {
            openAt(mark_, TokenKind::comment);
            mark_ = nullptr;
            next();
            blockCommentBody();
            closeAt(p_);
        }
        mark_ = nullptr;
    }

    void blockCommentBody() {
        for (;;) {
            if (c_ == kEnd) return;
            if (c_ == '*') {
                next();
                if (c_ == '/') {
                    next();
                    return;
                }
                continue;
            }
            // The walk reads the byte before where it starts: a line feed at the window's
            // start is taken on its own.
            if (rawLineEnd_ && (c_ == '\r' || p_ == window_)) {
                next();
                continue;
            }
            // Raw bytes and line feeds up to what needs a look; a star right before that
            // goes with it (it may begin the comment's end, raw or escaped, or one that
            // the next read of the source completes). The walk starts at a raw line feed
            // (the first line of "/**"), else after the current character. The byte before
            // `from` is no star then, or `from` holds no slash.
            const char* from = rawLineEnd_ ? p_ : p_ + length_;
            const char* stop = commentLines(from);
            bool afterStar = stop != from && stop[-1] == '*';
            moveTo(from, afterStar ? stop - 1 : stop);
        }
    }

    /// The spans of the comment's text from `from` on and of its line feeds, up to the
    /// first byte after them that needs a look: a backslash, a carriage return, the slash
    /// of "*/" or the window's end. The stops of 64 bytes are found at once, and the
    /// line feeds before the first other stop of a block (a line of a comment holds about
    /// one, its end) are taken without a look at any byte. Not inlined: the loop has the
    /// registers to itself.
    [[gnu::noinline]] const char* commentLines(const char* from) {
        const char* block = from;
        bool starts = starts_;
        // The lines are walked in offsets from the block of spans, the cursor in
        // registers: two spans a line, and little else.
        Cursor cursor = this->cursor();
        std::uint32_t emit = static_cast<std::uint32_t>(cursor.emit - cursor.base);
        // Each line feed of a block adds two spans at most, so the room is asked for once
        // a block rather than once a line.
        constexpr std::ptrdiff_t kBlockSpans = 2 * 64;
        static_assert(kSpanBuffer >= 2 * kBlockSpans, "a block's spans fill half the buffer at most");
        const CommentStopFinder findStops = commentStops_;
        for (;; block += 64) {
            if (spans_ + kSpanBuffer - cursor.next < kBlockSpans) {
                cursor.emit = cursor.base + emit;
                room(cursor, kBlockSpans);
                emit = static_cast<std::uint32_t>(cursor.emit - cursor.base);
            }
            CommentStops stops = findStops(block);
            // The sentinel line feed is no line of the comment but the window's end,
            // where the walk goes on character-wise.
            const std::size_t left = static_cast<std::size_t>(end_ - block);
            if (left < 64) {
                const std::uint64_t before = ~(~std::uint64_t{0} << left);
                stops.lineFeeds &= before;
                stops.others = (stops.others & before) | std::uint64_t{1} << left;
            }
            std::uint64_t lineFeeds = stops.lineFeeds;
            if (stops.others != 0) lineFeeds &= (stops.others & (0 - stops.others)) - 1;
            const std::uint32_t at = static_cast<std::uint32_t>(block - cursor.base);
            auto nextLineFeed = [&]() __attribute__((always_inline)) {
                const std::uint32_t q = at + static_cast<std::uint32_t>(__builtin_ctzll(lineFeeds));
                lineFeeds &= lineFeeds - 1;
                return q;
            };
            // The comment's text before the line feed at q, then the line end (lineEndAt,
            // the open token being a comment).
            auto takeLine = [&](std::uint32_t q, bool startsText) __attribute__((always_inline)) {
                if (q != emit) *cursor.next++ = {emit, q - emit, TokenKind::comment, startsText};
                *cursor.next++ = {q, 1, TokenKind::lineEnd, true};
                emit = q + 1;
            };
            // Up to the first span of the comment's text, then the others, which go on
            // with it: the loop of most lines has no flag to carry.
            while (starts && lineFeeds != 0) {
                const std::uint32_t q = nextLineFeed();
                starts = q == emit;
                takeLine(q, true);
            }
            while (lineFeeds != 0) takeLine(nextLineFeed(), false);
            if (stops.others != 0) {
                cursor.emit = cursor.base + emit;
                store(cursor);
                starts_ = starts;
                return block + __builtin_ctzll(stops.others);
            }
        }
    }

    void quote() {
        mark_ = p_;
        next();
        if (c_ != '"') {
            openAt(mark_, TokenKind::string);
            mark_ = nullptr;
            literalBody('"');
            closeAt(p_);
            return;
        }
        next();
        if (c_ != '"') {  // ""
            openAt(mark_, TokenKind::string);
            mark_ = nullptr;
            closeAt(p_);
            return;
        }
        next();
        while ((c_ == ' ' || c_ == '\t' || c_ == '\f') && !holdingTooMuch()) next();
        if (atLineEnd()) {
            openAt(mark_, TokenKind::string);
            mark_ = nullptr;
            skipLineTerminator();
            textBlockBody();
            closeAt(p_);
        }
        // Otherwise the compiler reports an ill-formed opening and goes on after it.
        mark_ = nullptr;
    }

    void character() {
        openAt(p_, TokenKind::string);
        next();
        // An escaped line end is the content (the compiler reports it and reads on to the
        // quote); a raw one ends the literal, so no literal spans a line of the page.
        if (atLineEnd() && !rawLineEnd_) next();
        literalBody('\'');
        closeAt(p_);
    }

    // Where a token would begin, byte 26 (raw or escaped) is the end of the input to the
    // compiler: what follows is plain text, its line ends as they stand.
    void restIsPlain() {
        while (c_ != kEnd) {
            if (rawLineEnd_) {
                next();
                continue;
            }
            const char* q = p_ + length_;
            while (*q != '\n' && *q != '\r') ++q;  // the sentinel ends the window
            p_ = q;
            afterBackslash_ = afterEscape_ = false;
            decode();
        }
    }

    // A string or character literal after its opening quote, up to its closing quote or
    // its line end. Which escape sequence a backslash begins only matters where the next
    // character is a quote or a line end.
    void literalBody(char quote) {
        for (;;) {
            if (c_ == quote) {
                next();
                return;
            }
            if (c_ == kEnd || atLineEnd()) return;
            if (c_ == '\\') {
                if (length_ == 1 && afterBackslash_ && !afterEscape_ && p_[1] == '\\') {
                    // Pairs of raw backslashes: the second of each begins no Unicode escape.
                    const char* q = p_ + 2;
                    while (q[0] == '\\' && q[1] == '\\') q += 2;
                    moveTo(p_, q);
                    continue;
                }
                next();
                if (c_ != kEnd && !atLineEnd()) next();
                continue;
            }
            skipTo(quote);
        }
    }

    void textBlockBody() {
        for (;;) {
            if (c_ == kEnd) return;
            if (c_ == '"') {
                next();
                if (c_ != '"') continue;
                next();
                if (c_ != '"') continue;
                next();
                return;
            }
            if (atLineEnd()) {
                skipLineTerminator();
            } else if (c_ == '\\') {
                next();
                if (atLineEnd()) skipLineTerminator();
                else if (c_ != kEnd) next();
            } else {
                skipTo('"');
            }
        }
    }

    // --- numbers, the compiler's way: each step takes what it can and leaves the rest ---

    // The compiler takes the digits of every script into numbers (and reports them).
    int digit(int radix) const {
        int value = c_ >= '0' && c_ <= '9'                ? c_ - '0'
                    : radix == 16 && c_ >= 0 && c_ < 0x80 ? hexValue(static_cast<char>(c_))
                    : c_ >= 0x80                          ? nonAsciiDigit(c_)
                                                          : -1;
        return value < radix ? value : -1;
    }
    bool is(char a, char b) const { return c_ == a || c_ == b; }
    void skipUnderscores() {
        while (c_ == '_') next();
    }
    void digits(int radix) {
        do next();
        while (digit(radix) >= 0 || c_ == '_');
    }
    void signedExponent() {
        next();
        skipUnderscores();
        if (is('+', '-')) next();
        skipUnderscores();
        if (digit(10) >= 0) digits(10);
    }
    void fractionAndSuffix() {
        skipUnderscores();
        if (digit(10) >= 0) digits(10);
        if (is('e', 'E')) signedExponent();
        if (is('f', 'F') || is('d', 'D')) next();
    }
    void hexExponentAndSuffix() {
        if (is('p', 'P')) signedExponent();
        if (is('f', 'F') || is('d', 'D')) next();
    }
    void number(int radix) {
        bool seenDigit = digit(radix == 2 ? 10 : radix) >= 0;
        if (seenDigit) digits(radix);
        if (radix == 16 && c_ == '.') {
            next();
            skipUnderscores();
            if (digit(16) >= 0) {
                seenDigit = true;
                digits(16);
            }
            if (seenDigit) hexExponentAndSuffix();
        } else if (radix == 16 && seenDigit && is('p', 'P')) {
            hexExponentAndSuffix();
        } else if (radix == 10 && c_ == '.') {
            next();
            fractionAndSuffix();
        } else if (radix == 10 && (is('e', 'E') || is('f', 'F') || is('d', 'D'))) {
            fractionAndSuffix();
        } else if (is('l', 'L')) {
            next();
        }
    }

    void decimal() {
        openAt(p_, TokenKind::number);
        number(10);
        closeAt(p_);
    }

    void zero() {
        openAt(p_, TokenKind::number);
        next();
        if (is('x', 'X')) {
            next();
            skipUnderscores();
            number(16);
        } else if (is('b', 'B')) {
            next();
            skipUnderscores();
            number(2);
        } else {
            octal();
        }
        closeAt(p_);
    }

    // After a leading 0 the compiler reads decimal digits and underscores; unless a
    // fraction or exponent follows, it goes back and takes only the octal digits, and
    // what follows them is the next number. The tail from the first 8 or 9 is held back
    // until that is known.
    [[gnu::noinline]] void octal() {
        bool split = false;
        for (;;) {
            if (length_ == 1) {
                // Raw ASCII digits and underscores in one run, the tail from the first 8 or
                // 9 kept back as long as the lexer may keep it.
                const char* q = p_;
                for (;; ++q) {
                    if (*q == '8' || *q == '9') {
                        if (!split) {
                            split = true;
                            mark_ = q;
                        }
                    } else if (*q != '_' && !(*q >= '0' && *q <= '7')) {
                        break;
                    }
                    if (mark_ != nullptr && q - mark_ > kHoldLimit) mark_ = nullptr;
                }
                if (q != p_) {
                    moveTo(p_, q);
                    continue;
                }
            }
            int value = digit(10);
            if (value >= 8) {
                if (!split) {
                    split = true;
                    mark_ = p_;
                }
            } else if (c_ != '_' && value < 0) {
                break;
            }
            next();
            if (mark_ != nullptr && holdingTooMuch()) mark_ = nullptr;
        }
        if (c_ == '.' || is('e', 'E') || is('f', 'F') || is('d', 'D')) {
            mark_ = nullptr;
            if (c_ == '.') next();
            fractionAndSuffix();
            return;
        }
        if (mark_ != nullptr) {
            closeAt(mark_);
            openAt(mark_, TokenKind::number);
            mark_ = nullptr;
        }
        if (is('l', 'L')) next();
    }

    void dot() {
        mark_ = p_;
        next();
        if (c_ == '.') {  // ".." and "..." are plain
            next();
            if (c_ == '.') next();
        } else if (digit(10) >= 0) {
            openAt(mark_, TokenKind::number);
            mark_ = nullptr;
            fractionAndSuffix();
            closeAt(p_);
        }
        mark_ = nullptr;
    }

    ByteSource& source_;
    TokenConsumer& consumer_;
    const bool identifiers_ = consumer_.wantsIdentifiers();  // else they are plain text
    const bool lineFeeds_ = consumer_.wantsLineFeeds();      // outside tokens; else plain text
    const CommentStopFinder commentStops_ = chosenCommentStopFinder();
    std::unique_ptr<char[]> storage_;  // the window
    char* window_;                     // capacity_ bytes, one for the byte that stops runs, kScanSlack
    std::size_t capacity_ = kCapacity;
    char* end_;                   // one past the bytes read
    const char* p_;               // the current character
    const char* emit_;            // the first byte in no span yet
    const char* blockBase_;       // where the spans of the buffer begin
    std::uint64_t windowAt_ = 0;  // the input offset of window_[0]
    const char* mark_ = nullptr;  // bytes from here on are kept back, undecided
    int c_ = kEnd;
    unsigned length_ = 0;
    bool rawLineEnd_ = false;
    // The compiler's view of the characters before the current one, for the next backslash.
    bool afterBackslash_ = false;
    bool afterEscape_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool outOfMemory_ = false;           // the window could not grow
    TokenKind kind_ = TokenKind::plain;  // of the bytes from emit_ on
    bool starts_ = true;                 // their span starts a token
    TokenSpan spans_[kSpanBuffer];
    TokenSpan* next_ = spans_;  // the first free one
};

}  // namespace

ScanStatus scanModern(ByteSource& source, TokenConsumer& consumer) {
    std::unique_ptr<char[]> window(new (std::nothrow) char[kCapacity + 1 + kScanSlack]);
    if (!window) return ScanStatus::noMemory;
    std::unique_ptr<ModernLexer> lexer(new (std::nothrow) ModernLexer(source, consumer, std::move(window)));
    if (!lexer) return ScanStatus::noMemory;
    return lexer->run();
}
