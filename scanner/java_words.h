#pragma once
// The Java words that get their own decoration, in the order of their rules: the
// keywords and the primitive type names of scanner/java_words.def, and the words only
// "-modern" adds to the keyword kind (the later reserved keywords and the literals).
// Both scanners and the reference models in the tests use these tables.
#include <cstddef>

#define JAVA_KEYWORD(word) +1
constexpr int kJavaKeywordCount = 0
#include "scanner/java_words.def"
    ;
#define JAVA_TYPE_NAME(word) +1
constexpr int kJavaTypeNameCount = 0
#include "scanner/java_words.def"
    ;
extern const char* const javaKeywords[kJavaKeywordCount];
extern const char* const javaTypeNames[kJavaTypeNameCount];
#define MODERN_KEYWORD(word) +1
constexpr int kJavaModernKeywordCount = 0
#include "scanner/java_words.def"
    ;
extern const char* const javaModernKeywords[kJavaModernKeywordCount];

enum class WordKind { plain, keyword, type };

/// Every word of the keyword and type lists (not the -modern additions) is 2 to this many
/// lower-case letters, so a scanner may leave other identifiers unlooked-up.
constexpr std::size_t kLongestJavaWord = 12;

/// What a whole identifier is: only an exact, case-sensitive match counts.
WordKind classifyWord(const char* word, std::size_t size);
/// The same for "-modern": the modern keywords count as keywords too.
WordKind classifyModernWord(const char* word, std::size_t size);
