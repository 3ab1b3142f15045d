#pragma once
// What a lexer hands on: the kinds of token, the table that names and styles them, the
// stream of spans in which the tokens of a block of input travel to their consumers (the
// HTML writers, the tree mode's readers), and the sink the default scanner writes its
// pieces to. This is the one header of scanner/ that
// the consumers see; nothing here writes HTML or reads tags files or the command line (the
// kind table only names what the writers and the tags reader use).
#include <cstddef>
#include <cstdint>

class OutputStream;
struct Text;

/// What a piece of the input is. The styled kinds come first, in the order their
/// stylesheet rules are written; the others are never styled.
enum class TokenKind : unsigned char {
    keyword,
    type,
    string,
    comment,
    number,
    annotation,  // "-modern" only: "@" and the name after it, qualified or not
    identifier,  // "-modern" only: a name that is no keyword, literal or primitive type
    plain,       // anything else: white space, operators, separators
    lineEnd,     // a line terminator as it stands: "\n", "\r\n" or "\r"
};

constexpr int kStyledKinds = 6;
constexpr int kTokenKinds = 9;

/// One row per styled kind, in the order of TokenKind.
struct KindInfo {
    TokenKind kind;
    const char* name;  // the word in tags.qmk and in messages
    char className;    // the one-letter CSS class of "-modern"
    // The element "-modern" writes the kind's tokens in. "b" and "i", each the element of
    // one kind, carry no class: the two most frequent kinds cost 7 bytes a token instead
    // of 21, and a page shown without its stylesheet still sets keywords and comments
    // apart. "span" carries the class.
    const char* element;
    const char* colourName;  // the built-in colour, a name of the tags file's colour list
    bool modernOnly;         // the default mode does not know the kind (its word is unknown there)
};

// Inline: one table for the whole program, so that its texts have one address each.
inline constexpr KindInfo kKinds[kStyledKinds] = {
    {TokenKind::keyword, "keyword", 'k', "b", "blue", false},
    {TokenKind::type, "type", 't', "span", "green", false},
    {TokenKind::string, "string", 's', "span", "red", false},
    {TokenKind::comment, "comment", 'c', "i", "brown", false},
    {TokenKind::number, "number", 'n', "span", "pink", false},
    {TokenKind::annotation, "annotation", 'a', "span", "purple", true},
};

constexpr bool isStyled(TokenKind kind) { return static_cast<int>(kind) < kStyledKinds; }
constexpr const KindInfo& kindInfo(TokenKind kind) { return kKinds[static_cast<int>(kind)]; }

/// `length` bytes of the block at `offset`, all of one kind. A token may come in several
/// spans: split by a line end inside it (block comments, text blocks) or by the end of a
/// block; `starts` tells the first span of a token from the spans that go on with it, so
/// two adjacent tokens of one kind stay two. Plain text and line ends always start.
struct TokenSpan {
    std::uint32_t offset;
    std::uint32_t length;
    TokenKind kind;
    bool starts;
};

/// A producer may promise (the "-modern" lexer does) that the bytes of a block stay
/// readable this far past its end, so that a consumer may load them in fixed-size blocks;
/// what lies there is no part of the block.
constexpr std::size_t kSpanReadAhead = 64;

/// Receives the whole input in order, each byte exactly once, as blocks of spans: within
/// a block the spans cover [base, base + their total length) without gap, and no span is
/// empty. `base` and the spans are valid only during the call; a consumer keeps what it
/// needs by copying. `at` is the offset of `base` in the whole input. A token may go on
/// from one block into the next (its first span there does not start).
class TokenConsumer {
public:
    virtual ~TokenConsumer() = default;
    virtual void take(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count) = 0;
    /// Whether identifiers come as spans of their own. A consumer that writes them as it
    /// writes plain text (the HTML writer) says no: an identifier is then plain text, and
    /// the plain text around it one span with it, so there are about half as many spans.
    virtual bool wantsIdentifiers() const { return true; }
    /// Whether a line feed outside tokens comes as a lineEnd span of its own. A consumer
    /// that looks at every byte of the plain text it writes anyway (the HTML writer) may
    /// say no: such a line feed is then one more byte of the plain text around it, and
    /// there are fewer spans again. Carriage returns, and line ends inside tokens, come as
    /// lineEnd spans all the same. Asked once, before the first block.
    virtual bool wantsLineFeeds() const { return true; }
};

/// Where the default scanner's pieces go: the scanner decides what each piece of its
/// input is (a token of a styled kind, plain text, a byte the output spells otherwise),
/// the writer behind the sink what it becomes. emit/ implements these calls and the driver
/// hands the scanner its sink. They are plain functions on an opaque sink, not virtual
/// ones: the scanner makes one for nearly every token, and the release build, optimised
/// across files, puts them straight into its scan loop.
///
/// Every text is readable for OutputStream::kReadAhead bytes from its start (it points
/// into the scanner's buffer, which has that slack) and never none; `out` is the output
/// stream of the calling thread.
struct PieceSink;

namespace pieces {

/// Plain bytes, none of them '<', '>', a tab, a carriage return or zero; line feeds only
/// where lineEndsArePlain says so.
void text(const PieceSink& sink, OutputStream& out, Text text);
/// A whole token of a styled kind.
void token(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text);
/// The plain text `before` (which may be empty), then a whole token of a styled kind:
/// the usual run of code up to a keyword or a number, in one piece.
void token(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text);
/// The same, for a token of at most 64 bytes in which the bytes marked in `angles` (bit i
/// for byte i) are '<' or '>' and go out escaped; its other bytes are bytes `text` takes.
/// Each byte of `before` and of the token is readable for OutputStream::kReadAhead bytes
/// on (the scanner's buffer is). A short string that holds a comparison.
void escapedToken(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text,
                  std::uint64_t angles);
/// The same whole token `times` times over, one right after the other (a file of
/// nothing but quotes is a run of empty strings).
void repeat(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text, std::size_t times);
/// `times` times over: the plain text `before`, then `text` as the first piece of a token
/// of `kind` that goes on (lines that each hold nothing but a comment's opening).
void reopen(const PieceSink& sink, OutputStream& out, Text before, TokenKind kind, Text text, std::size_t times);
/// The first piece of a styled token that goes on (an opening "/*", "//" or '"'): plain
/// text and the bytes below may follow until `close` gives its last piece.
void open(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text);
void close(const PieceSink& sink, OutputStream& out, TokenKind kind, Text text);
void lessThan(const PieceSink& sink, OutputStream& out);
void greaterThan(const PieceSink& sink, OutputStream& out);
void tab(const PieceSink& sink, OutputStream& out);
void lineEnd(const PieceSink& sink, OutputStream& out);
/// Whether a line feed may go out as one more byte of plain text: yes unless someone
/// watches the output line by line.
bool lineEndsArePlain(const PieceSink& sink, const OutputStream& out);

}  // namespace pieces
