#pragma once
// One way for the tests and the fuzzers to convert a string: with the real engine, with
// the naive model, or in chunks on worker threads, through the emitters in force, the
// HTML collected in a string of its own.
#include <cstddef>
#include <string>

#include "scanner/parallel_scan.h"
#include "scanner/scanner_engine.h"

enum class Scanner { engine, model, chunked };

/// Plans whose chunks, checkpoints and outputs are small enough for a short input to
/// cross every seam: guesses that are wrong, output that does not fit, lines too long
/// for a chunk. Three variants; any int chooses one.
ParallelPlan smallPlan(int variant);

struct ScanOptions {
    int tabs = 0;                      // tabWidth during the conversion
    std::size_t readSize = 1 << 20;    // the byte source delivers at most this per read
    long failAfter = -1;               // >= 0: the read after this many bytes fails
    bool interactive = false;          // the engine reads as from a terminal
    ParallelPlan plan = smallPlan(0);  // for Scanner::chunked
};

struct ScanResult {
    std::string html;
    ScanStatus status;
};

/// Converts `input` with `scanner`. The model ignores the read size, the read error and
/// interactive reads: it sees the whole input as the rules do.
ScanResult scanString(Scanner scanner, const std::string& input, const ScanOptions& options = {});

/// The real engine over `input` in `readSize`-byte reads, with the emitters built afresh
/// from the tag table in force.
ScanResult scanText(const std::string& input, int tabs = 0, std::size_t readSize = 1 << 20);

const char* scannerName(Scanner scanner);
const char* statusName(ScanStatus status);

/// Where two long texts part, with a little of each from there: easier to read than two
/// pages of blanks.
std::string firstDifference(const std::string& got, const std::string& want);
