#pragma once
// The Java words that get their own decoration: 38 keywords and 9 primitive type names,
// in the order of their rules. Both the scanner and the reference model in the tests
// use these tables.
#include <cstddef>

constexpr int javaKeywordCount = 38;
constexpr int javaTypeNameCount = 9;
extern const char* const javaKeywords[javaKeywordCount];
extern const char* const javaTypeNames[javaTypeNameCount];

enum class WordKind { plain, keyword, type };

/// What a whole identifier is: only an exact, case-sensitive match counts.
WordKind classifyWord(const char* word, std::size_t size);
