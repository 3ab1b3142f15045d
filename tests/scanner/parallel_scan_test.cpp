// Conversion in chunks by worker threads against one engine over the same input: the
// same HTML and status, on Java text large enough for many chunks and wrong guesses,
// with the input ending, failing or stopping at a byte 26 at any place.
#include <gtest/gtest.h>

#include <string>

#include "emit/emitter_set.h"
#include "support/java_text.h"
#include "support/scan_string.h"

namespace {

ScanResult convert(Scanner scanner, const std::string& input, long failAfter, const ParallelPlan& plan = {}) {
    createEmitters();
    ScanOptions options;
    options.tabs = 4;
    options.readSize = scanner == Scanner::chunked ? 5000 : 1 << 20;
    options.failAfter = failAfter;
    options.plan = plan;
    return scanString(scanner, input, options);
}

ParallelPlan plan(int workers, std::size_t chunkSize, std::size_t gap, std::size_t outputCapacity) {
    ParallelPlan p;
    p.workers = workers;
    p.chunkSize = chunkSize;
    p.checkpointGap = gap;
    p.outputCapacity = outputCapacity;
    return p;
}

void expectSame(const std::string& input, const ParallelPlan& p, long failAfter = -1) {
    ScanResult one = convert(Scanner::engine, input, failAfter);
    ScanResult many = convert(Scanner::chunked, input, failAfter, p);
    EXPECT_EQ(many.status, one.status) << "failAfter " << failAfter;
    ASSERT_EQ(many.html.size(), one.html.size()) << "failAfter " << failAfter;
    EXPECT_TRUE(many.html == one.html) << "failAfter " << failAfter;
}

TEST(ParallelScan, JavaTextInManyChunks) {
    const std::string input = javaText(400);
    ASSERT_GT(input.size(), 100000u);
    const ParallelPlan plans[] = {
        plan(4, 64 * 1024, 1024, 192 * 1024),  // as the program runs
        plan(3, 700, 64, 1 << 16),             // many chunks, many wrong guesses
        plan(2, 4096, 128, 1500),              // output that rarely fits
        plan(1, 333, 1, 1 << 16),              // a checkpoint at every line
        plan(8, 2000, 256, 1 << 16),           // more workers than chunks in flight need
    };
    for (const ParallelPlan& p : plans) expectSame(input, p);
}

// A read error anywhere: the text before it is converted, then the same failure.
TEST(ParallelScan, ReadErrorAtAnyPlace) {
    const std::string input = javaText(60);
    for (long at :
         {0L, 1L, 4999L, 5000L, 5001L, 17000L, static_cast<long>(input.size()) - 1, static_cast<long>(input.size())}) {
        expectSame(input, plan(3, 900, 100, 1 << 16), at);
    }
}

TEST(ParallelScan, ByteTwentySixAndInputEnds) {
    std::string input = javaText(60);
    const std::string cases[] = {
        "",
        "\n",
        "no line feed at the end",
        input + "/* unclosed at the end",
        input + "\"unclosed string",
        input.substr(0, 20000) + "\x1a" + input.substr(20000),
        input + "\x1a",
    };
    for (const std::string& c : cases) expectSame(c, plan(2, 1000, 50, 1 << 16));
}

// A line longer than any chunk may hold: the rest goes through one engine.
TEST(ParallelScan, LineLongerThanAChunkMayHold) {
    std::string longLine(100000, 'x');
    for (std::size_t i = 0; i < longLine.size(); i += 50) longLine[i] = ' ';
    const std::string input = javaText(30) + "/* open\n" + longLine + "\n" + javaText(30);
    ParallelPlan p = plan(3, 2000, 100, 1 << 16);
    p.lineLimit = 4096;
    expectSame(input, p);
}

// A token too large for the scanner far into the input: the same text before it.
TEST(ParallelScan, TokenTooLargeInALaterChunk) {
    const std::string input = javaText(50) + std::string(9000, 'a') + "\n" + javaText(5);
    expectSame(input, plan(3, 1500, 100, 1 << 16));
    expectSame(input, plan(2, 64 * 1024, 1024, 192 * 1024));
}

}  // namespace
