#pragma once
// A slow, deliberately naive reference scanner for the tests. Every token rule is a
// matcher object that is tried at every position; the longest match wins, the rule
// listed first on ties. The token limit is applied literally: an attempt fails when it
// has to look at a position that ends a piece of input or holds a zero byte with
// YYLMAX-1 or more of its characters before it, or when its match has YYLMAX or more.
// It shares nothing with the real engine but the word tables and the dispatch
// operations, so the two can be compared byte for byte.
#include <string>

#include "scanner/scanner_engine.h"

namespace naive {

/// The input as the rules see it: carriage returns removed, cut at the first byte 26.
std::string cleanInput(const std::string& raw);

/// Scans `raw` through the emitters' writes into whatever output and emitters
/// are installed, with the current tabWidth. Nothing of a failing match is written.
ScanStatus scanInto(const std::string& raw);

}  // namespace naive
