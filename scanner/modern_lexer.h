#pragma once
// The Java of today (Java SE 21, JLS chapter 3) for "-modern": comments, string,
// character and text-block literals, numbers, reserved keywords and literals, primitive
// type names and identifiers. The input is raw bytes, read as they stand (no carriage
// return is removed, no byte ends the input early); Unicode escapes count for
// classification as the compiler sees them, while the bytes handed on are always those of
// the source. Ill-formed input is never an error, and no token has a length limit.
#include <cstddef>

#include "scanner/scan_status.h"
#include "scanner/token_stream.h"

class ByteSource;

/// Hands everything `source` delivers to `consumer` as blocks of spans (see
/// TokenConsumer). Beyond the promises of the interface:
/// - a span of any kind but lineEnd holds no line feed or carriage return (plain text
///   holds the line feeds outside tokens for a consumer that wants none), and a lineEnd
///   span is one whole terminator ("\r\n" is never cut in two);
/// - a string or character literal never goes on over a line end, an identifier never
///   does; comments and text blocks do (their spans after a line end do not start);
/// - a block is handed over before each read of the source, so what has been read and
///   decided reaches the consumer before the lexer waits for more (typed input);
/// - the bytes of a block stay readable for kSpanReadAhead bytes past its end.
/// After a read error, what was read has been handed on and the result is
/// ScanStatus::inputFailed.
ScanStatus scanModern(ByteSource& source, TokenConsumer& consumer);
