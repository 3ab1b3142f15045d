#pragma once
// The HTML5 of "-modern", written to outputStream as it is at each write (like the
// default mode's emitters): the lexer's tokens as <span class=...> with one-letter class
// names, inside <pre class="qm"><code> ... </code></pre>.
//
// Every line of the HTML stands alone: it begins with its anchor, <a id=L12></a> (the
// cheapest form that links with #L12 and can carry the gutter number as generated
// content, which copy and paste leave out), and a token that goes on over a line end is
// closed before it and reopened after the next line's anchor. No element is ever left
// empty: a span is opened with the first byte of its text, so an empty line inside a
// comment carries only its anchor.
//
// Text: "&", "<" and ">" become references; a tab follows tabWidth as in the default
// mode; the bytes HTML5 forbids as text (C0 controls other than tab, line feed, form feed
// and carriage return, and DEL) become a numeric reference to their Control Picture,
// U+2400 + the byte (DEL: U+2421), which reads the same under any charset. Every other
// byte is written as it stands, so UTF-8 passes through. Line ends are written as the
// source has them; an HTML parser reads each one as a line feed.
#include "scanner/modern_lexer.h"

/// A token kind's names: in the tag table ("keyword") and in the HTML ("k").
struct ModernKind {
    TokenKind kind;
    const char* tagName;
    char className;
};
/// In the order of TokenKind.
extern const ModernKind modernKinds[5];

/// The class of the fragment's <pre>.
extern const char* const modernFragmentClass;

/// Text of one line as "-modern" writes it: escaped, tabs expanded, controls shown as
/// their pictures. Also the document title's text.
void writeModernText(Text text);

class ModernHtmlSink final : public TokenSink {
public:
    ModernHtmlSink();
    /// The fragment's start tags.
    void begin();
    /// The fragment's end tags and a line end.
    void end();

    void text(Text text) override;
    void open(TokenKind kind) override;
    void close() override;
    void lineEnd(Text terminator) override;

private:
    friend class WindowSink;
    // The same as text(), lineEnd() and token(), for pieces readable for kModernTextReadAhead bytes (the lexer's).
    void windowText(Text text);
    void windowLineEnd(Text terminator);
    void windowToken(TokenKind kind, Text text);
    void startLine();
    void openSpan();

    // The anchor of the current line, "<a id=L" digits "></a>", ready to be written in
    // one piece: the number is counted up in place in decimal (no division per line),
    // its digits end at kDigitsEnd and begin at digitsFrom_ (none yet: line 0). The
    // array goes on far enough to be copied in fixed blocks from wherever it begins.
    static constexpr int kPrefix = 7, kSuffix = 5, kDigitsEnd = kPrefix + 24;
    static constexpr int kPadded = 64;
    char anchor_[kDigitsEnd + kSuffix + kPadded] = {};
    int digitsFrom_ = kDigitsEnd;
    // "<span class=k>" and the others, in the order of TokenKind, padded likewise.
    static constexpr int kSpanTag = 14;
    char spanTags_[5][kPadded];
    bool lineStarted_ = false;
    bool tokenOpen_ = false;  // between open and close
    bool spanOpen_ = false;   // its <span> is written and not yet closed
    TokenKind kind_ = TokenKind::keyword;
};

/// scanModern with this sink, called directly rather than through TokenSink.
ScanStatus scanModern(ByteSource& source, ModernHtmlSink& sink);
