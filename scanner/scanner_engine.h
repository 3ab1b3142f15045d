#pragma once
// The Java scanner: cuts the input into pieces by the token rules (longest match, the
// rule listed first on ties) and hands each piece to the dispatch operations.
#include <cstddef>
#include <cstdint>

#include "support/text.h"

struct ClassTable;

class TextInput;

enum StartCondition { INITIAL, BLOCK_COMMENT, LINE_COMMENT, STRING_LITERAL };

/// A match holds fewer than YYLMAX characters.
constexpr int YYLMAX = 8192;

enum class ScanStatus { done, tokenTooLarge, inputFailed, noMemory };

/// The fixed message for a failed scan.
const char* scanStatusMessage(ScanStatus status);

class ScannerEngine {
public:
    using Pos = std::uint64_t;  // offset in the whole input as delivered

    /// Bytes a span buffer needs after its end: the sentinel and the block loads.
    static constexpr std::size_t kSpanSlack = 1 + 16;

    explicit ScannerEngine(TextInput& input) : input_(&input) {}
    /// An engine for input already in memory (see `setSpan`).
    ScannerEngine() = default;
    ~ScannerEngine();
    ScannerEngine(const ScannerEngine&) = delete;
    ScannerEngine& operator=(const ScannerEngine&) = delete;

    /// Converts the whole input. On a failure the text before the failing match has
    /// been written; nothing of the failing match has.
    ScanStatus run() { return run(0, INITIAL); }
    /// Converts the rest of the input, which begins at offset `from` in the whole input
    /// and at a match boundary in `condition`.
    ScanStatus run(Pos from, StartCondition condition);

    /// Puts input that is already in memory in place of the text input: [buffer, end)
    /// is the whole input from offset `base` on, or, unless `last`, a stretch of it that
    /// ends just after a line feed. The caller keeps kSpanSlack writable bytes after end.
    /// `failing`: a read error ended the input right after a last span.
    void setSpan(char* buffer, char* end, Pos base, bool last, bool failing);
    /// Converts the span from `p`, a match boundary in `startCondition`, up to `stop`,
    /// a line start in the span or its end; `p` ends there unless the scan failed.
    ScanStatus scanTo(const char*& p, const char* stop);

    StartCondition startCondition = INITIAL;

private:
    const char* scanInitial(const char* p);
    const char* scanBlockComment(const char* p);
    const char* scanLineComment(const char* p);
    const char* scanString(const char* p);
    const char* common(const char* p, unsigned char byteClass);
    template <const struct ClassTable& chars>
    const char* wordRun(const char* p);
    template <const struct ClassTable& classes>
    const char* plainStretch(const char* p);
    const char* slashStar(const char* p);
    const char* plainLookingAhead(const char* p);
    bool checkExamined(const char* start, const char* last);
    bool lookAtLine(const char* p);
    void writeOneLineComment(const char* from, const char* to);
    void refill(const char*& p);
    ScanStatus scanUntilSafeEnd(const char*& p);
    bool interactive() const;
    bool isPieceEnd(Pos at) const;
    Pos lastPieceEndUpTo(Pos at) const;

    void flushRun(const char* p) {
        if (p > run_) writePlainRun(run_, p);
        run_ = p;
    }
    static void writePlainRun(const char* from, const char* to);
    /// Ends the scan: the text before the failing attempt is written, nothing after.
    const char* fail(const char* attemptStart, ScanStatus status) {
        flushRun(attemptStart);
        status_ = status;
        return nullptr;
    }
    Pos at(const char* p) const { return base_ + static_cast<Pos>(p - inputBuffer_); }

    TextInput* input_ = nullptr;      // null when scanning spans
    char* ownBuffer_ = nullptr;       // the window when reading the text input
    char* inputBuffer_ = nullptr;
    const char* dataEnd_ = nullptr;   // one past the buffered input; a '\n' sentinel sits there
    const char* safeEnd_ = nullptr;   // a match starting before it is decided by the buffered input
    const char* run_ = nullptr;       // plain text not written yet, from here to the current position
    Pos base_ = 0;                    // input offset of inputBuffer_[0]
    Pos inputEnd_ = 0;                // length of the whole input, once ended
    bool ended_ = false;
    bool failing_ = false;            // the input ended by a read error
    ScanStatus status_ = ScanStatus::done;

    // What the look-ahead of a "/*" found on its line, shared by every later "/*" there.
    Pos lineFrom_ = 0, lineEnd_ = 0;  // valid for attempts in [lineFrom_, lineEnd_)
    Pos lastClose_ = 0;               // start of the line's last "*/", if hasClose_
    bool hasClose_ = false;

    // Terminal input: where each read ended (only the latest few can matter).
    static constexpr int kPieceRing = 8;
    Pos pieceEnds_[kPieceRing] = {};
    int pieceCount_ = 0;
};

/// Scans standard input once, for the program; a failure ends the process through
/// scannerFatal. Returns 0.
int runScanner();

/// Writes `message` and a line feed on standard error after the HTML written so far,
/// and ends the process with status 2.
[[noreturn]] void scannerFatal(const char* message);
