// How Java text is cut into pieces, shown with one-letter decorations per kind:
// <k> keyword, <t> type, <n> number, <c> comment, <s> string. "\n" in a comment run
// closed by a line feed shows the line comment's closing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/scan_string.h"
#include "scanner/java_words.h"
#include "support/test_io.h"

namespace {

ScanResult scanMarked(Scanner scanner, const std::string& input, int tabs = 0) {
    installMarkerEmitters();
    ScanOptions options;
    options.tabs = tabs;
    return scanString(scanner, input, options);
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
    int tabs = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every case holds for the engine, for the naive model and for the conversion in chunks.
class ScannerCase : public testing::TestWithParam<std::tuple<Case, Scanner>> {};

TEST_P(ScannerCase, WritesExpectedHtml) {
    const Case& c = std::get<0>(GetParam());
    ScanResult r = scanMarked(std::get<1>(GetParam()), c.input, c.tabs);
    EXPECT_EQ(r.html, c.expected);
    EXPECT_EQ(r.status, ScanStatus::done);
}

using namespace std::string_literals;

const Case cases[] = {
    // words
    {"PlainIdentifiers", "classic int2 _if Int true", "classic int2 _if Int true"},
    {"KeywordBeforeParen", "if(", "<k>if</k>("},
    {"KeywordAfterNumber", "1if", "<n>1</n><k>if</k>"},
    {"KeywordAfterDollar", "$if", "$<k>if</k>"},
    {"KeywordAfterHighByte", "\xE9while", "\xE9<k>while</k>"},
    {"TypeNames", "int byte boolean char long float double short void",
     "<t>int</t> <t>byte</t> <t>boolean</t> <t>char</t> <t>long</t> <t>float</t> <t>double</t> <t>short</t> "
     "<t>void</t>"},
    {"LongestKeyword", "synchronized instanceof", "<k>synchronized</k> <k>instanceof</k>"},
    // numbers
    {"Decimals", "3.14", "<n>3</n>.<n>14</n>"},
    {"Hex", "0x1F", "<n>0</n>x1F"},
    {"Suffix", "10L", "<n>10</n>L"},
    {"Exponent", "1e5", "<n>1</n>e5"},
    {"DigitsInsideIdentifier", "x1", "x1"},
    // one-line comments
    {"TwoCommentsOneLine", "/* a */ b /* c */", "<c>/* a */ b /* c */</c>"},
    {"StrayCloser", "/* a */ b */ c", "<c>/* a */ b */</c> c"},
    {"EmptyComment", "if/**/else", "<k>if</k><c>/**/</c><k>else</k>"},
    {"SlashStarSlashIsNotClosed", "/*/ y", "<c>/*/ y"},
    {"EscapesInsideOneLineComment", "/* a<b */", "<c>/* a&lt;b */</c>"},
    {"TabInsideOneLineComment", "/*\t*/", "<c>/*  */</c>", 2},
    {"CommentClosesOnlyOnItsLine", "/* a\n */ int", "<c>/* a\n */</c> <t>int</t>"},
    // block comments
    {"MultiLine", "/* a\nint b */ int", "<c>/* a\nint b */</c> <t>int</t>"},
    {"NestedOpenerKeepsRunOpen", "/* a\n/* b\n*/ x", "<c>/* a\n<c>/* b\n*/</c> x"},
    {"OneLinePieceInsideBlock", "/*\n x /* y */ z */\nint", "<c>/*\n x <c>/* y */ z */</c>\nint"},
    {"StarSlashStar", "/*\n*/*", "<c>/*\n*/</c>*"},
    {"CloserInInitialIsPlain", "*/", "*/"},
    // line comments
    {"LineComment", "// a // b\nx", "<c>// a // b\n</c>x"},
    {"BlockOpenerInLineComment", "// see /* here\nint */ int", "<c>// see <c>/* here\nint */</c> <t>int</t>"},
    {"OneLineCommentInLineComment", "// a /* b */ c\nint", "<c>// a <c>/* b */</c> c\n</c><t>int</t>"},
    {"LineCommentAtEndWithoutLineFeed", "x // y", "x <c>// y"},
    {"SlashesAfterLineComment", "///*\n", "<c>//<c>/*\n"},
    // strings
    {"String", "s = \"a<b\";", "s = <s>\"a&lt;b\"</s>;"},
    {"BackslashDoesNotEscape", "\"a\\\"b\"", "<s>\"a\\\"</s>b<s>\""},
    {"CharLiteralQuote", "'\"'", "'<s>\"'"},
    {"NothingSpecialInString", "\"if 12 // x\"", "<s>\"if 12 // x\"</s>"},
    {"OneLineCommentInString", "\"s /* t */ u\"", "<s>\"s <c>/* t */</c> u\"</s>"},
    {"BlockOpenerLeavesString", "\"a /* b\n\" */ int", "<s>\"a <c>/* b\n\" */</c> <t>int</t>"},
    {"StringOverLines", "\"a\nb\"", "<s>\"a\nb\"</s>"},
    // strings with bytes that plain text escapes, expands or drops, taken without leaving code
    {"EscapesInString", "\"<a>\tb\r\"", "<s>\"&lt;a&gt;  b\"</s>", 2},
    {"EscapedStringsBackToBack", "\"<\"\">\"\"\"", "<s>\"&lt;\"</s><s>\"&gt;\"</s><s>\"\"</s>"},
    {"ZeroByteInString", "\"a\0b<\""s, "<s>\"ab&lt;\"</s>"},
    {"EscapedStringOverBlockEnd", std::string(60, ' ') + "\"a<b c<d\" x",
     std::string(60, ' ') + "<s>\"a&lt;b c&lt;d\"</s> x"},
    {"EscapeThenSlashInString", "\"a<b/c\"", "<s>\"a&lt;b/c\"</s>"},
    // escaping and bytes
    {"Operators", "x<y && a>b", "x&lt;y && a&gt;b"},
    {"TabKept", "\tx", "\tx"},
    {"TabExpanded", "\tx", "    x", 4},
    {"TabDropped", "\tx", "x", -1},
    {"CarriageReturnsRemoved", "a\r\nb\r", "a\nb"},
    {"Byte26EndsInput", "int a;\x1a int b;", "<t>int</t> a;"},
    {"ZeroByteAlone", "a\0b"s, "ab"},
    {"ZeroByteInsideComment", "/* a\0b */"s, "<c>/* ab */</c>"},
    {"ZeroByteInsideLineComment", "// a\0b\n"s, "<c>// ab\n</c>"},
    {"HighBytes", "\x80\xff", "\x80\xff"},
    // unclosed at the end
    {"EmptyInput", "", ""},
    {"UnclosedBlock", "/* a", "<c>/* a"},
    {"UnclosedString", "\"abc", "<s>\"abc"},
};

INSTANTIATE_TEST_SUITE_P(Rules, ScannerCase,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values(Scanner::engine, Scanner::model, Scanner::chunked)),
                         [](const testing::TestParamInfo<std::tuple<Case, Scanner>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    scannerName(std::get<1>(info.param));
                         });

TEST(Scanner, DefaultStylesOnTheWorkedLine) {
    ScanResult r = scanText("int x = 10; // note <b>\n");
    EXPECT_EQ(r.status, ScanStatus::done);
    EXPECT_EQ(r.html,
              "<font color=#009900>int</font> x = <font color=#CC33CC>10</font>; "
              "<font color=#9A1900>// note &lt;b&gt;\n</font>");
}

TEST(Scanner, CrLfAndLfGiveTheSameHtml) {
    std::string lf = "/* a */\nclass A {\n\tint x; // y\n}\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(scanText(crlf).html, scanText(lf).html);
}

TEST(Scanner, KeywordAcrossPieceEnd) {
    // "while" starts 3 characters before the first piece end.
    std::string input(8189, ' ');
    input += "while";
    EXPECT_EQ(scanMarked(Scanner::engine, input).html, input.substr(0, 8189) + "<k>while</k>");
}

TEST(Scanner, OutputDoesNotDependOnReadSizes) {
    std::string input;
    for (int i = 0; i < 3000; ++i) input += "/* c */ int x\r\n = \"s\" // t\n/*\n*/ if (a<b) 12;\t";
    std::string whole = scanText(input).html;
    for (std::size_t chunk : {1u, 3u, 4096u, 8193u}) EXPECT_EQ(scanText(input, 0, chunk).html, whole) << chunk;
}

TEST(Scanner, ReadFailureIsReportedAfterTheTextBeforeIt) {
    createEmitters();
    ScanOptions failing;
    failing.failAfter = 12;
    ScanResult r = scanString(Scanner::engine, "int a;\nint b", failing);
    EXPECT_EQ(r.status, ScanStatus::inputFailed);
    // "b" still looks for more letters when the input fails, so it is not written.
    EXPECT_EQ(r.html, "<font color=#009900>int</font> a;\n<font color=#009900>int</font> ");
}

}  // namespace

namespace {

// The scanners' look-ups of words in their buffers give what the lists say, whatever
// bytes follow the word: every listed word, and each changed in one letter, cut short or
// made longer, and a few words that begin with no lower-case letter (-modern looks up
// every word of up to twelve bytes).
TEST(JavaWords, LookUpInTheBufferAgreesWithTheLists) {
    std::vector<std::string> words = {"_", "$", "a", "Z", "_x", "$x", "Int", "INT", "x1", "int1"};
    for (const char* w : javaKeywords) words.push_back(w);
    for (const char* w : javaTypeNames) words.push_back(w);
    for (const char* w : javaModernKeywords) words.push_back(w);
    std::vector<std::string> tried;
    for (const std::string& w : words) {
        tried.push_back(w);
        tried.push_back(w.substr(0, w.size() - 1));
        tried.push_back(w + "s");
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::string changed = w;
            changed[i] = changed[i] == 'z' ? 'a' : static_cast<char>(changed[i] + 1);
            tried.push_back(changed);
        }
    }
    for (const std::string& w : tried) {
        if (w.empty() || w.size() > kLongestJavaWord) continue;
        for (char after : {'\0', 'e', '\xff'}) {
            std::string buffer = w + std::string(16, after);
            EXPECT_EQ(classifyReadableModernWord(buffer.data(), w.size()), classifyModernWord(w.data(), w.size())) << w;
            if (w.size() < 2 || w[0] < 'a' || w[0] > 'z') continue;  // never looked up by the default scanner
            EXPECT_EQ(classifyReadableWord(buffer.data(), w.size()), classifyWord(w.data(), w.size())) << w;
        }
    }
}

}  // namespace
