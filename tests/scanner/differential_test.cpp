// The real scanner against the naive model on generated Java-like inputs: the HTML and
// the status must agree byte for byte, for every tab width, however the input is cut
// into reads, and when worker threads convert it in chunks. Inputs come from a seeded generator, so a reported seed reproduces a case.
//
// QUILLMARK_DIFFERENTIAL_SCALE (a factor; default 1, or 0.25 in a sanitizer build)
// scales the number of generated cases. QUILLMARK_DIFFERENTIAL_DUMP names a directory
// that receives each differing input whole, for reducing it by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "scanner/java_words.h"
#include "support/scan_string.h"
#include "support/test_io.h"

namespace {

constexpr std::size_t kPiece = 8192;
constexpr std::size_t kWhole = std::size_t(1) << 30;
const int tabWidths[] = {0, 3, -1};
const std::size_t chunkSizes[] = {1, 7, 4096, kWhole};

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_SANITIZED 1
#endif
#endif
#ifdef QUILLMARK_SANITIZED
constexpr double kDefaultScale = 0.25;  // sanitizers make every run many times slower
#else
constexpr double kDefaultScale = 1;
#endif

int scaled(int cases) {
    const char* factor = std::getenv("QUILLMARK_DIFFERENTIAL_SCALE");
    double f = factor != nullptr && *factor != '\0' ? std::atof(factor) : kDefaultScale;
    int n = static_cast<int>(cases * f);
    return n < 1 ? 1 : n;
}

ScanResult run(Scanner scanner, const std::string& input, int tabs, std::size_t readSize = kWhole,
               const ParallelPlan& plan = smallPlan(0)) {
    ScanOptions options;
    options.tabs = tabs;
    options.readSize = readSize;
    options.plan = plan;
    return scanString(scanner, input, options);
}

std::string escapedByte(unsigned char c) {
    switch (c) {
        case '\n': return "\\n";
        case '\t': return "\\t";
        case '\r': return "\\r";
        case '\\': return "\\\\";
        case '"': return "\\\"";
        default: break;
    }
    if (c >= 32 && c < 127) return std::string(1, static_cast<char>(c));
    static const char hex[] = "0123456789abcdef";
    return std::string("\\x") + hex[c >> 4] + hex[c & 15];
}

// Readable bytes from `from` on, about `limit` of them; long runs of one byte folded.
std::string escaped(const std::string& s, std::size_t from = 0, std::size_t limit = 400) {
    std::string out;
    std::size_t i = from;
    while (i < s.size() && out.size() < limit) {
        std::size_t run = 1;
        while (i + run < s.size() && s[i + run] == s[i]) ++run;
        std::string one = escapedByte(static_cast<unsigned char>(s[i]));
        if (run >= 8) {
            out += "{" + one + " x" + std::to_string(run) + "}";
            i += run;
        } else {
            out += one;
            ++i;
        }
    }
    if (i < s.size()) out += "... (" + std::to_string(s.size()) + " bytes)";
    return out;
}

std::string mismatch(const std::string& where, const std::string& input, int tabs, std::size_t chunk,
                     const ScanResult& model, const ScanResult& engine) {
    std::size_t at = 0;
    while (at < model.html.size() && at < engine.html.size() && model.html[at] == engine.html[at]) ++at;
    std::size_t from = at > 40 ? at - 40 : 0;
    std::ostringstream out;
    out << where << ", tabWidth " << tabs << ", reads of " << chunk << "\n"
        << "  input:  \"" << escaped(input) << "\"\n"
        << "  status: model " << statusName(model.status) << ", engine " << statusName(engine.status) << "\n"
        << "  html differs at offset " << at << " (model " << model.html.size() << " bytes, engine "
        << engine.html.size() << " bytes)\n"
        << "  model:  ..." << escaped(model.html, from, 200) << "\n"
        << "  engine: ..." << escaped(engine.html, from, 200);
    return out.str();
}

void dump(const char* what, std::uint32_t seed, const std::string& input) {
    const char* dir = std::getenv("QUILLMARK_DIFFERENTIAL_DUMP");
    if (dir == nullptr || *dir == '\0') return;
    std::ofstream(std::string(dir) + "/" + what + "-" + std::to_string(seed) + ".java", std::ios::binary) << input;
}

// Compares every tab width and read size; returns false after reporting a difference.
bool agree(const char* what, std::uint32_t seed, const std::string& input) {
    int variant = 0;
    for (int tabs : tabWidths) {
        ScanResult model = run(Scanner::model, input, tabs);
        ScanResult parallel = run(Scanner::chunked, input, tabs, 4096, smallPlan(variant));
        if (parallel.html != model.html || parallel.status != model.status) {
            ADD_FAILURE() << mismatch(std::string(what) + " seed " + std::to_string(seed) + ", in chunks, plan " +
                                          std::to_string(variant),
                                      input, tabs, 4096, model, parallel);
            dump(what, seed, input);
            return false;
        }
        ++variant;
        for (std::size_t chunk : chunkSizes) {
            ScanResult engine = run(Scanner::engine, input, tabs, chunk);
            if (engine.html != model.html || engine.status != model.status) {
                ADD_FAILURE() << mismatch(std::string(what) + " seed " + std::to_string(seed), input, tabs, chunk,
                                          model, engine);
                dump(what, seed, input);
                return false;
            }
        }
    }
    return true;
}

// Builds Java-like text from fragments that matter to the rules.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

    std::string fragment(bool allowEnd = true) {
        static const char* const fixed[] = {
            "/*",  "*/",  "//", "\"", "\n", "\n", "\t", "\r", "\r\n", " ", " ", "  ", "<", ">",   "&",       "/**/",
            "*/*", "/*/", "/",  "*",  "$",  ".",  ";",  "'",  "\\",   "(", ")", "{",  "=", "*/ ", "/* x */", "\"\"",
        };
        switch (below(12)) {
            case 0:
            case 1:
            case 2: return fixed[below(sizeof fixed / sizeof *fixed)];
            case 3: return javaKeywords[below(kJavaKeywordCount)];
            case 4: return javaTypeNames[below(kJavaTypeNameCount)];
            case 5: return nearWord();
            case 6: return digits(1 + below(5));
            case 7: return identifier(1 + below(8));
            case 8: return std::string(1, '\0');
            case 9: return std::string(1, static_cast<char>(128 + below(128)));
            case 10: return allowEnd && chance(10) ? "\x1a" : " ";
            default: return std::string(1, static_cast<char>(below(256)));
        }
    }

    // Words one step away from a listed one.
    std::string nearWord() {
        std::string word = below(2) ? javaKeywords[below(kJavaKeywordCount)] : javaTypeNames[below(kJavaTypeNameCount)];
        switch (below(5)) {
            case 0: return word + identifier(1);
            case 1: return "_" + word;
            case 2: return word.substr(0, word.size() - 1);
            case 3: word[0] = static_cast<char>(word[0] - 'a' + 'A'); return word;
            default: return word + digits(1);
        }
    }

    std::string digits(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + below(10));
        return s;
    }

    std::string identifier(std::size_t n) {
        static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
        std::string s(1, first[below(sizeof first - 1)]);
        while (s.size() < n) s += rest[below(sizeof rest - 1)];
        return s;
    }

    std::string smallInput() {
        std::string s;
        std::size_t count = below(30);
        for (std::size_t i = 0; i < count; ++i) s += fragment();
        return s;
    }

    // Text of exactly `n` characters as the scanner counts them (no carriage returns),
    // without a line feed, for the rest of a long "/*" line.
    std::string lineFiller(std::size_t n) {
        std::string s;
        while (s.size() < n) {
            std::string f = fragment(false);
            if (f.find_first_of("\n\r") != std::string::npos || f[0] == '\x1a') continue;
            s += f;
        }
        s.resize(n);
        return s;
    }

    // A token or line near the limit, and the offset in it that matters most: where its
    // look-ahead stops, or where 8191 of its characters have gone by.
    struct Long {
        std::string text;
        std::size_t anchor;
    };

    std::size_t nearLimit() {
        static const std::size_t sizes[] = {8189, 8190, 8191, 8191, 8192, 8193};
        return chance(80) ? sizes[below(6)] : 8180 + below(20);
    }

    Long longFragment() {
        std::size_t size = nearLimit();
        switch (below(7)) {
            case 0: return {identifier(size), chance(75) ? size : 0};
            case 1: return {digits(size), chance(75) ? size : 0};
            case 2: return {identifier(size) + std::string(1, '\0') + ";", size};
            case 3: {  // a long line after "/*", closed at once, at its end, or not at all
                std::string line = "/*" + lineFiller(size - 2);
                if (chance(40)) line.replace(2, 3, " */");
                if (chance(40)) line.replace(line.size() - 2, 2, "*/");
                return {line + (chance(80) ? "\n" : ""), chance(50) ? 8191 : size};
            }
            case 4: {  // a zero byte far along a "/*" line
                std::string line = "/* a */" + std::string(size - 7, ' ') + std::string(1, '\0') + "b\n";
                return {line, chance(50) ? size : 8191};
            }
            case 5: {  // "/*" repeated: closes itself on its last pair
                std::string line;
                for (std::size_t i = 0, n = chance(70) ? size / 2 : 1 + below(4200); i < n; ++i) line += "/*";
                std::size_t anchor = chance(50) ? 8191 : line.size();
                return {line + (chance(80) ? "\n" : ""), anchor};
            }
            default: {  // a line of openers that never close
                std::string line;
                while (line.size() < size) line += "/*" + std::string(1 + below(40), ' ');
                line.resize(size);
                return {line + "\n", chance(50) ? 8191 : size};
            }
        }
    }

    // Ordinary text up to a chosen place, then a long fragment whose anchor lands within
    // two characters of a piece end, a few times over.
    std::string largeInput() {
        std::string s;
        std::size_t cleaned = 0;
        for (int round = 0, rounds = 1 + static_cast<int>(below(3)); round < rounds; ++round) {
            Long token = longFragment();
            std::size_t pieceEnd = kPiece * (1 + cleaned / kPiece + below(2));
            while (pieceEnd < cleaned + token.anchor + 2) pieceEnd += kPiece;
            std::size_t target = pieceEnd - token.anchor + below(5) - 2;
            while (cleaned + 12 < target) {
                std::string f = fragment(false);
                s += f;
                for (char c : f) cleaned += c != '\r';
            }
            if (cleaned < target) {
                // Usually on a fresh line, so that no "/*" before it looks across the token.
                std::string pad(target - cleaned, ' ');
                if (chance(60)) pad[0] = '\n';
                s += pad;
                cleaned = target;
            }
            s += token.text;
            cleaned += token.text.size();
            for (std::size_t i = 0, n = below(20); i < n; ++i) s += fragment(false);
        }
        return s;
    }

private:
    std::mt19937 rng_;
};

class Differential : public testing::Test {
protected:
    void SetUp() override { installMarkerEmitters(); }
};

TEST_F(Differential, SmallFragmentMixes) {
    int failures = 0;
    for (std::uint32_t seed = 1, n = static_cast<std::uint32_t>(scaled(8000)); seed <= n && failures < 5; ++seed) {
        Generator gen(seed);
        if (!agree("SmallFragmentMixes", seed, gen.smallInput())) ++failures;
    }
}

TEST_F(Differential, LongPiecesAcrossPieceEnds) {
    int failures = 0;
    for (std::uint32_t seed = 1, n = static_cast<std::uint32_t>(scaled(200)); seed <= n && failures < 5; ++seed) {
        Generator gen(seed);
        if (!agree("LongPiecesAcrossPieceEnds", seed, gen.largeInput())) ++failures;
    }
}

// Strings, empty ones in runs and others right after them, from every offset of a block
// and across its end, before what a string must not take whole.
TEST_F(Differential, RunsOfStringsFromEveryOffset) {
    const std::string tails[] = {"",
                                 "\n",
                                 "x\"a b\"\"\"y\n",
                                 "\"</*\"",
                                 "\"\t\"\n\"\r\"",
                                 "\"" + std::string(70, 'w') + "\" \"" + std::string(130, 'v') + "\""};
    int failures = 0;
    for (std::size_t lead : {0, 1, 2, 3, 5, 8, 31, 32, 33, 47, 55, 56, 57, 58, 60, 61, 62, 63, 64, 65}) {
        for (std::size_t quotes : {1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 64, 65, 130}) {
            for (const std::string& tail : tails) {
                std::string input = std::string(lead, ' ') + std::string(quotes, '"') + tail;
                if (!agree("RunsOfStringsFromEveryOffset", static_cast<std::uint32_t>(lead * 1000 + quotes), input) &&
                    ++failures == 5)
                    return;
            }
        }
    }
}

// Strings that hold '<' and '>' (and the bytes that send a string the long way round),
// at every place in them, from every offset of a block, after plain runs shorter and
// longer than the blocks they are copied in, and before what may follow a string.
TEST_F(Differential, StringsWithAnglesFromEveryOffset) {
    const std::string insides[] = {"<",
                                   ">",
                                   "x<y",
                                   "<<>>",
                                   "a>",
                                   "<\t>",
                                   "<\r",
                                   std::string("<\0>", 3),
                                   std::string(30, '<'),
                                   std::string(61, '>') + "<",
                                   std::string(62, 'q') + "<",
                                   std::string(63, 'r') + ">",
                                   std::string(64, '<'),
                                   "< /",
                                   "<\n>"};
    const std::string tails[] = {"", ";", "\"", "\"\"", "x\"<\"\n", "\n"};
    int failures = 0;
    for (std::size_t lead : {0, 1, 2, 31, 32, 33, 58, 59, 60, 62, 63, 64, 65, 70, 127, 128}) {
        for (const std::string& inside : insides) {
            for (const std::string& tail : tails) {
                std::string run;
                for (std::size_t i = 0; i < lead; ++i) run += "= ;+"[i % 4];
                std::string input = "int a1 = 22" + run + "\"" + inside + "\"" + tail;
                if (!agree("StringsWithAnglesFromEveryOffset", static_cast<std::uint32_t>(lead), input) &&
                    ++failures == 5)
                    return;
            }
        }
    }
}

// Strings that open in one block and close in the next, at every offset near the block's
// end: plain, with '<' and '>' at their edges, with a byte that sends a string the long
// way round on either side of the edge, 62 to 65 bytes from quote to quote (the most one
// look takes), and before a letter, a quote or nothing.
TEST_F(Differential, StringsAcrossABlockEdge) {
    const std::string insides[] = {"",
                                   "a",
                                   "x<y",
                                   "<",
                                   ">>",
                                   std::string(20, 'k') + "<" + std::string(10, 'j') + ">",
                                   std::string(20, 'k') + "/" + std::string(10, 'j'),
                                   std::string(25, 'k') + "\t",
                                   std::string(18, 'k') + "\r\n",
                                   std::string(18, 'k') + std::string("\0", 1) + "\x01",
                                   std::string(61, 'm'),
                                   std::string(62, '<'),
                                   std::string(60, 'n') + "<>",
                                   std::string(64, 'o'),
                                   std::string(30, 'p') + "\n" + std::string(5, 'p')};
    const std::string tails[] = {"", "x", "\"\"", ";\n"};
    int failures = 0;
    for (std::size_t lead = 30; lead <= 68; ++lead) {
        for (const std::string& inside : insides) {
            for (const std::string& tail : tails) {
                std::string run;
                for (std::size_t i = 0; i < lead; ++i) run += "a= ;+1"[i % 6];
                std::string input = run + "\"" + inside + "\"" + tail;
                if (!agree("StringsAcrossABlockEdge", static_cast<std::uint32_t>(lead), input) && ++failures == 5)
                    return;
            }
        }
    }
}

// Lines that hold nothing but "/*", in runs of every length from any condition, and what
// may end a run: a line with more on it, a closing, the end of the input.
TEST_F(Differential, RunsOfLinesThatOnlyOpenAComment) {
    const std::string before[] = {"", "x", "/* a\n", "// c\n", "\"s\n", "/*/\n"};
    const std::string after[] = {"", "/*", "*/\n", "/* b */\n", "/**/x\n", "/*\t\n", "y\n/*\n"};
    int failures = 0;
    for (const std::string& first : before) {
        for (std::size_t lines : {1, 2, 3, 5, 21, 22, 23, 40}) {
            for (const std::string& last : after) {
                std::string input = first;
                for (std::size_t i = 0; i < lines; ++i) input += "/*\n";
                input += last;
                if (!agree("RunsOfLinesThatOnlyOpenAComment", static_cast<std::uint32_t>(lines), input) &&
                    ++failures == 5)
                    return;
            }
        }
    }
}

// A comment on one line is copied sixteen bytes at a time: the bytes it cannot copy as
// they are, at every offset of those sixteen and next to one another.
TEST_F(Differential, SpecialBytesInOneLineComments) {
    const std::string specials[] = {"<", ">", "\t", "\r", std::string(1, '\0'), "\x01\x0b\x0c", "<>", "\t\t<"};
    int failures = 0;
    for (std::size_t before : {0, 1, 7, 12, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 47}) {
        for (const std::string& special : specials) {
            for (std::size_t after : {0, 1, 14, 15, 16, 17, 40}) {
                std::string input = "x /*" + std::string(before, 'c') + special + std::string(after, 'd') + "*/ y\n";
                if (!agree("SpecialBytesInOneLineComments", static_cast<std::uint32_t>(before * 100 + after), input) &&
                    ++failures == 5)
                    return;
            }
        }
    }
}

// The markers must hide nothing: with the built-in decorations the two agree as well.
TEST(DifferentialDefaults, JavaTextWithBuiltInDecorations) {
    const std::string java =
        "/** A ledger. */\r\npublic class Ledger<T> {\r\n\tprivate int count = 0x1F; // entries\r\n"
        "\tString name = \"a /* b */ c\"; /* open\n still <open> */ double d = 3.14;\n}\n";
    for (int tabs : tabWidths) {
        createEmitters();
        ScanResult model = run(Scanner::model, java, tabs);
        ScanResult engine = run(Scanner::engine, java, tabs);
        EXPECT_EQ(engine.status, model.status);
        EXPECT_EQ(engine.html, model.html) << "tabWidth " << tabs;
    }
}

// Every short string over the bytes that steer the rules, after each way into the four
// conditions: no combination is left to chance.
TEST_F(Differential, EveryShortStringInEveryCondition) {
    const std::string alphabet[] = {"/", "*", "\"", "\n", "i", "f", "1", "\t", "<", std::string(1, '\0'), "\x1a"};
    const std::string openers[] = {"", "/*\n", "//", "\""};
    constexpr std::size_t k = sizeof alphabet / sizeof *alphabet;
    int failures = 0;
    for (const std::string& opener : openers) {
        for (std::size_t length = 0; length <= 4; ++length) {
            std::size_t combos = 1;
            for (std::size_t i = 0; i < length; ++i) combos *= k;
            for (std::size_t code = 0; code < combos && failures < 5; ++code) {
                std::string input = opener;
                for (std::size_t i = 0, c = code; i < length; ++i, c /= k) input += alphabet[c % k];
                ScanResult model = run(Scanner::model, input, 3);
                for (std::size_t chunk : {std::size_t(1), kWhole}) {
                    ScanResult engine = run(Scanner::engine, input, 3, chunk);
                    if (engine.html != model.html || engine.status != model.status) {
                        ADD_FAILURE() << mismatch("EveryShortString", input, 3, chunk, model, engine);
                        ++failures;
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace
