#include "scanner/stream_scan.h"

#include <cstdlib>
#include <cstring>

#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text_input.h"

// The window holds what the engine has not taken yet and the next read. It is
// converted up to the last line start in it, or to kLookahead before its end when the
// line still open is longer than that, so a match that starts before the stop is decided
// by what is buffered; only the input's true end lies beyond, and the last span says so.

namespace {

using Pos = ScannerEngine::Pos;

constexpr std::size_t kPiece = YYLMAX;
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kCapacity = ScannerEngine::kLookahead + kReadBlock + 1;

// Where the matches decided by the window end.
char* stopIn(const ScannerEngine::Span& span) {
    if (span.last) return span.end;
    std::size_t size = static_cast<std::size_t>(span.end - span.begin);
    void* lastLineFeed = memrchr(span.begin, '\n', size);
    char* byLine = lastLineFeed != nullptr ? static_cast<char*>(lastLineFeed) + 1 : span.begin;
    char* byLookahead = size > ScannerEngine::kLookahead ? span.end - ScannerEngine::kLookahead : span.begin;
    return byLine > byLookahead ? byLine : byLookahead;
}

}  // namespace

ScanStatus scanStream(const PieceSink& sink, TextInput& input, Pos from, StartCondition condition) {
    char* window = static_cast<char*>(std::malloc(kCapacity + ScannerEngine::kSpanSlack));
    if (window == nullptr) return ScanStatus::noMemory;
    // The same resident memory for every input.
    std::memset(window, 0, kCapacity + ScannerEngine::kSpanSlack);
    ScannerEngine engine(sink);
    ScannerEngine::Span span{window, window, from, false, false};
    const char* p = window;
    ScanStatus status = ScanStatus::done;
    for (;;) {
        std::size_t keep = static_cast<std::size_t>(span.end - p);
        std::memmove(window, p, keep);
        span.base += static_cast<Pos>(p - window);
        span.end = window + keep;
        std::size_t room = kCapacity - 1 - keep;
        if (input.interactive()) {
            // Whoever types must see the converted line before we wait for the next.
            if (outputStream != nullptr) outputStream->flush();
            if (room > kPiece) room = kPiece;
        }
        std::size_t n = input.read(span.end, room);
        if (n == 0) {
            span.last = true;
            span.failing = input.failed();
        } else {
            span.end += n;
            if (input.interactive()) engine.notePieceEnd(span.base + static_cast<Pos>(span.end - window));
        }
        p = window;
        status = engine.convert(span, p, stopIn(span), condition);
        if (status != ScanStatus::done || span.last) break;
    }
    std::free(window);
    return status;
}
