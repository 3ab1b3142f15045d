#include "scanner/block_classifier.h"

#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER
#include <emmintrin.h>
#endif
#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER
#include <immintrin.h>
#endif

namespace {

constexpr unsigned char kWord = 1, kMark = 2, kLineFeed = 4;

struct ByteKinds {
    unsigned char of[256];
};

constexpr ByteKinds makeByteKinds() {
    ByteKinds t{};
    for (int c = '0'; c <= '9'; ++c) t.of[c] = kWord;
    for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = kWord;
    for (int c = 'a'; c <= 'z'; ++c) t.of[c] = kWord;
    t.of[static_cast<unsigned char>('_')] = kWord;
    for (int c = 0; c <= '\r'; ++c) t.of[c] = c == '\n' ? kLineFeed : kMark;
    t.of[static_cast<unsigned char>('/')] = kMark;
    t.of[static_cast<unsigned char>('<')] = kMark;
    t.of[static_cast<unsigned char>('>')] = kMark;
    return t;
}

constexpr ByteKinds byteKinds = makeByteKinds();

}  // namespace

BlockMasks classifyBlockScalar(const char* p, char extra, bool lineFeeds) {
    const unsigned char markKinds = lineFeeds ? kMark | kLineFeed : kMark;
    BlockMasks m{0, 0};
    for (unsigned i = 0; i < kBlockBytes; ++i) {
        unsigned char kind = byteKinds.of[static_cast<unsigned char>(p[i])];
        m.word |= static_cast<std::uint64_t>(kind & kWord) << i;
        m.marks |= static_cast<std::uint64_t>((kind & markKinds) != 0 || p[i] == extra) << i;
    }
    return m;
}

#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER

BlockMasks classifyBlockSse2(const char* p, char extra, bool lineFeeds) {
    const __m128i controls = _mm_set1_epi8('\r');
    const __m128i angleBits = _mm_set1_epi8(static_cast<char>(0xFD));  // '<' and '>' differ in bit 1 only
    const __m128i angle = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i own = _mm_set1_epi8(extra);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i lowA = _mm_set1_epi8('a');
    const __m128i letters = _mm_set1_epi8(25);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i digits = _mm_set1_epi8(9);
    const __m128i underscore = _mm_set1_epi8('_');
    // Line feeds are taken out of the control bytes unless they are marks; 0xFF is no
    // control byte, so comparing with it takes nothing out.
    const __m128i lineFeed = _mm_set1_epi8(lineFeeds ? static_cast<char>(0xFF) : '\n');
    BlockMasks m{0, 0};
    for (unsigned i = 0; i < kBlockBytes; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Unsigned x <= n is min(x, n) == x.
        __m128i marks = _mm_or_si128(
            _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v)),
                         _mm_cmpeq_epi8(_mm_and_si128(v, angleBits), angle)),
            _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, own)));
        __m128i letter = _mm_sub_epi8(_mm_or_si128(v, caseBit), lowA);
        __m128i digit = _mm_sub_epi8(v, zero);
        __m128i word = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(letter, letters), letter),
                         _mm_cmpeq_epi8(_mm_min_epu8(digit, digits), digit)),
            _mm_cmpeq_epi8(v, underscore));
        m.marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks))) << i;
        m.word |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(word))) << i;
    }
    return m;
}

#endif

#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER

namespace {

// A byte's class is lowNibble[c & 15] & highNibble[c >> 4]: each bit below stands for a
// set of bytes that is a product of high and low nibbles, and bytes from 0x80 on get no
// bit at all (the look-up yields zero for them).
enum : unsigned char {
    nDigit = 0x01,       // high 3, low 0-9
    nLetterLow = 0x02,   // high 4 or 6, low 1-15: 'A'-'O', 'a'-'o'
    nLetterHigh = 0x04,  // high 5 or 7, low 0-10: 'P'-'Z', 'p'-'z'
    nUnderscore = 0x08,  // high 5, low 15
    nControl = 0x10,     // high 0, low 0-9 and 11-13
    nSlashOwn = 0x20,    // high 2, low 15 and the low nibble of `extra`
    nAngle = 0x40,       // high 3, low 12 and 14
    nLineFeed = 0x80,    // high 0, low 10
    nWordBits = nDigit | nLetterLow | nLetterHigh | nUnderscore,
    nMarkBits = nControl | nSlashOwn | nAngle,
};

constexpr unsigned char lowNibble(unsigned n) {
    return static_cast<unsigned char>((n <= 9 ? nDigit : 0) | (n >= 1 ? nLetterLow : 0) | (n <= 10 ? nLetterHigh : 0) |
                                      (n == 15 ? nUnderscore : 0) | (n <= 13 && n != 10 ? nControl : 0) | (n == 10 ? nLineFeed : 0) |
                                      (n == 15 ? nSlashOwn : 0) | (n == 12 || n == 14 ? nAngle : 0));
}

alignas(16) constexpr unsigned char lowTable[16] = {
    lowNibble(0), lowNibble(1), lowNibble(2),  lowNibble(3),  lowNibble(4),  lowNibble(5),  lowNibble(6),  lowNibble(7),
    lowNibble(8), lowNibble(9), lowNibble(10), lowNibble(11), lowNibble(12), lowNibble(13), lowNibble(14), lowNibble(15),
};
alignas(16) constexpr unsigned char highTable[16] = {
    nControl | nLineFeed, 0, nSlashOwn, nDigit | nAngle, nLetterLow, nLetterHigh | nUnderscore, nLetterLow, nLetterHigh,
};
alignas(16) constexpr unsigned char lowNibbles[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

__attribute__((target("avx2"))) inline __m256i broadcast(const unsigned char (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}

}  // namespace

__attribute__((target("avx2"))) BlockMasks classifyBlockAvx2(const char* p, char extra, bool lineFeeds) {
    // `extra` always has the high nibble 2, like '/': it only adds its low nibble.
    const __m256i own = _mm256_and_si256(_mm256_cmpeq_epi8(broadcast(lowNibbles), _mm256_set1_epi8(extra & 15)),
                                         _mm256_set1_epi8(nSlashOwn));
    const __m256i low = _mm256_or_si256(broadcast(lowTable), own);
    const __m256i high = broadcast(highTable);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i wordBits = _mm256_set1_epi8(nWordBits);
    const __m256i markBits = _mm256_set1_epi8(static_cast<char>(lineFeeds ? nMarkBits | nLineFeed : nMarkBits));
    const __m256i none = _mm256_setzero_si256();
    BlockMasks m{0, 0};
    for (unsigned i = 0; i < kBlockBytes; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        // A byte with its top bit set selects zero from the low table.
        __m256i kind = _mm256_and_si256(_mm256_shuffle_epi8(low, v),
                                        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
        unsigned notWord = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(kind, wordBits), none)));
        unsigned notMark = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(kind, markBits), none)));
        m.word |= static_cast<std::uint64_t>(~notWord) << i;
        m.marks |= static_cast<std::uint64_t>(~notMark) << i;
    }
    return m;
}

bool avx2Available() { return __builtin_cpu_supports("avx2"); }

#endif

BlockClassifier chosenBlockClassifier() {
#if defined(QUILLMARK_HAVE_AVX2_CLASSIFIER)
    if (avx2Available()) return classifyBlockAvx2;
#endif
#if defined(QUILLMARK_HAVE_SSE2_CLASSIFIER)
    return classifyBlockSse2;
#else
    return classifyBlockScalar;
#endif
}
