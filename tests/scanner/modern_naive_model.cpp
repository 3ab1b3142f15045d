/*
 * Input bytes pass through three stages here. They are decoded into characters that remember their
 * byte ranges, the characters are grouped into token spans held as character indexes, and the
 * spans are turned back into byte ranges for the recorder. The tokenizer moves one cursor over the
 * character array and records spans only for tokens that get a kind; whatever lies between spans
 * comes out as plain text. Annotations are formed in a separate pass over the finished spans,
 * because they join neighbouring identifiers. The byte ranges follow each other without gaps, so
 * the recorder receives all of the input in order.
 */
#include "modern_naive_model.h"

#include <cstdint>
#include <vector>

#include "scanner/java_words.h"
#include "scanner/modern_lexer.h"

namespace modern_naive {
namespace {

// Each entry holds the first code point of a run above its two low bits, which hold the class. A
// run reaches up to the start of the next, so the entries must ascend.
const std::uint32_t identifierRuns[] = {
#include "scanner/identifier_ranges.inc"
};
// Each entry packs the first code point from bit 8 up, the run length in bits 4 to 7 and the value
// of the first digit in bits 0 to 3.
const std::uint32_t digitRuns[] = {
#include "scanner/digit_ranges.inc"
};

// No decoded character has this code, because ill-formed bytes become U+FFFD, so it cannot be
// mistaken for input.
constexpr int kEnd = -1;

struct Char {
    int code;
    std::size_t begin, end;  // its bytes
    bool escape;             // written as a Unicode escape
};

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Character.digit(code, 16) of a non-ASCII character, searched from the front, slowly.
int nonAsciiDigit(int code) {
    for (std::uint32_t run : digitRuns) {
        int first = static_cast<int>(run >> 8), length = static_cast<int>(run >> 4 & 15);
        // With a first value of 0 and a length of 10, the code point first + 3 gives 3.
        if (code >= first && code < first + length) return static_cast<int>(run & 15) + code - first;
    }
    return -1;
}

// The UTF-8 character at s[i]: its code point (or -1 where the bytes are no well-formed
// character) and its length.
int utf8At(const std::string& s, std::size_t i, std::size_t& n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // A failure leaves the length at 1, so a caller steps over one bad byte and tries again at the
    // next.
    n = 1;
    if (b < 0x80) return b;
    // Lead bytes c0 and c1 could only start overlong forms, and those from f5 up would exceed
    // U+10FFFF. They get length 0, as do stray continuation bytes.
    std::size_t m = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    int code = m == 2 ? b & 0x1f : m == 3 ? b & 0x0f : b & 0x07;
    // The length check comes before the loop so that a sequence cut off by the end of input is
    // never read past it.
    bool ok = m != 0 && i + m <= s.size();
    for (std::size_t k = 1; ok && k < m; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xc0) != 0x80) ok = false;
        // Six bits are added per byte: e2 82 ac goes 0x2, 0x82, 0x20ac.
        code = code << 6 | (t & 0x3f);
    }
    // Rejects overlong three-byte forms and encoded surrogates. Two-byte forms need no such check,
    // since c2 already starts at U+0080.
    if (ok && m == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ok = false;
    if (ok && m == 4 && (code < 0x10000 || code > 0x10ffff)) ok = false;
    if (!ok) return -1;
    n = m;
    return code;
}

// A hex digit of a Unicode escape: the compiler asks Character.digit about one UTF-16
// unit, so any script's decimal digits count, and nothing above U+FFFF.
int escapeDigit(const std::string& s, std::size_t i, std::size_t& n) {
    int code = utf8At(s, i, n);
    if (code < 0x80) return code < 0 ? -1 : hex(static_cast<char>(code));
    return code <= 0xffff ? nonAsciiDigit(code) : -1;
}

// The whole input as the compiler's reader sees it. A broken Unicode escape (a backslash,
// u's, and no four hex digits) is no character at all: the reader passes over it, so its
// bytes belong to whatever the character before it belongs to.
std::vector<Char> decodeAll(const std::string& s) {
    std::vector<Char> out;
    // The first flag says the previous character is a backslash not yet paired with another; the
    // second says the previous character was written as an escape.
    bool afterBackslash = false, afterEscape = false;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\\') {
            bool eligible = !afterBackslash || afterEscape;
            std::size_t j = i + 1;
            while (j < s.size() && s[j] == 'u') ++j;
            if (!eligible || j == i + 1) {
                out.push_back({'\\', i, i + 1, false});
                afterBackslash = eligible && !afterBackslash;
                afterEscape = false;
                ++i;
                continue;
            }
            int code = 0, digits = 0;
            std::size_t k = j;
            for (std::size_t n = 0; digits < 4 && k < s.size(); ++digits, k += n) {
                int d = escapeDigit(s, k, n);
                if (d < 0) break;
                code = code * 16 + d;
            }
            if (digits < 4) {
                // The index k stands on the first character that is no digit, which is then
                // decoded normally. Both flags keep their values, as if the broken escape were not
                // there.
                i = k;  // broken: passed over
                continue;
            }
            out.push_back({code, i, k, true});
            afterBackslash = code == '\\' && !afterBackslash;
            afterEscape = true;
            i = k;
            continue;
        }
        afterBackslash = afterEscape = false;
        if (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            // A raw CR LF becomes one character of two bytes; skipLineTerminator recognises it by
            // that length.
            out.push_back({'\r', i, i + 2, false});
            i += 2;
            continue;
        }
        std::size_t n = 1;
        int code = utf8At(s, i, n);
        out.push_back({code < 0 ? 0xfffd : code, i, i + n, false});  // one replaced byte when ill-formed
        i += n;
    }
    // Escaped surrogate pairs are one code point.
    std::vector<Char> joined;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const Char& c = out[k];
        if (c.escape && c.code >= 0xd800 && c.code <= 0xdbff && k + 1 < out.size() && out[k + 1].escape &&
            out[k + 1].code >= 0xdc00 && out[k + 1].code <= 0xdfff) {
            joined.push_back(
                {0x10000 + ((c.code - 0xd800) << 10) + (out[k + 1].code - 0xdc00), c.begin, out[k + 1].end, true});
            ++k;
        } else {
            joined.push_back(c);
        }
    }
    return joined;
}

// 0 none, 1 part, 2 start, 3 ignorable; searched from the front, slowly.
int nonAsciiClass(int code) {
    int cls = 0;
    for (std::uint32_t run : identifierRuns) {
        // The last run starting at or before the code decides the class; a code before the first
        // run keeps 0.
        if (static_cast<int>(run >> 2) > code) break;
        cls = static_cast<int>(run & 3);
    }
    return cls;
}

bool asciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
// The lower bound of 0 keeps kEnd out. Otherwise ident would loop forever at the end of input,
// where next no longer moves.
bool asciiIgnorable(int c) { return (c >= 0 && c <= 8) || (c >= 0x0e && c <= 0x1b) || c == 0x7f; }

// A half-open range: `to` is the index just after the last character.
struct Span {
    TokenKind kind;
    std::size_t from, to;  // character indexes
};

// Keeps a reference to the characters, so the vector must outlive it. The cursor is not reset, so
// one object serves for one run.
class Tokenizer {
public:
    explicit Tokenizer(const std::vector<Char>& chars) : ch_(chars) {}

    std::vector<Span> run() {
        while (k_ < ch_.size()) {
            std::size_t pos = k_;
            int c = get();
            if (asciiLetter(c) || (c >= 0x80 && nonAsciiClass(c) == 2)) {
                ident(pos);
            } else if (c == '0') {
                next();
                if (acceptOneOf('x', 'X')) {
                    skipIllegalUnderscores();
                    scanNumber(pos, 16);
                } else if (acceptOneOf('b', 'B')) {
                    skipIllegalUnderscores();
                    scanNumber(pos, 2);
                } else {
                    skip('_');
                    scanNumber(pos, 8);
                }
                add(TokenKind::number, pos);
            } else if (c >= '1' && c <= '9') {
                scanNumber(pos, 10);
                add(TokenKind::number, pos);
            } else if (c == '.') {
                // An ellipsis or a pair of dots is consumed without a span. In ..5 the digit
                // therefore becomes a number of its own, while .5 is one number.
                if (!accept("...")) {
                    next();
                    if (!accept('.') && digit(10) >= 0) {
                        scanFractionAndSuffix();
                        add(TokenKind::number, pos);
                    }
                }
            } else if (c == '/') {
                next();
                if (accept('/')) {
                    while (k_ < ch_.size() && !isEoln()) next();
                    add(TokenKind::comment, pos);
                } else if (accept('*')) {
                    while (k_ < ch_.size()) {
                        if (accept('*')) {
                            if (is('/')) break;
                        } else {
                            next();
                        }
                    }
                    accept('/');
                    add(TokenKind::comment, pos);
                }
            } else if (c == '\'') {
                next();
                // The compiler reports a line end as the content, and reads on to the
                // quote; a raw one ends the literal here all the same, so no literal
                // spans a line of the page.
                if (isEoln() && ch_[k_].escape) next();
                literal('\'');
                add(TokenKind::string, pos);
            } else if (c == '"') {
                // Three quotes open a text block only when nothing but blanks precedes the line
                // end. Otherwise they stay plain and scanning resumes after the blanks.
                if (accept("\"\"\"")) {
                    while (isOneOf(' ', '\t', '\f')) next();
                    if (isEoln()) {
                        skipLineTerminator();
                        while (k_ < ch_.size() && !accept("\"\"\"")) {
                            if (isEoln()) skipLineTerminator();
                            else scanLitChar(true);
                        }
                        add(TokenKind::string, pos);
                    }
                } else {
                    next();
                    literal('"');
                    add(TokenKind::string, pos);
                }
            } else if (c >= 0x80 && nonAsciiDigit(c) >= 0 && nonAsciiDigit(c) < 10) {
                scanNumber(pos, 10);
                add(TokenKind::number, pos);
            } else if (c == 0x1a) {
                break;  // the compiler's end of input, where a token would begin: the rest is plain
            } else {
                next();
            }
        }
        return spans_;
    }

private:
    int get() const { return k_ < ch_.size() ? ch_[k_].code : kEnd; }
    void next() {
        if (k_ < ch_.size()) ++k_;
    }
    bool is(int c) const { return get() == c; }
    // The default of -2 matches neither a character nor kEnd, so the two-argument form never
    // succeeds at the end of input.
    bool isOneOf(int a, int b, int c = -2) const { return is(a) || is(b) || is(c); }
    bool isEoln() const { return isOneOf('\n', '\r'); }
    bool accept(int c) {
        if (!is(c)) return false;
        next();
        return true;
    }
    bool acceptOneOf(int a, int b) { return accept(a) || accept(b); }
    // Takes the whole string or nothing: a partial match puts the cursor back.
    bool accept(const char* s) {
        std::size_t saved = k_;
        for (; *s != '\0'; ++s) {
            if (!accept(*s)) {
                k_ = saved;
                return false;
            }
        }
        return true;
    }
    void skip(int c) {
        while (accept(c)) {
        }
    }
    void add(TokenKind kind, std::size_t from) { spans_.push_back({kind, from, k_}); }

    void ident(std::size_t pos) {
        std::string name;
        bool ascii = true;
        for (;;) {
            int c = get();
            if (asciiLetter(c) || (c >= '0' && c <= '9')) {
                name += static_cast<char>(c);
            } else if (asciiIgnorable(c)) {
                // left out of the name
            } else if (c >= 0x80 && nonAsciiClass(c) == 3 && c <= 0xffff) {
                // left out too
            } else if (c >= 0x80 && nonAsciiClass(c) != 0) {
                // One such character rules out the word lookup, and the word becomes an
                // identifier. An ignorable above U+FFFF also lands here, unlike those dropped just
                // before.
                ascii = false;
            } else {
                break;
            }
            next();
        }
        WordKind kind = ascii ? classifyModernWord(name.data(), name.size()) : WordKind::plain;
        add(kind == WordKind::keyword ? TokenKind::keyword
            : kind == WordKind::type  ? TokenKind::type
                                      : TokenKind::identifier,
            pos);
    }

    // Stops in front of a line end, leaving it outside the token. One written as an escape counts
    // too.
    void literal(int quote) {
        while (k_ < ch_.size()) {
            if (accept(quote) || isEoln()) return;
            scanLitChar(false);
        }
    }

    void skipLineTerminator() {
        // When the pair is already one character, a line feed after it is a separate line end and
        // must stay. A lone CR still takes a following LF.
        bool pair = is('\r') && ch_[k_].end - ch_[k_].begin == 2 && !ch_[k_].escape;
        accept('\r');
        if (!pair) accept('\n');
    }

    void scanLitChar(bool textBlock) {
        if (!accept('\\')) {
            next();
            return;
        }
        int c = get();
        // Three octal digits are taken only if the first is at most 3: \377 is one escape, but
        // \477 is \47 followed by an ordinary 7.
        if (c >= '0' && c <= '7') {
            next();
            if (get() >= '0' && get() <= '7') {
                next();
                if (c <= '3' && get() >= '0' && get() <= '7') next();
            }
        } else if (c == 'b' || c == 't' || c == 'n' || c == 'f' || c == 'r' || c == '\'' || c == '"' || c == '\\' ||
                   c == 's') {
            next();
        } else if (isEoln() && textBlock) {
            skipLineTerminator();
        }
    }

    int digit(int radix) const {
        int c = get();
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 0x80            ? nonAsciiDigit(c)
                                       : 99;
        if (v < 0) return -1;
        if (v >= 10 && radix != 16) return -1;
        return v < radix ? v : -1;
    }
    void skipIllegalUnderscores() { skip('_'); }
    void scanDigits(int radix) {
        // Takes the current character unchecked, so callers must first know it belongs to the
        // number. In 0b9 the 9 is consumed this way.
        do next();
        while (digit(radix) >= 0 || is('_'));
    }
    void scanHexExponentAndSuffix() {
        if (acceptOneOf('p', 'P')) {
            skipIllegalUnderscores();
            acceptOneOf('+', '-');
            skipIllegalUnderscores();
            if (digit(10) >= 0) scanDigits(10);
        }
        if (!acceptOneOf('f', 'F')) acceptOneOf('d', 'D');
    }
    void scanFraction() {
        skipIllegalUnderscores();
        if (digit(10) >= 0) scanDigits(10);
        if (acceptOneOf('e', 'E')) {
            skipIllegalUnderscores();
            acceptOneOf('+', '-');
            skipIllegalUnderscores();
            if (digit(10) >= 0) scanDigits(10);
        }
    }
    void scanFractionAndSuffix() {
        scanFraction();
        if (!acceptOneOf('f', 'F')) acceptOneOf('d', 'D');
    }
    void scanNumber(std::size_t pos, int radix) {
        // A leading 0 is read as decimal at first, since 09.5 is a valid floating-point number and
        // only what follows the digits settles it.
        int digitRadix = radix == 8 ? 10 : radix;
        bool seenDigit = digit(digitRadix > 10 ? digitRadix : 10) >= 0;
        if (seenDigit) scanDigits(digitRadix);
        if (radix == 16 && is('.')) {
            next();
            skipIllegalUnderscores();
            if (digit(16) >= 0) {
                seenDigit = true;
                scanDigits(16);
            }
            if (seenDigit) scanHexExponentAndSuffix();
        } else if (seenDigit && radix == 16 && isOneOf('p', 'P')) {
            scanHexExponentAndSuffix();
        } else if (digitRadix == 10 && is('.')) {
            next();
            scanFractionAndSuffix();
        } else if (digitRadix == 10 && (isOneOf('e', 'E', 'f') || isOneOf('F', 'd', 'D'))) {
            // Also serves numbers without a point: in 1e5 or 1f the fraction has no digits, and
            // the exponent or suffix is read directly.
            scanFractionAndSuffix();
        } else {
            if (radix == 8) {
                // For 0789 the cursor returns to the 0, takes 07 and stops at the 8, so 89 becomes
                // a separate number.
                k_ = pos;  // back to the leading 0: only the octal digits count
                scanDigits(8);
            }
            acceptOneOf('l', 'L');
        }
    }

    const std::vector<Char>& ch_;
    std::size_t k_ = 0;
    std::vector<Span> spans_;
};

// The tokenizer's view made -modern's: "@" directly before an identifier begins an
// annotation, and "." directly followed by an identifier goes on with it.
std::vector<Span> withAnnotations(const std::vector<Char>& chars, const std::vector<Span>& spans) {
    std::vector<Span> out;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        Span span = spans[i];
        // The "@" must lie outside the previous span, or two tokens would overlap.
        bool afterAt = span.from > 0 && chars[span.from - 1].code == '@' && (out.empty() || out.back().to < span.from);
        if (span.kind == TokenKind::identifier && afterAt) {
            span = {TokenKind::annotation, span.from - 1, span.to};
            // In @a.b.C the spans 1-2, 3-4 and 5-6 merge into 0-6. A blank around a dot breaks the
            // index test and ends the name.
            while (i + 1 < spans.size() && spans[i + 1].kind == TokenKind::identifier &&
                   spans[i + 1].from == span.to + 1 && chars[span.to].code == '.') {
                span.to = spans[++i].to;
            }
        }
        out.push_back(span);
    }
    return out;
}

// Plain or token bytes, cut at every line end.
void emitBytes(TokenRecorder& out, const std::string& s, std::size_t from, std::size_t to) {
    std::size_t run = from;
    for (std::size_t i = from; i < to; ++i) {
        if (s[i] != '\n' && s[i] != '\r') continue;
        if (i > run) out.text(s.substr(run, i - run));
        // A CR LF is reported as one line end, but only if both bytes lie inside the range.
        std::size_t n = s[i] == '\r' && i + 1 < to && s[i + 1] == '\n' ? 2 : 1;
        out.lineEnd(s.substr(i, n));
        i += n - 1;
        run = i + 1;
    }
    if (to > run) out.text(s.substr(run, to - run));
}

}  // namespace

TokenRecorder scan(const std::string& input) {
    std::vector<Char> chars = decodeAll(input);
    std::vector<Span> spans = withAnnotations(chars, Tokenizer(chars).run());
    // A span ends where the next character begins, not where its last one ends, so the bytes of a
    // broken escape in between stay with the token.
    auto byteAt = [&](std::size_t k) { return k < chars.size() ? chars[k].begin : input.size(); };
    TokenRecorder out;
    std::size_t at = 0;
    for (const Span& span : spans) {
        std::size_t from = byteAt(span.from), to = byteAt(span.to);
        // A token's span ends with its last byte that is no line terminator: line ends
        // it runs to without going on after them are outside it.
        while (to > from && (input[to - 1] == '\n' || input[to - 1] == '\r')) --to;
        // Also emits, as plain text, line ends trimmed from the token before, because `at` stops
        // at the trimmed end.
        emitBytes(out, input, at, from);
        out.open(span.kind);
        emitBytes(out, input, from, to);
        out.close();
        at = to;
    }
    emitBytes(out, input, at, input.size());
    out.finish();
    return out;
}

}  // namespace modern_naive
