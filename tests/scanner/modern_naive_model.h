#pragma once
// A slow, deliberately naive reference for the modern lexer. It decodes the whole input
// into characters first (Unicode escapes, UTF-8, line ends), then follows the Java
// compiler's tokenizer literally over that array, going back where the compiler goes back
// (the octal literal, """ and "..."), and only then cuts the bytes into sink calls. It
// shares nothing with the lexer but the word tables, the identifier table and the escape
// limit. It keeps nothing back, so it knows no look-ahead limit: compare only inputs
// that stay below the lexer's (64 KiB of undecided text).
#include <string>

#include "scanner/token_recorder.h"

namespace modern_naive {

/// Everything the lexer should hand a sink for `input`, as a recorder holds it.
TokenRecorder scan(const std::string& input);

}  // namespace modern_naive
