#include "scanner/modern_lexer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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

enum IdentifierClass { notIdentifier = 0, identifierPart = 1, identifierStart = 2, ignorable = 3 };

constexpr int kEnd = -1;  // the current "character" once the input is used up

// Bytes the lexer may keep back while it decides where a token starts. Beyond this the
// decision is taken as if the look-ahead had failed (the word or the """ is plain, the
// octal literal and its tail are one number); only inputs padded with tens of thousands of
// ignorable characters or white space notice.
constexpr std::ptrdiff_t kHoldLimit = 64 * 1024;
// A Unicode escape may repeat its 'u'; more than this many is taken as a plain backslash.
constexpr std::size_t kMostEscapeUs = 4096;
constexpr std::size_t kCapacity = 256 * 1024;
// Kept bytes move to the front of the window when less room than this is left after them.
constexpr std::size_t kLeastRead = 32 * 1024;
// Words longer than this are never keywords.
constexpr std::size_t kLongestWord = 12;

struct ByteTable {
    bool in[256] = {};
    bool operator[](unsigned char b) const { return in[b]; }
};

// The bytes a run may pass over without looking (nothing of them can end or start a
// token, nor begin a Unicode escape or a line end).
ByteTable runOf(const char* stops, bool asciiOnly) {
    ByteTable t;
    for (int b = 0; b < 256; ++b) t.in[b] = !(asciiOnly && b >= 0x80);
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

// Outside tokens: everything but what may begin a word, number, comment or literal.
const ByteTable plainRun = runOf(QM_LETTERS QM_DIGITS "./\"'", true);
const ByteTable lineCommentRun = runOf("", false);
const ByteTable blockCommentRun = runOf("*", false);
const ByteTable stringRun = runOf("\"", false);
const ByteTable charRun = runOf("'", false);
const ByteTable textBlockRun = runOf("\"", false);
const ByteTable wordByte = asciiClass(QM_LETTERS QM_DIGITS);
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

IdentifierClass classOf(int c) {
    if (c < 0) return notIdentifier;
    if (c < 0x80) {
        if (wordByte[static_cast<unsigned char>(c)]) return c <= '9' && c >= '0' ? identifierPart : identifierStart;
        // The compiler passes over these inside an identifier (0x1a too, where it is not the end).
        if (c <= 8 || (c >= 0x0e && c <= 0x1b) || c == 0x7f) return ignorable;
        return notIdentifier;
    }
    const std::uint32_t* end = identifierRuns + sizeof identifierRuns / sizeof identifierRuns[0];
    const std::uint32_t* run = std::upper_bound(identifierRuns, end, (static_cast<std::uint32_t>(c) << 2) | 3);
    return run == identifierRuns ? notIdentifier : static_cast<IdentifierClass>(run[-1] & 3);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class ModernLexer {
public:
    ModernLexer(ByteSource& source, TokenSink& sink, char* window)
        : source_(source), sink_(sink), window_(window), end_(window), p_(window), emit_(window) {
        *end_ = '\n';
    }

    ScanStatus run() {
        decode();
        while (c_ != kEnd) {
            int c = c_;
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
                    case '0': zero(); break;
                    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                        decimal();
                        break;
                    default:
                        if (classOf(c) == identifierStart) word();
                        else next();  // a line end, a backslash
                        break;
                }
            } else if (classOf(c) == identifierStart) {
                word();
            } else {
                next();
            }
        }
        commit(p_);
        return failed_ ? ScanStatus::inputFailed : ScanStatus::done;
    }

private:
    // --- the window -------------------------------------------------------------------

    /// At least `n` bytes from the current position, unless the input ends first.
    bool available(std::size_t n) {
        return static_cast<std::size_t>(end_ - p_) >= n || refill(n);
    }

    bool refill(std::size_t n) {
        while (!ended_) {
            const char* keep = mark_ != nullptr ? mark_ : p_;
            commit(keep);
            if (static_cast<std::size_t>(window_ + kCapacity - end_) < kLeastRead) {
                std::size_t kept = static_cast<std::size_t>(end_ - keep);
                std::ptrdiff_t shift = keep - window_;
                std::memmove(window_, keep, kept);
                p_ -= shift;
                emit_ -= shift;
                if (mark_ != nullptr) mark_ -= shift;
                end_ = window_ + kept;
            }
            long got = source_.read(end_, static_cast<std::size_t>(window_ + kCapacity - end_));
            if (got <= 0) {
                ended_ = true;
                failed_ = got < 0;
            } else {
                end_ += got;
            }
            *end_ = '\n';  // stops every run
            if (static_cast<std::size_t>(end_ - p_) >= n) return true;
        }
        return false;
    }

    // --- characters, as the compiler reads them ---------------------------------------

    /// Decodes the character at p_: c_, its length, and whether it is a raw line end.
    void decode() {
        rawLineEnd_ = false;
        if (p_ == end_ && !available(1)) {
            c_ = kEnd;
            length_ = 0;
            return;
        }
        unsigned char b = static_cast<unsigned char>(*p_);
        if (b < 0x80) {
            if (b == '\\') {
                decodeBackslash();
                return;
            }
            c_ = b;
            length_ = 1;
            afterBackslash_ = afterEscape_ = false;
            if (b == '\n') {
                rawLineEnd_ = true;
            } else if (b == '\r') {
                rawLineEnd_ = true;
                if (available(2) && p_[1] == '\n') length_ = 2;
            }
            return;
        }
        decodeUtf8(b);
    }

    // A backslash begins a Unicode escape unless it is the second of a pair of raw
    // backslashes, as the compiler counts them.
    void decodeBackslash() {
        if (afterBackslash_ && !afterEscape_) {
            c_ = '\\';
            length_ = 1;
            afterBackslash_ = afterEscape_ = false;
            return;
        }
        int code = 0;
        std::size_t n = escapeAt(0, code);
        if (n == 0) {
            c_ = '\\';
            length_ = 1;
            afterEscape_ = false;
            afterBackslash_ = !afterBackslash_;
            return;
        }
        afterBackslash_ = code == '\\' && !afterBackslash_;
        afterEscape_ = true;
        c_ = code;
        length_ = static_cast<unsigned>(n);
        if (code >= 0xd800 && code <= 0xdbff) {
            // An escaped surrogate pair is one code point.
            int low = 0;
            std::size_t m = available(n + 1) && p_[n] == '\\' ? escapeAt(n, low) : 0;
            if (m != 0 && low >= 0xdc00 && low <= 0xdfff) {
                c_ = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                length_ = static_cast<unsigned>(n + m);
                afterBackslash_ = false;
            }
        }
    }

    /// The length of the well-formed Unicode escape whose backslash is at p_ + at, or 0.
    std::size_t escapeAt(std::size_t at, int& code) {
        std::size_t i = at + 1;
        while (available(i + 1) && p_[i] == 'u') {
            if (i - at > kMostEscapeUs) return 0;
            ++i;
        }
        if (i == at + 1 || !available(i + 4)) return 0;
        code = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            int digit = hexValue(p_[k]);
            if (digit < 0) return 0;
            code = code << 4 | digit;
        }
        return i + 4 - at;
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

    /// Steps over the current character; a raw line end goes to the sink as it stands.
    void next() {
        if (rawLineEnd_) {
            commit(p_);
            sink_.lineEnd(Text(p_, length_));
            p_ += length_;
            emit_ = p_;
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
        if (q != from) afterBackslash_ = afterEscape_ = false;
        p_ = q;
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

    void commit(const char* to) {
        if (to > emit_) {
            sink_.text(Text(emit_, static_cast<std::size_t>(to - emit_)));
            emit_ = to;
        }
    }
    void openAt(const char* at, TokenKind kind) {
        commit(at);
        sink_.open(kind);
    }
    void closeAt(const char* at) {
        commit(at);
        sink_.close();
    }
    bool holdingTooMuch() const { return p_ - mark_ > kHoldLimit; }

    // --- the rules ------------------------------------------------------------------------

    void word() {
        mark_ = p_;
        char name[kLongestWord];
        std::size_t size = 0;
        bool plain = false;
        if (length_ == 1) {
            // The common case: ASCII letters and digits up to an ASCII byte that ends the word.
            const char* q = p_;
            while (wordByte[static_cast<unsigned char>(*q)]) ++q;
            std::size_t n = static_cast<std::size_t>(q - p_);
            if (q != end_ && wordEnd[static_cast<unsigned char>(*q)]) {
                WordKind kind = n <= kLongestWord ? classifyModernWord(p_, n) : WordKind::plain;
                if (kind != WordKind::plain) {
                    openAt(p_, kind == WordKind::type ? TokenKind::type : TokenKind::keyword);
                    closeAt(q);
                }
                mark_ = nullptr;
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
            if (plain) mark_ = nullptr;
            decode();
        }
        for (;;) {
            IdentifierClass k = classOf(c_);
            if (k == notIdentifier) break;
            if (k != ignorable && !plain) {
                if (c_ >= 0x80 || size == kLongestWord) {
                    plain = true;
                    mark_ = nullptr;
                } else {
                    name[size++] = static_cast<char>(c_);
                }
            }
            next();
            if (!plain && holdingTooMuch()) {
                plain = true;
                mark_ = nullptr;
            }
        }
        if (!plain) {
            WordKind kind = classifyModernWord(name, size);
            if (kind != WordKind::plain) {
                openAt(mark_, kind == WordKind::type ? TokenKind::type : TokenKind::keyword);
                closeAt(p_);
            }
        }
        mark_ = nullptr;
    }

    void slash() {
        mark_ = p_;
        next();
        if (c_ == '/') {
            openAt(mark_, TokenKind::comment);
            mark_ = nullptr;
            next();
            while (c_ != kEnd && !atLineEnd()) skipRun(lineCommentRun);
            closeAt(p_);
        } else if (c_ == '*') {
            openAt(mark_, TokenKind::comment);
            mark_ = nullptr;
            next();
            for (;;) {
                if (c_ == kEnd) break;
                if (c_ == '*') {
                    next();
                    if (c_ == '/') {
                        next();
                        break;
                    }
                } else if (rawLineEnd_) {
                    next();
                } else {
                    skipRun(blockCommentRun);
                }
            }
            closeAt(p_);
        }
        mark_ = nullptr;
    }

    void quote() {
        mark_ = p_;
        next();
        if (c_ != '"') {
            openAt(mark_, TokenKind::string);
            mark_ = nullptr;
            literalBody('"', stringRun);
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
        literalBody('\'', charRun);
        closeAt(p_);
    }

    // A string or character literal after its opening quote, up to its closing quote or
    // its line end. Which escape sequence a backslash begins only matters where the next
    // character is a quote or a line end.
    void literalBody(int quote, const ByteTable& run) {
        for (;;) {
            if (c_ == quote) {
                next();
                return;
            }
            if (c_ == kEnd || atLineEnd()) return;
            if (c_ == '\\') {
                next();
                if (c_ != kEnd && !atLineEnd()) next();
                continue;
            }
            skipRun(run);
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
                skipRun(textBlockRun);
            }
        }
    }

    // --- numbers, the compiler's way: each step takes what it can and leaves the rest ---

    int digit(int radix) const {
        int value = c_ >= '0' && c_ <= '9' ? c_ - '0'
                    : radix == 16 && c_ >= 0 && c_ < 0x80 ? hexValue(static_cast<char>(c_))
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
    void octal() {
        bool split = false;
        for (;;) {
            if (c_ == '8' || c_ == '9') {
                if (!split) {
                    split = true;
                    mark_ = p_;
                }
            } else if (c_ != '_' && !(c_ >= '0' && c_ <= '7')) {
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
    TokenSink& sink_;
    char* window_;             // kCapacity bytes and one for the byte that stops runs
    char* end_;                // one past the bytes read
    const char* p_;            // the current character
    const char* emit_;         // the first byte not yet handed to the sink
    const char* mark_ = nullptr;  // bytes from here on are kept back, undecided
    int c_ = kEnd;
    unsigned length_ = 0;
    bool rawLineEnd_ = false;
    // The compiler's view of the characters before the current one, for the next backslash.
    bool afterBackslash_ = false;
    bool afterEscape_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

ScanStatus scanModern(ByteSource& source, TokenSink& sink) {
    std::unique_ptr<char[]> window(new (std::nothrow) char[kCapacity + 1]);
    if (!window) return ScanStatus::noMemory;
    ModernLexer lexer(source, sink, window.get());
    return lexer.run();
}
