#pragma once
// The scanner looks at its input 64 bytes at a time: one pass of compares turns a block
// into bit masks of the bytes that matter to the rules, and the scanner then walks only
// the set bits. Plain text (most of every comment, the blanks and punctuation of code)
// is never looked at byte by byte, and goes out in one copy per run.
//
// Three classifiers give the same masks: a portable one that reads byte by byte, one
// with SSE2 compares (every x86-64 processor), one with AVX2 table look-ups (chosen at
// run time where the processor has it). Building with QUILLMARK_SCALAR_SCAN keeps the
// portable one only, so the test suite can run over it.
#include <cstdint>

/// Bytes per block: one bit of a mask each.
constexpr unsigned kBlockBytes = 64;

/// The bytes that may end a plain run, besides '/', '<', '>' and every byte up to '\r'
/// but the line feed (zero, tab and carriage return among them; the other control bytes
/// are plain to the rules and cost only a look).
enum class MarkSet : unsigned char {
    text,              // and '"' and '*': code, block comments, strings
    textAndLineFeeds,  // the same and the line feed
    lineComment,       // and the line feed
};

struct BlockMasks {
    /// Bytes of identifiers and digit runs: 'A'-'Z', 'a'-'z', '0'-'9', '_'.
    std::uint64_t word;
    /// Bytes of the mark set.
    std::uint64_t marks;
};

/// Classifies the kBlockBytes bytes at `p`, all of which must be readable; bit i of each
/// mask stands for p[i].
using BlockClassifier = BlockMasks (*)(const char* p, MarkSet set);

BlockMasks classifyBlockScalar(const char* p, MarkSet set);
#if defined(__SSE2__) && !defined(QUILLMARK_SCALAR_SCAN)
#define QUILLMARK_HAVE_SSE2_CLASSIFIER 1
BlockMasks classifyBlockSse2(const char* p, MarkSet set);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLMARK_HAVE_AVX2_CLASSIFIER 1
/// Only where the processor has AVX2 (see avx2Available).
BlockMasks classifyBlockAvx2(const char* p, MarkSet set);
bool avx2Available();
#endif
#endif

/// The fastest classifier this build offers on this processor.
BlockClassifier chosenBlockClassifier();
