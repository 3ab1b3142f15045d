#include "scanner/java_words.h"

#include <cstdint>
#include <cstring>

const char* const javaKeywords[kJavaKeywordCount] = {
#define JAVA_KEYWORD(word) word,
#include "scanner/java_words.def"
};

const char* const javaTypeNames[kJavaTypeNameCount] = {
#define JAVA_TYPE_NAME(word) word,
#include "scanner/java_words.def"
};

const char* const javaModernKeywords[kJavaModernKeywordCount] = {
#define MODERN_KEYWORD(word) word,
#include "scanner/java_words.def"
};

namespace {

// Every listed word but "_" is 2 to 12 lower-case letters, so (length, first letter) leaves at
// most a handful of candidates to compare; ordinary identifiers are mostly rejected by
// the first two tests.
constexpr std::size_t kMaxWord = kLongestJavaWord;
constexpr int kMaxCandidates = 4;

// A word the index cannot hold would overrun a slot; an edit of the list that breaks
// the shape above must fail the build instead. The modern index holds every word, so
// checking all of them bounds the default index too.
constexpr const char* kListedWords[] = {
#define JAVA_KEYWORD(word) word,
#define JAVA_TYPE_NAME(word) word,
#define MODERN_KEYWORD(word) word,
#include "scanner/java_words.def"
};

constexpr std::size_t wordLength(const char* w) {
    std::size_t n = 0;
    while (w[n] != '\0') ++n;
    return n;
}

constexpr bool indexable() {
    for (const char* w : kListedWords) {
        std::size_t n = wordLength(w);
        if (n == 1 && static_cast<unsigned char>(w[0]) < 128) continue;  // the table of single characters
        if (n < 2 || n > kMaxWord) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (w[i] < 'a' || w[i] > 'z') return false;
        int sharing = 0;
        for (const char* v : kListedWords) sharing += wordLength(v) == n && v[0] == w[0];
        if (sharing > kMaxCandidates) return false;
    }
    return true;
}
static_assert(indexable(),
              "each word: one ASCII character, or 2 to kMaxWord lower-case letters with at most kMaxCandidates "
              "of one length and first letter");

// The default scanner looks up only identifiers that begin with a lower-case letter and
// are at most kLongestJavaWord long (java_words.h).
constexpr const char* kDefaultWords[] = {
#define JAVA_KEYWORD(word) word,
#define JAVA_TYPE_NAME(word) word,
#include "scanner/java_words.def"
};

constexpr bool lookedUpByTheDefaultScanner() {
    for (const char* w : kDefaultWords)
        if (w[0] < 'a' || w[0] > 'z' || wordLength(w) > kLongestJavaWord) return false;
    return true;
}
static_assert(lookedUpByTheDefaultScanner(), "a keyword or type name the default scanner would not look up");

struct Candidate {
    const char* word;
    WordKind kind;
};

struct WordIndex {
    Candidate slots[kMaxWord + 1][26][kMaxCandidates] = {};
    WordKind single[128] = {};  // words of one character, by that character

    explicit WordIndex(bool modern) {
        add(javaKeywords, kJavaKeywordCount, WordKind::keyword);
        add(javaTypeNames, kJavaTypeNameCount, WordKind::type);
        if (modern) add(javaModernKeywords, kJavaModernKeywordCount, WordKind::keyword);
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

// The words of an index again, each as the two numbers its first sixteen bytes make,
// the bytes past its end zero; a masked load of the same bytes of the input matches
// exactly the same word.
struct KeyedIndex {
    struct Keyed {
        std::uint64_t low, high;
        WordKind kind;
    };
    Keyed slots[kMaxWord + 1][26][kMaxCandidates] = {};
    std::uint64_t masks[kMaxWord + 1][2] = {};

    explicit KeyedIndex(const WordIndex& wordIndex) {
        for (std::size_t n = 0; n <= kMaxWord; ++n) {
            for (std::size_t i = 0; i < n; ++i) masks[n][i / 8] |= std::uint64_t(0xFF) << (8 * (i % 8));
        }
        for (std::size_t n = 2; n <= kMaxWord; ++n) {
            for (int first = 0; first < 26; ++first) {
                const Candidate* from = wordIndex.slots[n][first];
                for (int k = 0; k < kMaxCandidates && from[k].word != nullptr; ++k) {
                    char padded[16] = {};
                    std::memcpy(padded, from[k].word, n);
                    Keyed& to = slots[n][first][k];
                    std::memcpy(&to.low, padded, 8);
                    std::memcpy(&to.high, padded + 8, 8);
                    to.kind = from[k].kind;
                }
            }
        }
    }
};

const KeyedIndex keyedIndex(wordIndex);
const KeyedIndex modernKeyedIndex(modernWordIndex);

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

namespace {

// A word of 2 to kMaxWord bytes that begins with a lower-case letter, readable for 16 bytes.
WordKind lookUpKeyed(const KeyedIndex& index, const char* word, std::size_t size) {
    std::uint64_t low, high;
    std::memcpy(&low, word, 8);
    std::memcpy(&high, word + 8, 8);
    low &= index.masks[size][0];
    high &= index.masks[size][1];
    for (const KeyedIndex::Keyed& c : index.slots[size][static_cast<unsigned char>(word[0]) - 'a']) {
        if (c.kind == WordKind::plain) break;
        if (c.low == low && c.high == high) return c.kind;
    }
    return WordKind::plain;
}

}  // namespace

WordKind classifyReadableWord(const char* word, std::size_t size) { return lookUpKeyed(keyedIndex, word, size); }

WordKind classifyReadableModernWord(const char* word, std::size_t size) {
    unsigned first = static_cast<unsigned char>(word[0]);
    if (size == 1) return first < 128 ? modernWordIndex.single[first] : WordKind::plain;
    if (size > kMaxWord || first - 'a' >= 26) return WordKind::plain;
    return lookUpKeyed(modernKeyedIndex, word, size);
}

WordKind classifyModernWord(const char* word, std::size_t size) { return lookUp(modernWordIndex, word, size); }
