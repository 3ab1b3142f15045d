#pragma once
// The Java of today (Java SE 21, JLS chapter 3) for "-modern": comments, string,
// character and text-block literals, numbers, reserved keywords and literals, primitive
// type names. The input is raw bytes, read as they stand (no carriage return is removed,
// no byte ends the input early); Unicode escapes count for classification as the
// compiler sees them, while the text passed on is always the bytes of the source.
// Ill-formed input is never an error, and no token has a length limit.
#include "scanner/scanner_engine.h"
#include "scanner/token_stream.h"
#include "support/text.h"

class ByteSource;

/// A Unicode escape may repeat its 'u' this many times at most; after more, its
/// backslash is an ordinary character.
constexpr std::size_t kModernEscapeMostUs = 4096;

/// Every piece of text the lexer hands on stays readable (not necessarily as text of the
/// input) for this many bytes from its start, so a sink may copy it in fixed blocks.
constexpr std::size_t kModernTextReadAhead = 64;

/// Receives the whole input in order, each byte exactly once, cut into tokens.
/// - `text` pieces never hold a line feed or carriage return; a token's text may come
///   in several pieces, split anywhere between two bytes.
/// - `open` and `close` alternate (tokens do not nest); two adjacent tokens are two pairs.
/// - `lineEnd` may come while a token is open (block comments, text blocks): the token
///   goes on on the next line. A string or character literal never spans a line end.
/// - At the end of the input every open token has been closed.
class TokenSink {
public:
    virtual ~TokenSink() = default;
    /// Source bytes: of the open token, or plain when none is open.
    virtual void text(Text text) = 0;
    /// A token of `kind` begins here.
    virtual void open(TokenKind kind) = 0;
    /// The open token ends here.
    virtual void close() = 0;
    /// A line terminator as it stands: "\n", "\r\n" or "\r".
    virtual void lineEnd(Text terminator) = 0;
    /// A whole token of one piece of text, never empty: the same as open, text and close.
    virtual void token(TokenKind kind, Text text) {
        open(kind);
        this->text(text);
        close();
    }
};

/// Converts everything `source` delivers into `sink`. After a read error, what was read
/// has been passed on and open tokens closed, and the result is ScanStatus::inputFailed.
ScanStatus scanModern(ByteSource& source, TokenSink& sink);
