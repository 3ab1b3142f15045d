// The comment stop finders must give the same masks: the portable one against the
// definition byte by byte, the vector ones against the portable one on random blocks
// (biased towards the bytes the masks are about) and on every pair of byte values.
#include "scanner/comment_stops.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Named {
    const char* name;
    CommentStopFinder find;
};

std::vector<Named> vectorFinders() {
    std::vector<Named> all;
#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER
    all.push_back({"SSE2", commentStopsSse2});
#endif
#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER
    if (avx2Available()) all.push_back({"AVX2", commentStopsAvx2});
#endif
    return all;
}

// 65 bytes, the one before the block first: over all 256 values of `c`, every byte
// value is at every position, and after every other value somewhere.
std::vector<char> strided(int c, int step) {
    std::vector<char> bytes(65);
    for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((c + i * step) & 0xFF);
    return bytes;
}

TEST(CommentStops, ScalarMasksFollowTheDefinition) {
    for (int step : {1, 7, 0x2a - 0x2f + 256, 0x2f - 0x2a}) {
        for (int c = 0; c < 256; ++c) {
            std::vector<char> bytes = strided(c, step);
            const char* block = bytes.data() + 1;
            CommentStops m = commentStopsScalar(block);
            for (int i = 0; i < 64; ++i) {
                char b = block[i];
                bool other = b == '\\' || b == '\r' || (b == '/' && block[i - 1] == '*');
                ASSERT_EQ((m.lineFeeds >> i) & 1, b == '\n' ? 1u : 0u) << "byte " << int(b) << " at " << i;
                ASSERT_EQ((m.others >> i) & 1, other ? 1u : 0u) << "byte " << int(b) << " at " << i;
            }
        }
    }
}

TEST(CommentStops, VectorMasksEqualScalarOnes) {
    std::vector<Named> finders = vectorFinders();
    if (finders.empty()) GTEST_SKIP() << "this build has only the portable finder";
    for (int step : {1, 7, 0x2a - 0x2f + 256, 0x2f - 0x2a}) {
        for (int c = 0; c < 256; ++c) {
            std::vector<char> bytes = strided(c, step);
            CommentStops want = commentStopsScalar(bytes.data() + 1);
            for (const Named& f : finders) {
                CommentStops got = f.find(bytes.data() + 1);
                ASSERT_EQ(got.lineFeeds, want.lineFeeds) << f.name << " first byte " << c;
                ASSERT_EQ(got.others, want.others) << f.name << " first byte " << c;
            }
        }
    }
    // Unaligned blocks, and a star or slash at every place, the first and the last too,
    // and just before the block.
    static const char interesting[] = "**//\\\n\r\n x\x80\xff";
    std::mt19937 random(20261226);
    std::vector<char> buffer(64 + 40);
    for (int round = 0; round < 20000; ++round) {
        for (char& c : buffer)
            c = random() % 4 == 0 ? static_cast<char>(random() & 0xFF)
                                  : interesting[random() % (sizeof interesting - 1)];
        const char* block = buffer.data() + 1 + random() % 32;
        CommentStops want = commentStopsScalar(block);
        for (const Named& f : finders) {
            CommentStops got = f.find(block);
            ASSERT_EQ(got.lineFeeds, want.lineFeeds) << f.name << " round " << round;
            ASSERT_EQ(got.others, want.others) << f.name << " round " << round;
        }
    }
}

TEST(CommentStops, TheChosenOneIsTheFastestBuilt) {
    CommentStopFinder chosen = chosenCommentStopFinder();
#if defined(QUILLMARK_SCALAR_SCAN)
    EXPECT_EQ(chosen, &commentStopsScalar);
#elif defined(QUILLMARK_HAVE_AVX2_CLASSIFIER)
    EXPECT_EQ(chosen, avx2Available() ? &commentStopsAvx2 : &commentStopsSse2);
#elif defined(QUILLMARK_HAVE_SSE2_CLASSIFIER)
    EXPECT_EQ(chosen, &commentStopsSse2);
#endif
}

}  // namespace
