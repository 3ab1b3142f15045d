#include "scanner/modern_lexer.h"

#include "scanner/modern_lexer_rules.h"

ScanStatus scanModern(ByteSource& source, TokenSink& sink) { return scanModernInto(source, sink); }
