// Conversion in chunks by worker threads against one engine over the same input: the
// same HTML and status, on Java text large enough for many chunks and wrong guesses,
// with the input ending, failing or stopping at a byte 26 at any place.
#include <gtest/gtest.h>

#include <string>

#include "scanner/parallel_scan.h"
#include "support/test_io.h"

namespace {

// Java with long comments and strings that span chunk ends, CRLF lines, tabs and markup.
std::string javaText(int repeats) {
    std::string s;
    for (int i = 0; i < repeats; ++i) {
        s += "/**\r\n * Entry " + std::to_string(i) + " of the <ledger>; see \"notes\".\r\n";
        for (int j = 0; j < i % 7; ++j) s += " * a longer comment line with words, // and /* inside\n";
        s += " */\npublic final class Entry" + std::to_string(i) + " extends Base {\n";
        s += "\tprivate static final long ID = " + std::to_string(i * 7919) + "L; // id\n";
        s += "\tString text = \"spans\n\tlines /* not a comment */\";\n";
        s += "\tint f(int x) { return x > 0 ? x << 2 : -x; } /* one line */ /* open\n";
        s += "\t   still open */ double d = 3.14e" + std::to_string(i % 30) + ";\n}\n";
    }
    return s;
}

ScanResult sequential(const std::string& input, long failAfter = -1) {
    HtmlCapture capture(4);
    MemorySource source(input, 1 << 20, failAfter);
    TextInput text(source, false);
    ScanStatus status = scanStream(text);
    return {capture.text(), status};
}

ScanResult inChunks(const std::string& input, const ParallelPlan& plan, long failAfter = -1) {
    HtmlCapture capture(4);
    MemorySource source(input, 5000, failAfter);
    TextInput text(source, false);
    ScanStatus status = runParallel(text, plan);
    return {capture.text(), status};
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
    ScanResult one = sequential(input, failAfter);
    ScanResult many = inChunks(input, p, failAfter);
    EXPECT_EQ(many.status, one.status) << "failAfter " << failAfter;
    ASSERT_EQ(many.html.size(), one.html.size()) << "failAfter " << failAfter;
    EXPECT_TRUE(many.html == one.html) << "failAfter " << failAfter;
}

TEST(ParallelScan, JavaTextInManyChunks) {
    const std::string input = javaText(400);
    ASSERT_GT(input.size(), 100000u);
    const ParallelPlan plans[] = {
        plan(4, 64 * 1024, 1024, 192 * 1024),  // as the program runs
        plan(3, 700, 64, 1 << 16),            // many chunks, many wrong guesses
        plan(2, 4096, 128, 1500),             // output that rarely fits
        plan(1, 333, 1, 1 << 16),             // a checkpoint at every line
        plan(8, 2000, 256, 1 << 16),          // more workers than chunks in flight need
    };
    for (const ParallelPlan& p : plans) expectSame(input, p);
}

// A read error anywhere: the text before it is converted, then the same failure.
TEST(ParallelScan, ReadErrorAtAnyPlace) {
    const std::string input = javaText(60);
    for (long at : {0L, 1L, 4999L, 5000L, 5001L, 17000L, static_cast<long>(input.size()) - 1,
                    static_cast<long>(input.size())}) {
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
