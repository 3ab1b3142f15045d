#pragma once
// Inside a block comment the "-modern" lexer walks from one byte that may end a raw run
// to the next, finding those of 64 bytes at once. Three finders give the same mask: a
// portable one that reads byte by byte, one with SSE2 compares, one with AVX2 compares
// (chosen at run time where the processor has it), as for the block classifiers.
#include <cstdint>

#include "scanner/block_classifier.h"

/// Bit i for p[i], i < 64: in `lineFeeds` where that byte is a line feed, in `others`
/// where it is a backslash, a carriage return or a slash right after a star (p[i - 1],
/// the byte before p for bit 0). Looking for the slash of "*/" with its star keeps the
/// other slashes and stars of a comment's text (URLs, the stars that begin its lines,
/// lines of nothing but "/*") out of the walk; the line feeds apart, the walk goes from
/// one to the next without a look at their bytes.
struct CommentStops {
    std::uint64_t lineFeeds;
    std::uint64_t others;
};

/// The stops of the 64 bytes at p; those and the byte before them must be readable.
using CommentStopFinder = CommentStops (*)(const char* p);

CommentStops commentStopsScalar(const char* p);
#ifdef QUILLMARK_HAVE_SSE2_CLASSIFIER
CommentStops commentStopsSse2(const char* p);
#endif
#ifdef QUILLMARK_HAVE_AVX2_CLASSIFIER
/// Only where the processor has AVX2 (see avx2Available).
CommentStops commentStopsAvx2(const char* p);
#endif

/// The fastest finder this build offers on this processor.
CommentStopFinder chosenCommentStopFinder();
