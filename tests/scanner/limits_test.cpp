// The token limit around the ends of the 8192-character pieces a file is read in: a
// match of 8192 or more characters fails, and so does an attempt that has to look at a
// piece end (the true end of the input included) or at a zero byte with 8191 or more of
// its characters before that point. A failing scan has written everything before the
// failing attempt and nothing of it. Kinds are marked <k> keyword, <t> type, <n> number,
// <c> comment, <s> string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scan_string.h"
#include "support/test_io.h"

namespace {

constexpr std::size_t kPiece = 8192;

std::string spaces(std::size_t n) { return std::string(n, ' '); }
std::string word(std::size_t n) { return std::string(n, 'w'); }
std::string digitRun(std::size_t n) { return std::string(n, '7'); }
std::string number(std::size_t n) { return "<n>" + digitRun(n) + "</n>"; }
std::string repeated(const std::string& s, std::size_t times) {
    std::string r;
    for (std::size_t i = 0; i < times; ++i) r += s;
    return r;
}
const std::string zero(1, '\0');

struct Limit {
    std::string name;
    std::string input;
    ScanStatus status;
    std::string html;
};

void PrintTo(const Limit& c, std::ostream* os) { *os << c.name; }

const ScanStatus ok = ScanStatus::done;
const ScanStatus tooLarge = ScanStatus::tokenTooLarge;

std::vector<Limit> limitCases() {
    std::vector<Limit> cases;
    auto add = [&](std::string name, std::string input, ScanStatus status, std::string html) {
        cases.push_back({std::move(name), std::move(input), status, std::move(html)});
    };

    // Identifiers and digit runs followed by ";": the attempt looks at the ';'.
    for (std::size_t at : {0, 1, 2, 100, 8191, 8192, 8193}) {
        std::string lead = spaces(at);
        std::string where = "At" + std::to_string(at);
        // An 8191-character run fails only where the byte after it is a piece end.
        bool endsAtPieceEnd = (at + 8191) % kPiece == 0;
        add("Word8190" + where, lead + word(8190) + ";", ok, lead + word(8190) + ";");
        add("Word8191" + where, lead + word(8191) + ";", endsAtPieceEnd ? tooLarge : ok,
            endsAtPieceEnd ? lead : lead + word(8191) + ";");
        add("Word8192" + where, lead + word(8192) + ";", tooLarge, lead);
        add("Digits8191" + where, lead + digitRun(8191) + ";", endsAtPieceEnd ? tooLarge : ok,
            endsAtPieceEnd ? lead : lead + number(8191) + ";");
        add("Digits8192" + where, lead + digitRun(8192) + ";", tooLarge, lead);
    }

    // At the true end of the input the attempt looks past the run, at the end itself.
    add("Word8191AtTrueEnd", word(8191), tooLarge, "");
    add("Word8190AtTrueEnd", word(8190), ok, word(8190));
    add("Word8191AtTrueEndAfter100", spaces(100) + word(8191), tooLarge, spaces(100));
    add("Digits8191AtTrueEnd", digitRun(8191), tooLarge, "");
    add("Word8191EndedByByte26", word(8191) + "\x1a;", tooLarge, "");
    add("Word8190EndedByByte26", word(8190) + "\x1a;", ok, word(8190));

    // Identifiers count in every condition; digits are single plain bytes outside code.
    add("Word8191InString", "\"" + word(8191) + "\"", tooLarge, "<s>\"");
    add("Word8191InBlockComment", "/*\n" + word(8191) + "*/", ok, "<c>/*\n" + word(8191) + "*/</c>");
    add("DigitsInBlockCommentHaveNoLimit", "/*\n" + digitRun(9000) + "*/", ok, "<c>/*\n" + digitRun(9000) + "*/</c>");

    // Piece ends are counted in characters after carriage returns are removed.
    add("CarriageReturnsDoNotCount", repeated("\r", 50) + " " + word(8191) + ";", tooLarge, " ");

    // A zero byte right after the run is looked at like a piece end.
    add("Word8191ThenZero", word(8191) + zero + ";", tooLarge, "");
    add("Word8190ThenZero", word(8190) + zero + ";", ok, word(8190) + ";");
    add("Word8191ThenZeroAfter100", spaces(100) + word(8191) + zero, tooLarge, spaces(100));
    add("Digits8191ThenZero", digitRun(8191) + zero, tooLarge, "");
    add("ZeroFarIntoBlockComment", "/*\n" + spaces(9000) + zero + "x", ok, "<c>/*\n" + spaces(9000) + "x");

    // After "/*" the attempt looks along the rest of the line for a later "*/", so a
    // long line fails where 8191 characters from the "/*" reach a piece end, even when
    // the comment closes at once.
    const std::string shortComment = "/* a */";
    const std::string shortHtml = "<c>/* a */</c>";
    auto line = [&](std::size_t at, std::size_t lineFeedAt) {
        return spaces(at) + shortComment + spaces(lineFeedAt - at - shortComment.size()) + "\n";
    };
    auto lineHtml = [&](std::size_t at, std::size_t lineFeedAt) {
        return spaces(at) + shortHtml + spaces(lineFeedAt - at - shortComment.size()) + "\n";
    };
    add("SlashStarLineToPieceEndAt0", line(0, 8192), tooLarge, "");
    add("SlashStarLineShortOfPieceEndAt0", line(0, 8191), ok, lineHtml(0, 8191));
    add("SlashStarLineToPieceEndAt1", line(1, 8192), tooLarge, spaces(1));
    add("SlashStarLineShortOfPieceEndAt1", line(1, 8191), ok, lineHtml(1, 8191));
    // 8190 characters before the piece end, and no other end before the line feed.
    add("SlashStarLongLineOverPieceEndAt2", line(2, 8199), ok, lineHtml(2, 8199));
    add("SlashStarLineToPieceEndAt8191", line(8191, 16384), tooLarge, spaces(8191));
    add("SlashStarLineShortOfPieceEndAt8191", line(8191, 16383), ok, lineHtml(8191, 16383));
    add("SlashStarLineToPieceEndAt8192", line(8192, 16384), tooLarge, spaces(8192));
    add("SlashStarLineShortOfPieceEndAt8192", line(8192, 16383), ok, lineHtml(8192, 16383));
    add("SlashStarLineToTrueEnd", spaces(100) + shortComment + spaces(8184), tooLarge, spaces(100));
    add("SlashStarLineShortOfTrueEnd", spaces(100) + shortComment + spaces(8183), ok,
        spaces(100) + shortHtml + spaces(8183));
    add("SlashStarLineWithZeroAtLimit", spaces(100) + shortComment + spaces(8184) + zero + "b\n", tooLarge,
        spaces(100));
    add("SlashStarLineWithZeroShortOfLimit", spaces(100) + shortComment + spaces(8183) + zero + "b\n", ok,
        spaces(100) + shortHtml + spaces(8183) + "b\n");

    // One comment piece of the largest size, and one over it where the look-ahead passes:
    // the blanks before it are written once, and nothing of the piece.
    add("OneLineComment8191", "/*" + spaces(8187) + "*/\n", ok, "<c>/*" + spaces(8187) + "*/</c>\n");
    add("OneLineComment8192", spaces(2) + "/*" + spaces(8188) + "*/\n", tooLarge, spaces(2));
    // A line of "/*" is closed by its last "*/" pair.
    add("RepeatedOpenersToPieceEnd", repeated("/*", 4096) + "\n", tooLarge, "");
    add("RepeatedOpenersShortOfPieceEnd", repeated("/*", 4095) + "\n", ok, "<c>" + repeated("/*", 4094) + "/</c>*\n");
    add("RepeatedOpeners8191PieceAcrossPieceEnd", spaces(2) + repeated("/*", 4096) + "\n", ok,
        spaces(2) + "<c>" + repeated("/*", 4095) + "/</c>*\n");

    // Short pieces are matched across piece ends as if the input came whole.
    add("KeywordAcrossPieceEnd", spaces(8189) + "while;", ok, spaces(8189) + "<k>while</k>;");
    add("KeywordFromLastCharOfPiece", spaces(8191) + "while", ok, spaces(8191) + "<k>while</k>");
    add("TypeAtTrueEndOnPieceEnd", spaces(8189) + "int", ok, spaces(8189) + "<t>int</t>");
    add("LongerWordAcrossPieceEnd", spaces(8189) + "whiles", ok, spaces(8189) + "whiles");
    return cases;
}

ScanResult scanMarked(Scanner scanner, const std::string& input, std::size_t readSize = 1 << 20) {
    installMarkerEmitters();
    ScanOptions options;
    options.readSize = readSize;
    return scanString(scanner, input, options);
}

class LimitCase : public testing::TestWithParam<Limit> {};

TEST_P(LimitCase, StatusAndOutputBeforeTheFailure) {
    const Limit& c = GetParam();
    for (std::size_t chunk : {std::size_t(1), std::size_t(4096), std::size_t(1) << 20}) {
        ScanResult r = scanMarked(Scanner::engine, c.input, chunk);
        EXPECT_EQ(r.status, c.status) << "reads of " << chunk;
        EXPECT_TRUE(r.html == c.html) << "reads of " << chunk << ": " << firstDifference(r.html, c.html);
    }
}

// The reference model must agree with every hand-written expectation, or the
// differential test proves nothing here.
TEST_P(LimitCase, ModelAgrees) {
    const Limit& c = GetParam();
    ScanResult r = scanMarked(Scanner::model, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.html == c.html) << firstDifference(r.html, c.html);
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitCase, testing::ValuesIn(limitCases()),
                         [](const testing::TestParamInfo<Limit>& info) { return info.param.name; });

}  // namespace
