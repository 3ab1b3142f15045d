#include "scanner/scanner_engine.h"

#include <cstring>

#include "support/output_stream.h"
#include "support/settings.h"

// The span, and what may be read where.
//
// inputBuffer_[0, dataEnd_) holds input that no action has taken yet (and the part of
// it the current attempt consumed); a '\n' sentinel follows at dataEnd_, so every byte
// loop below stops there without a bound check, and kBlockBytes more defined bytes let
// a block that holds the sentinel be classified whole. The input is still matched as if it
// came in pieces of 8192 characters, because the limits observe those pieces: a match
// must stay below YYLMAX characters, and an attempt that has to look at the end of a
// piece or at a zero byte with YYLMAX-1 or more of its characters before that point
// fails. Whether that happens depends only on positions in the whole input (piece ends,
// zero bytes, the end of a line, the last "*/" on it), so it is computed from them,
// never by re-reading, and any span that holds the bytes an attempt looks at decides it
// as the whole input would.
//
// An attempt looks ahead at most to the end of its line, and a "/*" whose line runs
// 2*8192 characters past it always meets a piece end in the risky zone: that is
// kLookahead, which bounds how close to the end of a span that is not the last `stop`
// may lie.

static_assert(ScannerEngine::kLookahead >= ScannerEngine::kLookaheadSpan + ScannerEngine::kOverrun,
              "a look-ahead stays in the span");
static_assert(ScannerEngine::kSpanSlack == 1 + ScannerEngine::kOverrun, "the sentinel and the block loads");

const char* scanStatusMessage(ScanStatus status) {
    switch (status) {
        case ScanStatus::done: return "";
        case ScanStatus::tokenTooLarge: return "token too large, exceeds YYLMAX";
        case ScanStatus::inputFailed: return "input in flex scanner failed";
        case ScanStatus::noMemory: return "out of dynamic memory in yy_create_buffer()";
    }
    return "";
}

bool ScannerEngine::isPieceEnd(Pos pos) const {
    if (ended_ && pos == inputEnd_) return true;
    if (!typedPieces_) return pos % kPiece == 0;
    for (int i = 0; i < kPieceRing && i < pieceCount_; ++i)
        if (pieceEnds_[i] == pos) return true;
    return false;
}

ScannerEngine::Pos ScannerEngine::lastPieceEndUpTo(Pos pos) const {
    Pos last = 0;
    if (ended_ && inputEnd_ <= pos) last = inputEnd_;
    if (!typedPieces_) {
        Pos piece = pos - pos % kPiece;
        return piece > last ? piece : last;
    }
    for (int i = 0; i < kPieceRing && i < pieceCount_; ++i)
        if (pieceEnds_[i] <= pos && pieceEnds_[i] > last) last = pieceEnds_[i];
    return last;
}

// The limits, in one place. An attempt that began at `start` asks this for the last byte
// it had to look at: the byte after an identifier, a digit run or a stretch of comment
// words, the byte after a '/' or '*', the end of the line a "/*" looks along (lookAtLine
// adds the piece ends and zero bytes before that end). It fails the attempt (the text
// before it written, nothing of it; false) when YYLMAX-1 or more characters precede a
// zero byte, a piece end or the end of the input at `last`, or when the input ended there
// by a read error. Whatever the span, the answer is the one the whole input would give.
bool ScannerEngine::checkExamined(const char* start, const char* last) {
    std::size_t pending = static_cast<std::size_t>(last - start);
    if (last == dataEnd_) {  // the end of the input itself
        if (pending >= kExaminedLimit) return fail(start, ScanStatus::tokenTooLarge) != nullptr;
        if (failing_) return fail(start, ScanStatus::inputFailed) != nullptr;
        return true;
    }
    if (pending >= kExaminedLimit && (*last == '\0' || isPieceEnd(at(last))))
        return fail(start, ScanStatus::tokenTooLarge) != nullptr;
    return true;
}

ScanStatus ScannerEngine::convert(const Span& span, const char*& p, const char* stop, StartCondition& condition) {
    inputBuffer_ = span.begin;
    dataEnd_ = span.end;
    span.end[0] = '\n';
    // Defined bytes for the block loads past the sentinel.
    std::memset(span.end + 1, 0, kOverrun);
    base_ = span.base;
    ended_ = span.last;
    failing_ = span.last && span.failing;
    inputEnd_ = span.base + static_cast<Pos>(span.end - span.begin);
    status_ = ScanStatus::done;
    stop_ = stop;
    run_ = p;
    out_ = outputStream;
    foldLines_ = pieces::lineEndsArePlain(*sink_, *out_);
    keptBlock_ = nullptr;
    startCondition = condition;
    ScanStatus status = scanUntilStop(p);
    condition = startCondition;
    if (status != ScanStatus::done) return status;
    if (ended_ && p == dataEnd_ && failing_) return ScanStatus::inputFailed;
    return ScanStatus::done;
}

void ScannerEngine::notePieceEnd(Pos end) {
    typedPieces_ = true;
    pieceEnds_[pieceCount_++ % kPieceRing] = end;
}
