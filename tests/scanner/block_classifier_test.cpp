// The block classifiers must give the same masks: the portable one against the
// definition byte by byte, the vector ones against the portable one on random blocks
// (biased towards the bytes the masks are about) and on every byte value.
#include "scanner/block_classifier.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const MarkSet sets[] = {MarkSet::text, MarkSet::textAndLineFeeds, MarkSet::lineComment};

bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isMark(unsigned char c, MarkSet set) {
    if (c == '\n') return set != MarkSet::text;
    if (c == '"' || c == '*') return set != MarkSet::lineComment;
    return c <= '\r' || c == '/' || c == '<' || c == '>';
}

struct Named {
    const char* name;
    BlockClassifier classify;
};

std::vector<Named> vectorClassifiers() {
    std::vector<Named> all;
#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER
    all.push_back({"SSE2", classifyBlockSse2});
#endif
#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER
    if (avx2Available()) all.push_back({"AVX2", classifyBlockAvx2});
#endif
    return all;
}

// Block `c` of 256: over all of them, every byte value is at every position.
void strided(char* block, int c) {
    for (unsigned i = 0; i < kBlockBytes; ++i) block[i] = static_cast<char>((c + i * 7) & 0xFF);
}

// Every byte value at every position of a block, in turn.
TEST(BlockClassifier, ScalarMasksFollowTheDefinition) {
    for (MarkSet set : sets) {
        for (int c = 0; c < 256; ++c) {
            char block[kBlockBytes];
            strided(block, c);
            BlockMasks m = classifyBlockScalar(block, set);
            for (unsigned i = 0; i < kBlockBytes; ++i) {
                unsigned char b = static_cast<unsigned char>(block[i]);
                ASSERT_EQ((m.word >> i) & 1, isWordByte(b) ? 1u : 0u) << "byte " << int(b);
                ASSERT_EQ((m.marks >> i) & 1, isMark(b, set) ? 1u : 0u)
                    << "byte " << int(b) << " set " << static_cast<int>(set);
            }
        }
    }
}

TEST(BlockClassifier, VectorMasksEqualScalarOnes) {
    static const char interesting[] = "\n\t\r\0/*\"<>=;:@[`{_09azAZ \x80\xff\x0b\x0e\x1a";
    std::mt19937 random(20261224);
    std::vector<Named> classifiers = vectorClassifiers();
    if (classifiers.empty()) GTEST_SKIP() << "this build has only the portable classifier";
    // Every byte value at every position, as for the portable one: random blocks alone
    // leave a few of them out.
    for (MarkSet set : sets) {
        for (int c = 0; c < 256; ++c) {
            char block[kBlockBytes];
            strided(block, c);
            BlockMasks want = classifyBlockScalar(block, set);
            for (const Named& k : classifiers) {
                BlockMasks got = k.classify(block, set);
                ASSERT_EQ(got.word, want.word) << k.name << " first byte " << c;
                ASSERT_EQ(got.marks, want.marks) << k.name << " first byte " << c << " set " << static_cast<int>(set);
            }
        }
    }
    // Unaligned blocks too: the classifiers load from any address.
    std::vector<char> buffer(kBlockBytes + 32);
    for (int round = 0; round < 20000; ++round) {
        for (char& c : buffer)
            c = random() % 3 == 0 ? static_cast<char>(random() & 0xFF)
                                  : interesting[random() % (sizeof interesting - 1)];
        const char* block = buffer.data() + random() % 32;
        MarkSet set = sets[round % 3];
        BlockMasks want = classifyBlockScalar(block, set);
        for (const Named& k : classifiers) {
            BlockMasks got = k.classify(block, set);
            ASSERT_EQ(got.word, want.word) << k.name << " round " << round;
            ASSERT_EQ(got.marks, want.marks) << k.name << " round " << round;
        }
    }
}

TEST(BlockClassifier, TheChosenOneIsTheFastestBuilt) {
    BlockClassifier chosen = chosenBlockClassifier();
#if defined(QUILLMARK_SCALAR_SCAN)
    EXPECT_EQ(chosen, &classifyBlockScalar);
#elif defined(QUILLMARK_HAVE_AVX2_CLASSIFIER)
    EXPECT_EQ(chosen, avx2Available() ? &classifyBlockAvx2 : &classifyBlockSse2);
#elif defined(QUILLMARK_HAVE_SSE2_CLASSIFIER)
    EXPECT_EQ(chosen, &classifyBlockSse2);
#endif
}

}  // namespace
