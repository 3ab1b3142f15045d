/*
 * Checks a UTF-8 writer that passes well-formed characters through and puts a character reference
 * in place of what a page may not hold. A helper drives the writer over the input, whole or in
 * pieces, and returns the text produced. A table of chosen cases pins both the writer and a plain
 * model to the same results, and the model then serves as the reference for random byte strings
 * cut at random places.
 */
#include "emit/utf8_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/output_stream.h"
#include "support/utf8_model.h"

namespace {

const std::string R = "&#xFFFD;";

// Bytes below 0x80 copied, the runs at and above it through the writer, as the HTML
// writer does; `cuts` splits the input into pieces there.
std::string written(const std::string& bytes, const std::vector<std::size_t>& cuts = {}) {
    // Declared outside the inner block so that the stream writing into it is gone before it is
    // returned.
    std::string html;
    {
        OutputStream out(&html);
        Utf8Writer writer;
        std::size_t from = 0;
        std::vector<std::size_t> ends = cuts;
        // The cuts must be ascending and within the input; with none, this end makes the whole
        // input one piece.
        ends.push_back(bytes.size());
        for (std::size_t to : ends) {
            const char* p = bytes.data() + from;
            const char* end = bytes.data() + to;
            // A sequence begun in the last piece has to be dealt with before the loop copies
            // anything. With E2 82 in one piece and z in the next, the replacement would otherwise
            // land after the z.
            if (writer.holding()) p = writer.resume(out, p, end, true);
            while (p < end) {
                // Where char is signed, 0x80 and above compare as negative without the cast and
                // would be copied raw.
                if (static_cast<unsigned char>(*p) < 0x80) {
                    out.write(p, 1);
                    ++p;
                } else {
                    p = writer.write(out, p, end, true);
                }
            }
            from = to;
        }
        // Input can end inside a sequence: F0 9F 99 still owes its one replacement here.
        writer.settle(out);
        out.flush();
    }
    return html;
}

// A cut sequence gives one replacement for the bytes that could still have begun a character, so
// E2 82 gives one. E0 80 AF gives three, since 80 cannot follow E0 and each byte then fails alone.
TEST(Utf8Text, EachReplacement) {
    struct Case {
        const char* name;
        std::string bytes, html;
    } cases[] = {
        {"two, three and four bytes pass", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x99\x82",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x99\x82"},
        {"U+FFFD itself passes", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"a stray continuation byte", "a\x80z", "a" + R + "z"},
        {"a lead byte that leads nothing", "\xFF\xFE\xF5", R + R + R},
        {"a sequence cut by an ASCII byte", "\xE2\x82z", R + "z"},
        {"a sequence cut by the end", "\xF0\x9F\x99", R},
        {"two cut sequences", "\xE2\x82\xE2\x82", R + R},
        {"overlong two bytes", "\xC0\xAF", R + R},
        {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
        {"overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R},
        {"an encoded surrogate", "\xED\xA0\x80", R + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"C1 controls, first and last", "\xC2\x80\xC2\x9F", R + R},
        {"U+00A0 after them passes", "\xC2\xA0", "\xC2\xA0"},
        {"noncharacters U+FDD0 and U+FDEF", "\xEF\xB7\x90\xEF\xB7\xAF", R + R},
        {"U+FDCF and U+FDF0 pass", "\xEF\xB7\x8F\xEF\xB7\xB0", "\xEF\xB7\x8F\xEF\xB7\xB0"},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", R + R},
        {"U+1FFFE and U+10FFFF", "\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF", R + R},
        {"U+1FFFD passes", "\xF0\x9F\xBF\xBD", "\xF0\x9F\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.bytes), c.html) << c.name;
        EXPECT_EQ(utf8PageText(c.bytes), c.html) << c.name << " (the naive rules)";
    }
}

// A character cut between pieces anywhere is written whole; a cut ill-formed one as if uncut.
TEST(Utf8Text, PiecesCutAnywhereGiveTheSame) {
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20261225);
    const unsigned char interesting[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBE, 0xBF, 0xC0, 0xC2,
                                         0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xB7, 'a'};
    for (int round = 0; round < 50000; ++round) {
        std::string bytes;
        std::size_t n = 1 + random() % 12;
        for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(interesting[random() % sizeof interesting]);
        std::vector<std::size_t> cuts;
        // Starting at 1 and stopping before the size leaves no piece empty; three bytes can be cut
        // at 1 and 2 at most.
        for (std::size_t at = 1; at < bytes.size(); ++at)
            if (random() % 2) cuts.push_back(at);
        std::string whole = utf8PageText(bytes);
        // The uncut run is checked first, so a failure on the next line alone points to the
        // handling of held bytes.
        ASSERT_EQ(written(bytes), whole) << testing::PrintToString(bytes);
        ASSERT_EQ(written(bytes, cuts), whole) << testing::PrintToString(bytes) << " in pieces";
    }
}

}  // namespace
