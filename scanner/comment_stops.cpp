/*
 * Marks, in 64 bytes of comment text, the line feeds and the other bytes at which the lexer must
 * stop, as two masks whose lowest set bit is the earliest byte. The lexer gets one finder from
 * chosenCommentStopFinder and calls it block after block. The finders keep no state between calls,
 * and must agree bit for bit, so a change to the set of stops belongs in all three.
 */
#include "scanner/comment_stops.h"

#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER
#include <immintrin.h>
#endif

CommentStops commentStopsScalar(const char* p) {
    CommentStops stops{0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        const char* b = p + i;
        // For i = 0 this reads p[-1], so a star at the end of one block and the slash that begins
        // the next still set bit 0.
        bool other = *b == '\\' || *b == '\r' || (*b == '/' && b[-1] == '*');
        stops.lineFeeds |= static_cast<std::uint64_t>(*b == '\n') << i;
        stops.others |= static_cast<std::uint64_t>(other) << i;
    }
    return stops;
}

#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER

CommentStops commentStopsSse2(const char* p) {
    const __m128i slash = _mm_set1_epi8('/'), star = _mm_set1_epi8('*'), backslash = _mm_set1_epi8('\\');
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    CommentStops stops{0, 0};
    for (unsigned i = 0; i < 64; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // The same bytes one place earlier: each lane holds the predecessor of its lane in x, so
        // no star has to be carried between steps.
        __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        __m128i end = _mm_and_si128(_mm_cmpeq_epi8(x, slash), _mm_cmpeq_epi8(before, star));
        __m128i other = _mm_or_si128(end, _mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, cr)));
        stops.lineFeeds |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf))))
                           << i;
        stops.others |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(other))) << i;
    }
    return stops;
}

#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER

__attribute__((target("avx2"))) CommentStops commentStopsAvx2(const char* p) {
    const __m256i slash = _mm256_set1_epi8('/'), star = _mm256_set1_epi8('*'), backslash = _mm256_set1_epi8('\\');
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    CommentStops stops{0, 0};
    for (unsigned i = 0; i < 64; i += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
        __m256i end = _mm256_and_si256(_mm256_cmpeq_epi8(x, slash), _mm256_cmpeq_epi8(before, star));
        __m256i other = _mm256_or_si256(end,
                                        _mm256_or_si256(_mm256_cmpeq_epi8(x, backslash), _mm256_cmpeq_epi8(x, cr)));
        // A hit in byte 31 makes the movemask result negative; without the cast to unsigned,
        // widening it would set bits 32 to 63 too.
        stops.lineFeeds |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, lf)))) << i;
        stops.others |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(other))) << i;
    }
    return stops;
}

#endif
#endif

CommentStopFinder chosenCommentStopFinder() {
#if defined(QUILLMARK_HAVE_AVX2_CLASSIFIER)
    if (avx2Available()) return commentStopsAvx2;
#endif
#if defined(QUILLMARK_HAVE_SSE2_CLASSIFIER)
    return commentStopsSse2;
#else
    return commentStopsScalar;
#endif
}
