#pragma once
// The HTML5 of "-modern", written to an output stream (outputStream unless the writer is
// given its own): the lexer's tokens as <b> (keywords), <i> (comments) and <span
// class=...> with one-letter class names (the other kinds; see KindInfo::element),
// inside <pre class="qm"><code> ... </code></pre>.
//
// Every line of the HTML stands alone: it begins with its anchor, <a id=L12
// href=#L12></a> (the cheapest form that is the target of #L12, a link to it, and can
// carry the gutter number as generated content, which copy and paste leave out), and a
// token that goes on over a line end is closed before it and reopened after the next
// line's anchor. No element is ever left empty: a span is opened with the first byte of
// its text, so an empty line inside a comment carries only its anchor; an empty input is
// one empty line.
//
// Text: "&", "<" and ">" become references; a tab follows tabWidth as in the default
// mode; the bytes HTML5 forbids as text (C0 controls other than tab, line feed, form feed
// and carriage return, and DEL) become a numeric reference to their Control Picture,
// U+2400 + the byte (DEL: U+2421), which reads the same under any charset. In a UTF-8
// page what it may not hold (ill-formed sequences, C1 controls, noncharacters) becomes
// U+FFFD (emit/utf8_text.h). Every other byte is written as it stands, so UTF-8 passes
// through. Line ends are written as the source has them; an HTML parser reads each one
// as a line feed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emit/utf8_text.h"
#include "scanner/token_stream.h"
#include "support/text.h"

/// The class of the fragment's <pre>.
extern const char* const modernFragmentClass;
/// What each line begins with, "{n}" standing for its number (see setLinePrefix): its
/// anchor, which is also the link to it.
extern const char* const modernLinePrefix;
/// The same with `prefix` (letters, digits, "-" and "_") and a "-" before each id
/// ("<a id=P-L{n} href=#P-L{n}></a>"), or modernLinePrefix for null. A writer starts
/// with the one of idPrefix.
std::string modernLinePattern(const char* prefix);
/// What selects the tokens of a kind inside the fragment: "b", ".t" (an element that is
/// the element of one kind alone carries no class).
std::string modernKindSelector(const KindInfo& kind);
/// Whether the element a kind is written in
/// is one the browser's own stylesheet sets in bold, in italics.
bool modernElementIsBold(const KindInfo& kind);
bool modernElementIsItalic(const KindInfo& kind);
/// Whether the page is UTF-8 (documentCharset null, or one of the names of UTF-8): then
/// its text holds no byte sequence a UTF-8 page may not hold (see emit/utf8_text.h).
bool modernPageIsUtf8();

class OutputStream;

/// Text of one line as "-modern" writes it: escaped, tabs expanded, controls shown as
/// their pictures. Also the document title's text. To outputStream, or to `out`.
void writeModernText(Text text);
void writeModernTextTo(OutputStream& out, Text text);

/// A link the writer puts around bytes of the input: `<a href="HREF">` before the byte
/// at `offset` (in the whole input), `</a>` after the `length` (at least 1) bytes from
/// there. `href` is written as it is (already escaped for an attribute value in quotes).
/// The bytes must lie within one line and within one token or one plain stretch (an
/// identifier, the name in an annotation, a type name), so the tags nest; the writer
/// does not check.
struct ModernLink {
    std::uint64_t offset;
    std::uint64_t length;
    std::string href;
};

/// The writer of the fragment, fed by a lexer block by block. The bytes of each block
/// must stay readable for kSpanReadAhead bytes past its end (the "-modern" lexer's do):
/// short pieces are copied in fixed-size blocks.
class ModernHtmlWriter final : public TokenConsumer {
public:
    /// Writes to outputStream as it is now, or to `out`: one writer per thread, each with
    /// its own stream, may write at once.
    ModernHtmlWriter();
    explicit ModernHtmlWriter(OutputStream& out);
    /// The fragment's start tags.
    void begin();
    /// Closes what is open, the fragment's end tags and a line end.
    void end();

    void take(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count) override;
    /// Identifiers are written as plain text is: no spans of their own.
    bool wantsIdentifiers() const override { return false; }
    /// Line feeds are found in the plain text as the bytes to escape are, and each brings
    /// the next line's prefix; not with links (set first), nor for a reader who watches
    /// the lines come (each is flushed at its end).
    bool wantsLineFeeds() const override;

    /// Links to write, sorted by offset and not overlapping, set before the first block;
    /// kept by reference, so the list must live as long as the writer writes. Without a
    /// call, none; then they cost one compare per span.
    void setLinks(const std::vector<ModernLink>* links);

    /// Each line begins with `pattern`, every "{n}" in it the line's number in decimal
    /// (modernLinePrefix by default). At most kMostPrefix bytes besides the numbers, and
    /// at most kMostNumbers of them.
    void setLinePrefix(const char* pattern);
    static constexpr int kMostPrefix = 160, kMostNumbers = 4;

    /// Whether writers made from now on look at their text with AVX2 where the processor
    /// has it (by default), else with SSE2: the tests run both.
    static bool mayUseAvx2;

private:
    void startLine(int reopen = -1);
    void nextNumber();
    void buildLine(std::uint64_t number);
    // Without links or a reader who watches the lines come (the usual case): the bytes
    // that need more than a copy are found for the whole block first, in one pass, and
    // the loop over the spans keeps the usual ones inline, the rest out of line.
    void writeBlock(const char* base, const TokenSpan* spans, std::size_t count);
    void markBlock(const char* text, std::size_t size, const unsigned char* special, unsigned high);
    std::uint64_t marksFrom(std::size_t at) const;
    [[gnu::noinline]] void writeMarked(const char* text, std::size_t at, std::size_t size, bool mayHold);
    [[gnu::noinline]] const char* writeEmptyLines(const char* text, const char* end, bool mayHold);
    [[gnu::noinline]] void writeToken(const char* text, std::size_t at, std::size_t size, int kind, bool last);
    // Out of that loop too: plain text with several bytes in it that need more than a
    // copy, and the runs of spans that go out at once (the short lines of a comment, a row
    // of character literals).
    [[gnu::noinline]] void writeShortPlain(const char* text, std::size_t at, std::size_t size);
    [[gnu::noinline]] const TokenSpan* writeRunFrom(const char* base, const TokenSpan* span, const TokenSpan* last);
    const TokenSpan* writeRun(const char* base, const TokenSpan* token, const TokenSpan* last);
    // Inline where they are used, so that the cursor the copies go through stays in a
    // register.
    template <typename Copies>
    [[gnu::always_inline]] inline const TokenSpan* writeTokenLines(Copies& copies, const char* base,
                                                                   const TokenSpan* end, const TokenSpan* last);
    template <typename Copies>
    [[gnu::always_inline]] inline const TokenSpan* writeSameTokens(Copies& copies, const char* base,
                                                                   const TokenSpan* token, const TokenSpan* last);
    // With links in the block, or a line flushed at each end: a loop that stops at each
    // span that is more than plain text.
    void writeEach(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count);
    void writeLinked(const char* text, std::uint64_t at, std::size_t size);
    void lineFeedInCode(bool last);
    void seekLink(std::uint64_t at);

    // The prefix of the current line, ready to be written in one piece: the numbers are
    // counted up in place in decimal (no division per line), and the prefix is built
    // again from its pattern only when they grow by a digit. A line feed stands before
    // it, so that the usual line end and the next line's prefix are one copy; before the
    // line feed the end tag and after the prefix the start tag of the kind lineKind_ (of
    // the last token that went on over a line end), so that a line end inside a token is
    // one copy too. The array goes on far enough to be copied in fixed blocks.
    OutputStream& out_;
    static constexpr int kPadded = 64;
    static constexpr int kMostDigits = 20;
    static constexpr int kEndTagRoom = 16;
    char line_[kEndTagRoom + 1 + kMostPrefix + kMostNumbers * kMostDigits + kPadded] = {};
    const char* lineFeedText() const { return line_ + kEndTagRoom; }
    const char* prefix() const { return line_ + kEndTagRoom + 1; }
    std::size_t lineSize_ = 0;  // of the prefix, without the line feed
    int lineKind_ = -1;         // none since the prefix was built
    void tagLine(int kind);
    // Where each number's last digit is; kNoDigit, a byte of the padding that no copy
    // reaches, for the numbers the pattern has not.
    static constexpr int kNoDigit = static_cast<int>(sizeof line_) - 1;
    int lastDigit_[kMostNumbers] = {kNoDigit, kNoDigit, kNoDigit, kNoDigit};
    int numbers_ = 0;
    std::string pattern_;
    // One bit a byte of the block's text (see markBlock), eight bytes more to be read
    // eight at a time; of the block too, what each byte needs.
    std::vector<std::uint64_t> marks_;
    const unsigned char* special_ = nullptr;
    bool avx2_ = false;  // the processor has it
    bool lineStarted_ = false;
    bool spanOpen_ = false;  // the start tag of a token is written and its end tag not yet
    int openKind_ = 0;       // the kind of that token
    void openToken(int kind) {
        spanOpen_ = true;
        openKind_ = kind;
    }
    void closeToken();
    // In a UTF-8 page, the start of a character that the end of the last block cut.
    bool utf8Page_;
    Utf8Writer utf8_;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t nextWider_ = 1;  // the first line number with one digit more
    // Links: the next one, whether it is open, and the input offset of the last byte
    // before which nothing of it happens (its start; its last byte while it is open);
    // UINT64_MAX when no link is left.
    const std::vector<ModernLink>* links_ = nullptr;
    std::size_t nextLink_ = 0;
    bool linkOpen_ = false;
    std::uint64_t linkEventAt_ = UINT64_MAX;
};
