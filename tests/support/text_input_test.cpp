/*
 * Checks what TextInput makes of raw bytes from a MemorySource: dropped carriage returns, the end
 * at byte 26, the sizes of its reads and a failing source. All but the failure test go through
 * readAll, which gathers reads until one returns nothing.
 */
#include "support/text_input.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_io.h"

namespace {

std::string readAll(const std::string& raw, std::size_t chunk, bool interactive, std::size_t want = 8192,
                    std::vector<std::size_t>* sizes = nullptr) {
    MemorySource source(raw, chunk);
    TextInput in(source, interactive);
    std::string out;
    char buf[9000];
    // A read of 0 ends the loop; want must not exceed the 9000 bytes of buf.
    for (std::size_t n; (n = in.read(buf, want)) > 0;) {
        out.append(buf, n);
        if (sizes) sizes->push_back(n);
    }
    return out;
}

TEST(TextInput, RemovesCarriageReturnsAtAnyChunking) {
    std::string raw = "a\r\nb\r\r\nc\r";
    for (std::size_t chunk : {1u, 2u, 3u, 100u}) EXPECT_EQ(readAll(raw, chunk, false), "a\nb\nc") << chunk;
}

TEST(TextInput, Byte26EndsTheInputForGood) {
    // The literals are split because the hex escape would swallow the letters c to f that follow
    // it.
    EXPECT_EQ(readAll("ab\x1a"
                      "cd\x1a"
                      "ef",
                      1, false),
              "ab");
    EXPECT_EQ(readAll("ab\x1a"
                      "cd",
                      100, false),
              "ab");
}

TEST(TextInput, FullReadsExceptTheLast) {
    std::vector<std::size_t> sizes;
    std::string raw(20000, 'x');
    for (std::size_t i = 0; i < raw.size(); i += 7) raw[i] = '\r';
    std::string out = readAll(raw, 333, false, 8192, &sizes);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], 8192u);
    EXPECT_EQ(sizes[1], 8192u);
    // Every seventh byte from 0 on is dropped: 2858 of 20000, which leaves 17142, so the third
    // read gets 758.
    EXPECT_EQ(out.size(), 20000u - (20000u + 6) / 7);
}

TEST(TextInput, InteractiveReadsStopAfterEachLine) {
    std::vector<std::size_t> sizes;
    EXPECT_EQ(readAll("ab\ncde\n\nf", 100, true, 8192, &sizes), "ab\ncde\n\nf");
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 4, 1, 1}));
}

TEST(TextInput, ReportsAReadFailure) {
    // The source hands over 2 bytes, then answers -1: what came before the failure still arrives.
    MemorySource source("abc", 100, 2);
    TextInput in(source, false);
    char buf[16];
    EXPECT_EQ(in.read(buf, sizeof buf), 2u);
    EXPECT_EQ(in.read(buf, sizeof buf), 0u);
    EXPECT_TRUE(in.failed());
}

}  // namespace
