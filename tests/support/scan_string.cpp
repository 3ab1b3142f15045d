/*
 * Converts one string to HTML and returns the text with the final status, through whichever of
 * three scanners is asked for. A conversion works on globals: scanString points outputStream at a
 * stream of its own and sets tabWidth, so two conversions must not overlap. The engine and the
 * chunked run are handed the emitters in force, which have to exist before scanString is called;
 * scanText builds them first and then goes the same way.
 */
#include "support/scan_string.h"

#include <memory>

#include "emit/emitter_set.h"
#include "scanner/naive_model.h"
#include "scanner/stream_scan.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/test_io.h"
#include "support/text_input.h"

ParallelPlan smallPlan(int variant) {
    ParallelPlan plan;
    // The remainder keeps the sign of the variant, so -3 gives case 0, while -1 and -2 end in the
    // default, as 2 does.
    switch (variant % 3) {
        case 0:
            plan.workers = 2;
            plan.chunksInFlight = 3;
            plan.chunkSize = 16;
            plan.lineLimit = 64;
            plan.checkpointGap = 4;
            plan.outputCapacity = 160;
            break;
        case 1:
            plan.workers = 3;
            plan.chunkSize = 300;
            plan.checkpointGap = 40;
            plan.outputCapacity = 4096;
            break;
        default:
            plan.workers = 1;
            plan.chunkSize = 9000;
            plan.checkpointGap = 1024;
            plan.outputCapacity = 1 << 16;
            break;
    }
    return plan;
}

ScanResult scanString(Scanner scanner, const std::string& input, const ScanOptions& options) {
    // A fresh stream for every run, over the emitters the caller put in force: rebuilding
    // them per run would only pile up objects.
    std::string html;
    auto stream = std::make_unique<OutputStream>(&html);
    outputStream = stream.get();
    tabWidth = options.tabs;
    ScanStatus status = ScanStatus::done;
    if (scanner == Scanner::model) {
        status = naive::scanInto(input);
    } else {
        MemorySource source(input, options.readSize, options.failAfter);
        auto text = std::make_unique<TextInput>(source, options.interactive);
        if (scanner == Scanner::chunked) {
            status = runParallel(*emittersInForce, *text, options.plan);
        } else {
            status = scanStream(*emittersInForce, *text);
        }
    }
    // Output still held in the stream reaches html here, so this must come before the result
    // copies it.
    stream->flush();
    // The stream dies with this function; the global must not keep pointing at it.
    outputStream = nullptr;
    return {html, status};
}

ScanResult scanText(const std::string& input, int tabs, std::size_t readSize) {
    createEmitters();
    ScanOptions options;
    options.tabs = tabs;
    options.readSize = readSize;
    return scanString(Scanner::engine, input, options);
}

const char* scannerName(Scanner scanner) {
    switch (scanner) {
        case Scanner::engine: return "engine";
        case Scanner::model: return "model";
        case Scanner::chunked: return "chunked";
    }
    return "?";
}

const char* statusName(ScanStatus status) {
    switch (status) {
        case ScanStatus::done: return "done";
        case ScanStatus::tokenTooLarge: return "tokenTooLarge";
        case ScanStatus::inputFailed: return "inputFailed";
        case ScanStatus::noMemory: return "noMemory";
    }
    return "?";
}

std::string firstDifference(const std::string& got, const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    // Starts 20 bytes before the difference, or at 0: a difference at 50 shows bytes 30 to 89. As
    // at never passes the shorter length, substr stays in range for both texts.
    std::size_t from = at > 20 ? at - 20 : 0;
    return "differs at offset " + std::to_string(at) + " (got " + std::to_string(got.size()) + " bytes, want " +
           std::to_string(want.size()) + "): got \"" + got.substr(from, 60) + "\", want \"" + want.substr(from, 60) +
           "\"";
}
