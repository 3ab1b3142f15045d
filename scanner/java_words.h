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

/// Bit c - 'a' of kJavaWordStarts[n] is set when some keyword or type name of the
/// default lists has n letters and begins with c: most identifiers need no look-up.
struct JavaWordStarts {
    unsigned bits[kLongestJavaWord + 1];
};
constexpr JavaWordStarts makeJavaWordStarts() {
    JavaWordStarts t{};
    constexpr const char* words[] = {
#define JAVA_KEYWORD(word) word,
#define JAVA_TYPE_NAME(word) word,
#include "scanner/java_words.def"
    };
    for (const char* w : words) {
        std::size_t n = 0;
        while (w[n] != '\0') ++n;
        if (n <= kLongestJavaWord && w[0] >= 'a' && w[0] <= 'z') t.bits[n] |= 1u << (w[0] - 'a');
    }
    return t;
}
constexpr JavaWordStarts kJavaWordStarts = makeJavaWordStarts();

/// What a whole identifier is: only an exact, case-sensitive match counts.
WordKind classifyWord(const char* word, std::size_t size);
/// classifyWord for a word of 2 to kLongestJavaWord letters whose storage is readable
/// for 16 bytes from its start (a scanner's buffer): compared a few bytes at a time.
WordKind classifyReadableWord(const char* word, std::size_t size);
/// The same for "-modern": the modern keywords count as keywords too.
WordKind classifyModernWord(const char* word, std::size_t size);
/// classifyModernWord for a word of 1 to kLongestJavaWord bytes, of any bytes, whose
/// storage is readable for 16 bytes from its start.
WordKind classifyReadableModernWord(const char* word, std::size_t size);
