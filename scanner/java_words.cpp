#include "scanner/java_words.h"

#include <cstring>

const char* const javaKeywords[javaKeywordCount] = {
    "abstract", "break",     "case",       "catch",      "class",     "const",     "continue",  "default",
    "do",       "else",      "extends",    "final",      "finally",   "for",       "goto",      "if",
    "import",   "implements", "instanceof", "interface", "native",    "new",       "package",   "private",
    "protected", "public",   "return",     "static",     "super",     "switch",    "synchronized", "throw",
    "throws",   "this",      "transient",  "try",        "volatile",  "while",
};

const char* const javaTypeNames[javaTypeNameCount] = {
    "int", "byte", "boolean", "char", "long", "float", "double", "short", "void",
};

// Reserved or literal since the first list was drawn up; "_" is the only word that is
// not made of lower-case letters.
const char* const javaModernKeywords[javaModernKeywordCount] = {
    "assert", "enum", "strictfp", "_", "true", "false", "null",
};

namespace {

// Every listed word but "_" is 2 to 12 lower-case letters, so (length, first letter) leaves at
// most a handful of candidates to compare; ordinary identifiers are mostly rejected by
// the first two tests.
constexpr std::size_t kMaxWord = kLongestJavaWord;
constexpr int kMaxCandidates = 4;

struct Candidate {
    const char* word;
    WordKind kind;
};

struct WordIndex {
    Candidate slots[kMaxWord + 1][26][kMaxCandidates] = {};
    WordKind single[128] = {};  // words of one character, by that character

    explicit WordIndex(bool modern) {
        add(javaKeywords, javaKeywordCount, WordKind::keyword);
        add(javaTypeNames, javaTypeNameCount, WordKind::type);
        if (modern) add(javaModernKeywords, javaModernKeywordCount, WordKind::keyword);
    }
    void add(const char* const* words, int count, WordKind kind) {
        for (int i = 0; i < count; ++i) {
            const char* w = words[i];
            if (w[1] == '\0') {
                single[static_cast<unsigned char>(w[0])] = kind;
                continue;
            }
            Candidate* slot = slots[std::strlen(w)][w[0] - 'a'];
            while (slot->word != nullptr) ++slot;
            *slot = {w, kind};
        }
    }
};

const WordIndex wordIndex(false);
const WordIndex modernWordIndex(true);

WordKind lookUp(const WordIndex& index, const char* word, std::size_t size) {
    if (size == 1) {
        unsigned char c = static_cast<unsigned char>(word[0]);
        return c < 128 ? index.single[c] : WordKind::plain;
    }
    if (size < 2 || size > kMaxWord) return WordKind::plain;
    unsigned first = static_cast<unsigned char>(word[0]) - 'a';
    if (first >= 26) return WordKind::plain;
    for (const Candidate& c : index.slots[size][first]) {
        if (c.word == nullptr) break;
        std::size_t i = 1;  // the first letter chose the slot
        while (i < size && c.word[i] == word[i]) ++i;
        if (i == size) return c.kind;
    }
    return WordKind::plain;
}

}  // namespace

WordKind classifyWord(const char* word, std::size_t size) { return lookUp(wordIndex, word, size); }

WordKind classifyModernWord(const char* word, std::size_t size) { return lookUp(modernWordIndex, word, size); }
