#pragma once
// The Java scanner of the default mode: cuts the input into pieces by the token rules
// (longest match, the rule listed first on ties; scanner_rules.cpp) and hands each piece
// to a PieceSink. The engine (scanner_engine.cpp) holds the buffer the rules walk, its
// sentinel and the limits that the rules ask.
#include <cstddef>
#include <cstdint>

#include "scanner/block_classifier.h"
#include "scanner/scan_status.h"
#include "scanner/token_stream.h"
#include "support/text.h"

enum class ByteClass : unsigned char;
struct ClassTable;
struct RunTable;
class OutputStream;

enum StartCondition { INITIAL, BLOCK_COMMENT, LINE_COMMENT, STRING_LITERAL };

/// A match holds fewer than YYLMAX characters.
constexpr int YYLMAX = 8192;

class ScannerEngine {
public:
    using Pos = std::uint64_t;  // offset in the whole input as delivered

    /// Bytes a span buffer needs after its end: the sentinel and the block loads.
    static constexpr std::size_t kSpanSlack = 1 + 64;
    /// A match that starts at p is decided by the input up to the first line feed after
    /// p or up to kLookahead bytes after p, whichever comes first, or the input's end.
    static constexpr std::size_t kLookahead = 2 * YYLMAX + 64;

    // The limits observe the input as if it came in pieces of YYLMAX characters; an
    // attempt that examined kExaminedLimit characters or more may meet them, and a "/*"
    // looks at most kLookaheadSpan characters along its line.
    static constexpr std::size_t kPiece = YYLMAX;
    static constexpr std::size_t kExaminedLimit = YYLMAX - 1;
    static constexpr std::size_t kLookaheadSpan = 2 * kPiece;
    static constexpr std::size_t kOverrun = kBlockBytes;  // readable slack after the sentinel for block loads

    /// Input in memory: [begin, end) is the input from offset `base` on, or, unless
    /// `last`, a stretch of it. The owner keeps kSpanSlack writable bytes after end.
    struct Span {
        char* begin;
        char* end;
        Pos base;
        bool last;     // the input ends at `end`
        bool failing;  // a read error ended it there
    };

    /// The engine writes its pieces to `sink`, which must outlive it.
    explicit ScannerEngine(const PieceSink& sink) : sink_(&sink) {}
    ScannerEngine(const ScannerEngine&) = delete;
    ScannerEngine& operator=(const ScannerEngine&) = delete;

    /// Converts `span` from `p`, a match boundary in `condition`, for as long as matches
    /// start before `stop`; leaves `p` after the last of them and `condition` the start
    /// condition there. `stop` is a line start in the span (then `p` ends exactly on
    /// it), the end of the last span, or a point at least kLookahead before the end of a
    /// span that is not the last. On a failure the text before the failing match has
    /// been written, nothing of it has, and `p` is null. One engine serves one input: the
    /// spans of one run may come in any order and any size.
    ScanStatus convert(const Span& span, const char*& p, const char* stop, StartCondition& condition);

    /// The input comes in reads of its own (lines typed at a terminal): one ended at
    /// `end`. Until this is called, the input is taken as pieces of YYLMAX characters.
    void notePieceEnd(Pos end);

private:
    // The pieces go to the sink's calls, which live in emit/: flatten puts them, and all
    // else the loop calls but the rare paths kept apart below, into the loop itself,
    // whatever growth the optimiser would otherwise allow the program.
    template <StartCondition C>
    [[gnu::flatten]] const char* scanIn(const char* p);
    const char* word(const char* p, const char*& block, BlockMasks& m);
    const char* wordEnd(const char* p, const char*& block, BlockMasks& m);
    void identifier(const char* p, const char* q);
    void writeWord(const char* p, const char* q, TokenKind kind);
    /// The masks of the block at `block` (at most dataEnd_): the sentinel is always a mark.
    BlockMasks classifyAt(const char* block, MarkSet set) const {
        BlockMasks m = classify_(block, set);
        if (static_cast<std::size_t>(dataEnd_ - block) < kBlockBytes) m.marks |= std::uint64_t(1) << (dataEnd_ - block);
        return m;
    }
    template <const struct RunTable& chars>
    const char* wordRun(const char* p);
    const char* checkWord(const char* start, const char* end);
    template <const struct ClassTable& classes>
    [[gnu::noinline]] const char* wordsOfStretch(const char* p, const char* end);  // for long stretches only
    const char* slashStar(const char* p);
    [[gnu::noinline]] const char* lonelyOpenings(const char* p);
    const char* plainStringEnd(const char* q, const char* block, std::uint64_t marks, MarkSet set,
                               std::uint64_t& angles, bool& escapes) const;
    const char* shortString(const char* q, const char* block, std::uint64_t marks);
    [[gnu::noinline]] const char* stringAcross(const char* q);
    [[gnu::noinline, gnu::flatten]] void writeEscapedString(const char* q, const char* e, const char* block,
                                                            std::uint64_t marks, MarkSet set);
    [[gnu::noinline]] const char* plainStrings(const char* q, const char* block, std::uint64_t marks, MarkSet set);
    const char* plainLookingAhead(const char* p);
    const char* common(const char* p, ByteClass byteClass);
    [[gnu::noinline]] bool checkExamined(const char* start, const char* last);
    [[gnu::noinline]] bool lookAtLine(const char* p);
    [[gnu::noinline]] void writeOneLineComment(const char* from, const char* to);
    ScanStatus scanUntilStop(const char*& p);
    bool isPieceEnd(Pos at) const;
    Pos lastPieceEndUpTo(Pos at) const;

    void writePlainRun(const char* from, const char* to) {
        pieces::text(*sink_, *out_, Text(from, static_cast<std::size_t>(to - from)));
    }
    /// The plain run up to `p`, to go out with the token there (which then sets run_).
    Text pending(const char* p) const { return Text(run_, static_cast<std::size_t>(p - run_)); }
    void flushRun(const char* p) {
        if (p > run_) writePlainRun(run_, p);
        run_ = p;
    }
    /// Ends the scan: the text before the failing attempt is written, nothing after.
    const char* fail(const char* attemptStart, ScanStatus status) {
        flushRun(attemptStart);
        status_ = status;
        return nullptr;
    }
    Pos at(const char* p) const { return base_ + static_cast<Pos>(p - inputBuffer_); }

    BlockClassifier classify_ = chosenBlockClassifier();
    const PieceSink* sink_;
    OutputStream* out_ = nullptr;  // outputStream while a call converts
    bool foldLines_ = false;       // line feeds go out inside plain runs (no one watches)
    // The block a walk left when the condition changed: the next one starts inside it,
    // and with the same mark set (all but line comments share one) needs no new look.
    const char* keptBlock_ = nullptr;
    BlockMasks keptMasks_{0, 0};
    MarkSet keptSet_ = MarkSet::text;
    StartCondition startCondition = INITIAL;
    char* inputBuffer_ = nullptr;    // the span being converted
    const char* dataEnd_ = nullptr;  // one past the span; a '\n' sentinel sits there
    const char* stop_ = nullptr;     // no match starts at or after it in this call
    const char* run_ = nullptr;      // plain text not written yet, from here to the current position
    Pos base_ = 0;                   // input offset of inputBuffer_[0]
    Pos inputEnd_ = 0;               // length of the whole input, once ended
    bool ended_ = false;
    bool failing_ = false;  // the input ended by a read error
    ScanStatus status_ = ScanStatus::done;

    // What the look-ahead of a "/*" found on its line, shared by every later "/*" there.
    Pos lineFrom_ = 0, lineEnd_ = 0;  // valid for attempts in [lineFrom_, lineEnd_)
    Pos lastClose_ = 0;               // start of the line's last "*/", if hasClose_
    bool hasClose_ = false;

    // Terminal input: where each read ended (only the latest few can matter).
    static constexpr int kPieceRing = 8;
    bool typedPieces_ = false;
    Pos pieceEnds_[kPieceRing] = {};
    int pieceCount_ = 0;
};
