#include "scanner/block_classifier.h"

#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER
#include <emmintrin.h>
#endif
#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER
#include <immintrin.h>
#endif

namespace {

constexpr unsigned char kWord = 1, kMark = 2, kLineFeed = 4, kQuoteOrStar = 8;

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
    t.of[static_cast<unsigned char>('"')] = kQuoteOrStar;
    t.of[static_cast<unsigned char>('*')] = kQuoteOrStar;
    return t;
}

constexpr ByteKinds kByteKinds = makeByteKinds();

constexpr unsigned char markKinds(MarkSet set) {
    return set == MarkSet::text               ? kMark | kQuoteOrStar
           : set == MarkSet::textAndLineFeeds ? kMark | kQuoteOrStar | kLineFeed
                                              : kMark | kLineFeed;
}

}  // namespace

BlockMasks classifyBlockScalar(const char* p, MarkSet set) {
    const unsigned char marks = markKinds(set);
    BlockMasks m{0, 0};
    for (unsigned i = 0; i < kBlockBytes; ++i) {
        unsigned char kind = kByteKinds.of[static_cast<unsigned char>(p[i])];
        m.word |= static_cast<std::uint64_t>(kind & kWord) << i;
        m.marks |= static_cast<std::uint64_t>((kind & marks) != 0) << i;
    }
    return m;
}

#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER

BlockMasks classifyBlockSse2(const char* p, MarkSet set) {
    const __m128i controls = _mm_set1_epi8('\r');
    // Line feeds are taken out of the control bytes unless the set has them; 0xFF is no
    // control byte, so comparing with it takes nothing out.
    const __m128i lineFeed = _mm_set1_epi8(set == MarkSet::text ? '\n' : static_cast<char>(0xFF));
    const __m128i angleBits = _mm_set1_epi8(static_cast<char>(0xFD));  // '<' and '>' differ in bit 1 only
    const __m128i angle = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    // Without quotes and stars, both compares look for the slash again.
    const __m128i quote = _mm_set1_epi8(set == MarkSet::lineComment ? '/' : '"');
    const __m128i star = _mm_set1_epi8(set == MarkSet::lineComment ? '/' : '*');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i lowA = _mm_set1_epi8('a');
    const __m128i letters = _mm_set1_epi8(25);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i digits = _mm_set1_epi8(9);
    const __m128i underscore = _mm_set1_epi8('_');
    BlockMasks m{0, 0};
    for (unsigned i = 0; i < kBlockBytes; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Unsigned x <= n is min(x, n) == x.
        __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v));
        __m128i marks = _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(_mm_and_si128(v, angleBits), angle)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, slash),
                                                  _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, star))));
        __m128i letter = _mm_sub_epi8(_mm_or_si128(v, caseBit), lowA);
        __m128i digit = _mm_sub_epi8(v, zero);
        __m128i word = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(letter, letters), letter),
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
// bit at all (the look-up yields zero for them). The mark set only changes the low table.
constexpr unsigned char kDigit = 0x01;        // high 3, low 0-9
constexpr unsigned char kLetterLow = 0x02;    // high 4 or 6, low 1-15: 'A'-'O', 'a'-'o'
constexpr unsigned char kLetterHigh = 0x04;   // high 5 or 7, low 0-10: 'P'-'Z', 'p'-'z'
constexpr unsigned char kUnderscore = 0x08;   // high 5, low 15
constexpr unsigned char kControl = 0x10;      // high 0, low 0-13 (10, the line feed, if the set has it)
constexpr unsigned char kPunctuation = 0x20;  // high 2, low 15 ('/'), 2 and 10 ('"' and '*') if the set has them
constexpr unsigned char kAngle = 0x40;        // high 3, low 12 and 14
constexpr unsigned char kWordBits = kDigit | kLetterLow | kLetterHigh | kUnderscore;
constexpr unsigned char kMarkBits = kControl | kPunctuation | kAngle;

constexpr unsigned char lowNibble(unsigned n, MarkSet set) {
    bool lineFeeds = set != MarkSet::text, quoteAndStar = set != MarkSet::lineComment;
    return static_cast<unsigned char>((n <= 9 ? kDigit : 0) | (n >= 1 ? kLetterLow : 0) | (n <= 10 ? kLetterHigh : 0) |
                                      (n == 15 ? kUnderscore : 0) | (n <= 13 && (n != 10 || lineFeeds) ? kControl : 0) |
                                      (n == 15 || (quoteAndStar && (n == 2 || n == 10)) ? kPunctuation : 0) |
                                      (n == 12 || n == 14 ? kAngle : 0));
}

struct alignas(16) NibbleTable {
    unsigned char of[16];
};

constexpr NibbleTable lowTable(MarkSet set) {
    NibbleTable t{};
    for (unsigned n = 0; n < 16; ++n) t.of[n] = lowNibble(n, set);
    return t;
}

// By MarkSet.
constexpr NibbleTable kLowTables[3] = {lowTable(MarkSet::text), lowTable(MarkSet::textAndLineFeeds),
                                       lowTable(MarkSet::lineComment)};
constexpr NibbleTable kHighTable = {
    {kControl, 0, kPunctuation, kDigit | kAngle, kLetterLow, kLetterHigh | kUnderscore, kLetterLow, kLetterHigh}};

__attribute__((target("avx2"))) inline __m256i broadcast(const NibbleTable& t) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.of)));
}

}  // namespace

__attribute__((target("avx2"))) BlockMasks classifyBlockAvx2(const char* p, MarkSet set) {
    const __m256i low = broadcast(kLowTables[static_cast<unsigned>(set)]);
    const __m256i high = broadcast(kHighTable);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i wordBits = _mm256_set1_epi8(kWordBits);
    const __m256i markBits = _mm256_set1_epi8(kMarkBits);
    const __m256i none = _mm256_setzero_si256();
    BlockMasks m{0, 0};
    for (unsigned i = 0; i < kBlockBytes; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        // A byte with its top bit set selects zero from the low table.
        __m256i kind = _mm256_and_si256(_mm256_shuffle_epi8(low, v),
                                        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
        unsigned notWord = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(kind, wordBits), none)));
        unsigned notMark = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(kind, markBits), none)));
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
