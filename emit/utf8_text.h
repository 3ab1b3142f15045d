#pragma once
// Bytes 0x80 and above in a page that declares UTF-8. HTML text may hold every
// well-formed character except the C1 controls (U+0080 to U+009F) and the noncharacters
// (U+FDD0 to U+FDEF, and the last two code points of each plane, U+FFFE, U+FFFF,
// U+1FFFE ... U+10FFFF); a byte sequence that is no well-formed UTF-8 makes the page
// invalid too. Each of these becomes one U+FFFD REPLACEMENT CHARACTER, written as
// "&#xFFFD;": a well-formed but forbidden character as a whole, an ill-formed sequence
// per maximal subpart (a start of a well-formed sequence that breaks off, or a byte that
// starts none), as the WHATWG decoder reads it, so overlong forms (C0 AF), encoded
// surrogates (ED A0 80), code points beyond U+10FFFF and stray continuation bytes give
// one U+FFFD per byte. Every other byte is written as it stands.
//
// The lexer may cut a character between two text pieces: the start of a well-formed
// sequence at the end of a piece is held until the next piece tells whether it goes on.
#include <cstddef>

#include "support/text.h"

class OutputStream;

/// What the bytes from p on (p < end, *p >= 0x80) are: a character HTML text allows,
/// `allowed` with its length (2 to 4); or `length` bytes that one U+FFFD stands for.
/// `length` 0: the bytes up to end begin a well-formed sequence that end cuts short.
struct Utf8Step {
    unsigned length;
    bool allowed;
};
Utf8Step utf8Step(const unsigned char* p, const unsigned char* end);

/// "&#xFFFD;"
extern const Text kReplacementReference;

/// Writes the bytes >= 0x80 of the text pieces of one stream, keeping the start of a
/// character cut at the end of a piece for the next.
class Utf8Writer {
public:
    /// Whether a cut character waits for the next piece; the piece must then begin
    /// with resume().
    bool holding() const { return held_ != 0; }
    /// With something held: settles it with the bytes at p (a U+FFFD when they do not
    /// go on with it) and returns the first byte of [p, end) not yet written. When end
    /// cuts it still, holds on if `mayHold`, else writes the U+FFFD.
    const char* resume(OutputStream& out, const char* p, const char* end, bool mayHold);
    /// The run of bytes >= 0x80 from p (*p >= 0x80) as the rules say; returns the first
    /// byte after it (below 0x80, or end). A character cut by end is held if `mayHold`
    /// (the next piece may go on with it), else one U+FFFD.
    const char* write(OutputStream& out, const char* p, const char* end, bool mayHold);
    /// A held start of a character that did not go on: one U+FFFD. Before anything but
    /// text of the same stream is written.
    void settle(OutputStream& out);

private:
    unsigned char bytes_[4] = {};
    unsigned held_ = 0;
};
