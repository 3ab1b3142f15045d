// What converting in chunks rests on: from every start condition, a conversion stopped
// at any line start ends exactly there, and a new engine that knows only the offset and
// the start condition of that line start goes on with the same bytes and the same
// status as one engine converting the whole text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_io.h"

namespace {

using Pos = ScannerEngine::Pos;

struct Converted {
    std::string html;
    ScanStatus status;
    std::vector<StartCondition> conditions;  // at each line start, when cut there
};

// `text` as the input from offset `base` on, in one span, from `condition`.
Converted whole(const std::string& text, Pos base, StartCondition condition) {
    HtmlCapture capture;
    installMarkerEmitters();
    std::string buffer = text + std::string(ScannerEngine::kSpanSlack, '\0');
    ScannerEngine engine(*emittersInForce);
    ScannerEngine::Span span{&buffer[0], &buffer[0] + text.size(), base, true, false};
    const char* p = span.begin;
    ScanStatus status = engine.convert(span, p, span.end, condition);
    return {capture.text(), status, {}};
}

// The same, one line per span, each with an engine of its own.
Converted lineByLine(const std::string& text, Pos base, StartCondition condition) {
    HtmlCapture capture;
    installMarkerEmitters();
    Converted result{"", ScanStatus::done, {}};
    std::size_t from = 0;
    while (result.status == ScanStatus::done && from < text.size()) {
        std::size_t lineFeed = text.find('\n', from);
        bool last = lineFeed == std::string::npos || lineFeed + 1 == text.size();
        std::size_t to = last ? text.size() : lineFeed + 1;
        std::string buffer = text.substr(from, to - from) + std::string(ScannerEngine::kSpanSlack, '\0');
        ScannerEngine engine(*emittersInForce);
        ScannerEngine::Span span{&buffer[0], &buffer[0] + (to - from), base + from, last, false};
        const char* p = span.begin;
        result.status = engine.convert(span, p, span.end, condition);
        if (result.status == ScanStatus::done && p != span.end) {
            ADD_FAILURE() << "a match ran past the line start at " << to;
            break;
        }
        result.conditions.push_back(condition);
        from = to;
    }
    result.html = capture.text();
    return result;
}

std::string repeated(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Lines that open, close or continue every construct, and lines near the limits, whose
// outcome depends on the offset of the piece ends.
std::vector<std::string> texts() {
    return {
        "int a = 1; // note <b>\n\"open\nstring\" /* one */ /* open\nstill */ x\n",
        "*/ while (x) { y = \"s\\\"\"; }\n// a\n/** doc\n * <p>\n */\n",
        std::string("\"\n\"\n/*\n*/\n//\n\t\r\n\0z <a\0>\n", 24),
        "/* a */ b /* c\n d */ e /* f */\n",
        "x */ \" /* \" */ // \"\n\"",
        "/*" + std::string(9000, 'c') + "*/\n" + "next line\n",
        std::string(8180, ' ') + "/* across the piece end */\n" + "int b;\n",
        std::string(8191, 'w') + "\nint c;\n",
        repeated("/*", 4094) + "\n/* x */\n",
        "public class A { /* " + std::string(5000, 'm') + "\n" + std::string(5000, 'n') + " */ }\n",
    };
}

const StartCondition conditions[] = {INITIAL, BLOCK_COMMENT, LINE_COMMENT, STRING_LITERAL};
const char* conditionNames[] = {"INITIAL", "BLOCK_COMMENT", "LINE_COMMENT", "STRING_LITERAL"};

TEST(LineStarts, AreTheWholeStateInEveryStartCondition) {
    const Pos bases[] = {0, 100, 8192 - 20, 3 * 8192 + 1};
    for (StartCondition condition : conditions) {
        for (const std::string& text : texts()) {
            for (Pos base : bases) {
                Converted one = whole(text, base, condition);
                Converted cut = lineByLine(text, base, condition);
                EXPECT_EQ(cut.status, one.status)
                    << conditionNames[condition] << ", base " << base << ": " << text.substr(0, 40);
                EXPECT_TRUE(cut.html == one.html)
                    << conditionNames[condition] << ", base " << base << ": " << text.substr(0, 40);
            }
        }
    }
}

// A line feed in any start condition is a match of its own: from each condition, a text
// of one line feed converts to exactly one line feed (a line comment ends with it) and
// the next line starts in a condition the rules define.
TEST(LineStarts, ALineFeedIsAMatchOfItsOwn) {
    const StartCondition after[] = {INITIAL, BLOCK_COMMENT, INITIAL, STRING_LITERAL};
    const char* html[] = {"\n", "\n", "\n</c>", "\n"};
    for (StartCondition condition : conditions) {
        Converted cut = lineByLine("\nx", 0, condition);
        ASSERT_EQ(cut.status, ScanStatus::done) << conditionNames[condition];
        ASSERT_EQ(cut.conditions.size(), 2u) << conditionNames[condition];
        EXPECT_EQ(cut.conditions[0], after[condition]) << conditionNames[condition];
        EXPECT_EQ(cut.html.substr(0, cut.html.find('x')), html[condition]) << conditionNames[condition];
    }
}

}  // namespace
