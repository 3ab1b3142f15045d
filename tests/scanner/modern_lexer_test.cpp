// The modern lexer: hand-made edge cases with their expected spans, the same calls
// however the input is cut into reads, the input given back whole on any bytes, and a
// naive reference on many generated Java-like inputs.
//
// QUILLMARK_DIFFERENTIAL_SCALE scales the number of generated cases, as for the
// default scanner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "modern_naive_model.h"
#include "scanner/modern_lexer.h"
#include "scanner/token_recorder.h"
#include "support/test_io.h"

namespace {

struct Scan {
    TokenRecorder sink;
    ScanStatus status;
};

Scan lex(const std::string& input, std::size_t chunk = 1 << 20, long failAfter = -1, bool identifiers = true,
         bool lineFeeds = true) {
    Scan s;
    s.sink.identifiers = identifiers;
    s.sink.lineFeeds = lineFeeds;
    MemorySource source(input, chunk, failAfter);
    s.status = scanModern(source, s.sink);
    s.sink.finish();
    return s;
}

std::string render(const std::string& input) { return lex(input).sink.render(); }

int scaled(int cases) {
    const char* factor = std::getenv("QUILLMARK_DIFFERENTIAL_SCALE");
    double f = factor != nullptr && *factor != '\0' ? std::atof(factor) : 1;
    int n = static_cast<int>(cases * f);
    return n < 1 ? 1 : n;
}

struct Case {
    const char* input;
    const char* expected;
};

// k keyword, t type, s string, c comment, n number, i identifier; everything else plain.
const Case cases[] = {
    // Quotes inside literals.
    {R"(c = '"'; s = "x";)", R"(i{c} = s{'"'}; i{s} = s{"x"};)"},
    {R"(c = '\''; d = 'a';)", R"(i{c} = s{'\''}; i{d} = s{'a'};)"},
    {R"(s = "a\"b" + 1;)", R"(i{s} = s{"a\"b"} + n{1};)"},
    {R"(s = "/*"; int x; /* c */)", R"(i{s} = s{"/*"}; t{int} i{x}; c{/* c */})"},
    {R"(s = "\\"; int y;)", R"(i{s} = s{"\\"}; t{int} i{y};)"},
    {R"(s = "\\\"" + "";)", R"(i{s} = s{"\\\""} + s{""};)"},
    {R"(x = "//" + 'a' // c)", R"(i{x} = s{"//"} + s{'a'} c{// c})"},
    // Text blocks: the opening needs a line end; \""" and \<line end> stay inside.
    {"t = \"\"\"\n  a \\\"\"\" b\n  \"\"\";", "i{t} = s{\"\"\"\n  a \\\"\"\" b\n  \"\"\"};"},
    {"t = \"\"\" \t\n  x\\\n  y\"\"\"z", "i{t} = s{\"\"\" \t\n  x\\\n  y\"\"\"}i{z}"},
    {"t = \"\"\"\nq\"\"\"\"", "i{t} = s{\"\"\"\nq\"\"\"}s{\"}"},
    {"t = \"\"\"x\"\"\";", "i{t} = \"\"\"i{x}\"\"\";"},
    {"t = \"\"\" x", "i{t} = \"\"\" i{x}"},
    // Unicode escapes classify as the compiler reads them; the text stays as written.
    {R"(s = \u0022a\u0022; i\u006Et x;)", R"(i{s} = s{\u0022a\u0022}; t{i\u006Et} i{x};)"},
    {R"(\u002F\u002F c)", R"(c{\u002F\u002F c})"},
    {R"(/\u002A c *\u002F int)", R"(c{/\u002A c *\u002F} t{int})"},
    {R"(x \\u0022 y)", R"(i{x} \\i{u0022} i{y})"},
    {R"(x \\\u0022 y)", R"(i{x} \\s{\u0022 y})"},
    {R"(s = "\u005c"" x)", R"(i{s} = s{"\u005c""} i{x})"},
    // A broken escape (u's and no four hex digits) is passed over: it goes with what
    // comes before it, inside a token or not.
    {R"(\uuu0030 \u00 \u)", R"(n{\uuu0030} \u00 \u)"},
    {R"(char\u x; \u\u0035cl\u0061ss)", R"(t{char\u} i{x}; \un{\u0035}k{cl\u0061ss})"},
    {R"("s"\u1x; '\t'\uuz /**/\u; 1\uuz2)", R"(s{"s"\u1}i{x}; s{'\t'\uu}i{z} c{/**/\u}; n{1\uu}i{z2})"},
    // Hex digits of any script in an escape: \u0069 is 'i'.
    {"\\u\xd9\xa0\xd9\xa0\xd9\xa6\xd9\xa9nt z;", "t{\\u\xd9\xa0\xd9\xa0\xd9\xa6\xd9\xa9nt} i{z};"},
    // An escaped line end is a character literal's content; a raw one ends the literal.
    {R"(c = '\u000a'; d = '\u000d';)", R"(i{c} = s{'\u000a'}; i{d} = s{'\u000d'};)"},
    {"c = '\n';", "i{c} = s{'}\ns{';}"},
    {"// a \\u000a int x", "c{// a }\\u000a t{int} i{x}"},
    // Numbers.
    {"0x1.8p3 0x1P-2f 0x.8p1 0xFFL 0x1_f", "n{0x1.8p3} n{0x1P-2f} n{0x.8p1} n{0xFFL} n{0x1_f}"},
    {"1_000L 1l 123 0 00 077 0_7", "n{1_000L} n{1l} n{123} n{0} n{00} n{077} n{0_7}"},
    {".5e-3f 1. 1.5 1e10 1E+2d 2F 3D 1.e5", "n{.5e-3f} n{1.} n{1.5} n{1e10} n{1E+2d} n{2F} n{3D} n{1.e5}"},
    {"0b1010 0B1 0b1_0L", "n{0b1010} n{0B1} n{0b1_0L}"},
    {"a.b...c..d 1..2", "i{a}.i{b}...i{c}..i{d} n{1.}n{.2}"},
    // Ill-formed numbers keep the compiler's bounds.
    {"0x; 1e; 09; 1_; 0b; 0b2; 0779; 089L; 09.5; 08e1",
     "n{0x}; n{1e}; n{0}n{9}; n{1_}; n{0b}; n{0b2}; n{077}n{9}; n{0}n{89L}; n{09.5}; n{08e1}"},
    {"1f2 0x1G 1e+ 0x1.", "n{1f}n{2} n{0x1}i{G} n{1e+} n{0x1.}"},
    // Words.
    {"assert enum strictfp _ const goto true false null",
     "k{assert} k{enum} k{strictfp} k{_} k{const} k{goto} k{true} k{false} k{null}"},
    {"boolean byte char short int long float double void",
     "t{boolean} t{byte} t{char} t{short} t{int} t{long} t{float} t{double} t{void}"},
    {"var record yield sealed permits non-sealed when module",
     "i{var} i{record} i{yield} i{sealed} i{permits} i{non}-i{sealed} i{when} i{module}"},
    {"__ _x x_ $ int2 Int intx", "i{__} i{_x} i{x_} i{$} i{int2} i{Int} i{intx}"},
    {"int\xc3\xb6 \xc3\xb6int int \xc3\xb6", "i{int\xc3\xb6} i{\xc3\xb6int} t{int} i{\xc3\xb6}"},
    {"int\xe2\x82\xac x int\xc2\xab",
     "i{int\xe2\x82\xac} i{x} t{int}\xc2\xab"},                    // currency signs are letters, quotation marks not
    {"in\xe2\x80\x8bt in\x01t", "t{in\xe2\x80\x8bt} t{in\x01t}"},  // ignorable characters are left out
    {"int\\uD835\\uDC00 int\xf0\x9d\x90\x80", "i{int\\uD835\\uDC00} i{int\xf0\x9d\x90\x80}"},
    // Broken escapes between the halves of an escaped pair are passed over with them.
    {"x\\uD835\\u\\uu1\\uDC00 \\uD835\\u\\u0031", "i{x\\uD835\\u\\uu1\\uDC00} \\uD835\\un{\\u0031}"},
    {"int\xff int\xc3", "t{int}\xff t{int}\xc3"},  // bytes that are no UTF-8
    // Annotations: "@" and a name that is no keyword, qualified or not, written without gaps.
    {"@Override void f() {}", "a{@Override} t{void} i{f}() {}"},
    {"@a.b.C(x = 1) @interface A", "a{@a.b.C}(i{x} = n{1}) @k{interface} i{A}"},
    {"@ A @A.class @A.5 @A..b @A.int @A. B", "@ i{A} a{@A}.k{class} a{@A}n{.5} a{@A}..i{b} a{@A}.t{int} a{@A}. i{B}"},
    {"@\\u0041.\\u0062 x@y@z", "a{@\\u0041.\\u0062} i{x}a{@y}a{@z}"},
    {"\\u0040A /* @A */ \"@A\" @A\n.B", "a{\\u0040A} c{/* @A */} s{\"@A\"} a{@A}\n.i{B}"},
    {"@SuppressWarningsAndMoreThanTwelve @A\xc3\xa4.\xc3\xb6",
     "a{@SuppressWarningsAndMoreThanTwelve} a{@A\xc3\xa4.\xc3\xb6}"},
    // Comments.
    {"/**/int/***/ /*/ x */", "c{/**/}t{int}c{/***/} c{/*/ x */}"},
    {"a/b /=c", "i{a}/i{b} /=i{c}"},
    // Unterminated forms.
    {"s = \"abc\nint", "i{s} = s{\"abc}\nt{int}"},
    {"c = 'ab\r\nint", "i{c} = s{'ab}\r\nt{int}"},
    {"s = \"abc", "i{s} = s{\"abc}"},
    {"s = \"a\\", "i{s} = s{\"a\\}"},
    {"/* a\n b", "c{/* a\n b}"},
    {"t = \"\"\"\n a\n", "i{t} = s{\"\"\"\n a}\n"},
    {"'", "s{'}"},
    {"\"", "s{\"}"},
    // Line ends of every kind, inside and outside tokens.
    {"int\r\nx\rint\n/* a\r\n b\r c */", "t{int}\r\ni{x}\rt{int}\nc{/* a\r\n b\r c */}"},
    {"// a\r// b\r\n", "c{// a}\rc{// b}\r\n"},
    // Byte 26 (raw or escaped) where a token would begin ends the compiler's scan: the
    // rest is plain. Inside a word it is passed over.
    {"int\x1a x \x1a int", "t{int\x1a} i{x} \x1a int"},
    {"int x;\x1aint y; /* a\n*/ \"s\"", "t{int} i{x};\x1aint y; /* a\n*/ \"s\""},
    {R"(int x; \u001a int y;)", R"(t{int} i{x}; \u001a int y;)"},
    // Digits of other scripts make numbers, as the compiler reads them (and reports them).
    {"a = \xd9\xa3; b = 1\xd9\xa3; c = .\xd9\xa3; d = 0\xd9\xa7\xd9\xa8; e = 0x\xd9\xa3\xef\xbc\xa1; f = x\xd9\xa3;",
     "i{a} = n{\xd9\xa3}; i{b} = n{1\xd9\xa3}; i{c} = n{.\xd9\xa3}; i{d} = n{0\xd9\xa7}n{\xd9\xa8}; "
     "i{e} = n{0x\xd9\xa3\xef\xbc\xa1}; i{f} = i{x\xd9\xa3};"},
    {"g = \xf0\x9d\x9f\x8f; h = \\u0663.5;", "i{g} = n{\xf0\x9d\x9f\x8f}; i{h} = n{\\u0663.5};"},
};

TEST(ModernLexer, HandMadeCases) {
    for (const Case& c : cases) {
        Scan s = lex(c.input);
        EXPECT_EQ(s.sink.render(), c.expected) << "input: " << c.input;
        EXPECT_EQ(s.sink.fault, "") << "input: " << c.input;
        EXPECT_EQ(s.status, ScanStatus::done);
    }
}

TEST(ModernLexer, NulBytesAreOrdinary) {
    // NUL is one of the characters an identifier passes over.
    EXPECT_EQ(render(std::string("x \0int\0 \"\0\"", 11)), std::string("i{x} \0t{int\0} s{\"\0\"}", 20));
}

const std::size_t chunkSizes[] = {1, 2, 3, 7, 4096};

void expectSameCalls(const std::string& input) {
    Scan whole = lex(input);
    for (std::size_t chunk : chunkSizes) {
        Scan cut = lex(input, chunk);
        ASSERT_EQ(cut.sink.events, whole.sink.events) << "reads of " << chunk << " bytes: " << input;
        ASSERT_EQ(cut.status, whole.status);
    }
}

TEST(ModernLexer, ReadsOfAnySizeGiveTheSameCalls) {
    for (const Case& c : cases) expectSameCalls(c.input);
}

TEST(ModernLexer, LineEndSplitAcrossReads) {
    // Reads of 2 bytes end between the carriage return and the line feed.
    for (const char* input : {"a\r\nb", "/*\r\n*/", "\"\"\"\r\nx\"\"\""}) {
        Scan s = lex(input, 2);
        std::vector<std::string> ends;
        for (const TokenEvent& e : s.sink.events)
            if (e.type == TokenEvent::Type::lineEnd) ends.push_back(e.bytes);
        EXPECT_EQ(ends, std::vector<std::string>{"\r\n"}) << input;
        EXPECT_EQ(s.sink.source(), input);
    }
    EXPECT_EQ(lex("x\r", 1).sink.render(), "i{x}\r");
}

TEST(ModernLexer, ReadErrorPassesOnWhatWasRead) {
    const std::string input = "int x; /* a comment that the read error cuts */ int y;";
    for (std::size_t chunk : chunkSizes) {
        for (long failAfter : {0L, 3L, 12L, 30L}) {
            Scan s = lex(input, chunk, failAfter);
            EXPECT_EQ(s.status, ScanStatus::inputFailed);
            EXPECT_EQ(s.sink.fault, "");
            EXPECT_EQ(s.sink.source(), input.substr(0, static_cast<std::size_t>(failAfter)));
        }
    }
    EXPECT_EQ(lex(input, 1 << 20, 12).sink.render(), "t{int} i{x}; c{/* a }");
    EXPECT_EQ(lex(input, 1 << 20, 2).sink.render(), "i{in}");  // a word cut short is no keyword
}

TEST(ModernLexer, AnyBytesComeBackWhole) {
    std::mt19937 random(20261224);
    for (int i = 0; i < scaled(300); ++i) {
        std::string input(random() % 600, '\0');
        for (char& b : input) b = static_cast<char>(random() % 7 == 0 ? "\\u\"'/*\r\n"[random() % 8] : random());
        Scan s = lex(input, 1 + random() % 50);
        ASSERT_EQ(s.sink.fault, "") << "case " << i;
        ASSERT_EQ(s.sink.source(), input) << "case " << i;
    }
}

// Java-like text from fragments that reach every rule and its edges.
std::string generate(std::mt19937& random) {
    static const char* const fragments[] = {
        "int",
        "i\\u006et",
        "in\\u0000t",
        "true",
        "_",
        "__",
        "enum",
        "var",
        "int\xc3\xb6",
        "\xc3\xb6",
        "in\xe2\x80\x8bt",
        "x\\uD835\\uDC00",
        "int\xf0\x9d\x90\x80",
        "goto",
        "x",
        "assert",
        "void",
        "0",
        "1",
        "7",
        "8",
        "9",
        "_",
        "x",
        "b",
        ".",
        "e",
        "p",
        "+",
        "-",
        "f",
        "d",
        "L",
        "a",
        "0x",
        "0b",
        "1.5e",
        "\\u0030",
        "/",
        "*",
        "/*",
        "*/",
        "//",
        "\"",
        "'",
        "\\",
        "\\\\",
        "\\u0022",
        "\\u002F",
        "\\u002A",
        "\"\"\"",
        "\"\"\"\n",
        "\\u005c",
        "\\\\u0022",
        "\\u000a",
        "\\uu0041",
        "\\u00",
        "\\u",
        "\\uD800",
        "\\\"",
        "\\'",
        " ",
        " ",
        "\t",
        "\f",
        "\n",
        "\r\n",
        "\r",
        ";",
        "(",
        "...",
        "..",
        "\x1a",
        "\xff",
        "\xe2\x82",
        "'a'",
        "''",
        "'\\n'",
        "'\\''",
        "'\\u'",
        "\"\"\"x",
        "\"\"\" \n",
        "\\\\\\u0041",
        "\\uuuu",
        "a\\u0062",
        "\\u1x",
        "\\u001a",
        "\xd9\xa3",
        "\\u0663",
        "\\u\xd9\xa0\xd9\xa0\xd9\xa6\xd9\xa9",
        "0x\xef\xbc\xa1",
        "\xf0\x9d\x9f\x8f",
        "'\\u000a'",
        "@",
        "@A",
        "@interface",
        "\\u0040",
        "\\u002e",
    };
    std::string s;
    int n = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) s += fragments[random() % (sizeof fragments / sizeof fragments[0])];
    return s;
}

TEST(ModernLexer, AgreesWithTheNaiveModel) {
    std::mt19937 random(11);
    for (int i = 0; i < scaled(4000); ++i) {
        std::string input = generate(random);
        TokenRecorder model = modern_naive::scan(input);
        std::size_t chunk = chunkSizes[random() % 5];
        Scan s = lex(input, chunk);
        ASSERT_EQ(s.sink.fault, "") << input;
        ASSERT_EQ(s.sink.render(), model.render()) << "case " << i << ", reads of " << chunk << ": " << input;
        ASSERT_EQ(s.sink.events, model.events) << input;
    }
}

// The events with every identifier made plain text, merged with the text around it.
std::vector<TokenEvent> withoutIdentifiers(const std::vector<TokenEvent>& events) {
    std::vector<TokenEvent> out;
    bool inIdentifier = false;
    for (const TokenEvent& e : events) {
        if (e.type == TokenEvent::Type::open && e.kind == TokenKind::identifier) {
            inIdentifier = true;
        } else if (e.type == TokenEvent::Type::close && inIdentifier) {
            inIdentifier = false;
        } else if (e.type == TokenEvent::Type::text && !out.empty() && out.back().type == TokenEvent::Type::text) {
            out.back().bytes += e.bytes;
        } else {
            out.push_back(e);
        }
    }
    return out;
}

TEST(ModernLexer, IdentifiersArePlainTextForAConsumerThatWantsNone) {
    std::mt19937 random(17);
    for (int i = 0; i < scaled(2000); ++i) {
        std::string input = generate(random);
        std::size_t chunk = chunkSizes[random() % 5];
        Scan with = lex(input, chunk);
        Scan without = lex(input, chunk, -1, false);
        ASSERT_EQ(without.sink.fault, "") << input;
        ASSERT_TRUE(without.sink.events == withoutIdentifiers(with.sink.events))
            << "reads of " << chunk << ": " << input << "\n"
            << without.sink.render() << "\n"
            << with.sink.render();
    }
}

TEST(ModernLexer, EscapesHaveNoLengthLimit) {
    // More u's than the window holds: the escape is still one character, here a quote
    // that opens a string, and the bytes pass through unchanged.
    const std::string us(300000, 'u');
    for (std::size_t chunk : {std::size_t{7}, std::size_t{65536}}) {
        std::string input = "c = \\" + us + "0022a\"; \\" + us + "z int";
        Scan s = lex(input, chunk);
        EXPECT_EQ(s.sink.fault, "");
        EXPECT_EQ(s.sink.source(), input);
        EXPECT_EQ(s.sink.render(), "i{c} = s{\\" + us + "0022a\"}; \\" + us + "i{z} t{int}");
    }
}

TEST(ModernLexer, ManyBlocksOfSpansAgreeWithTheNaiveModel) {
    // Far more spans than one block holds, so that blocks end at every kind of span.
    std::mt19937 random(5);
    std::string input;
    while (input.size() < 50000) input += generate(random);
    TokenRecorder model = modern_naive::scan(input);
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{7}}) {
        Scan s = lex(input, chunk);
        ASSERT_EQ(s.sink.fault, "") << "reads of " << chunk;
        ASSERT_TRUE(s.sink.events == model.events) << "reads of " << chunk;
    }
}

// The events of `input` are the naive model's, read whole and a few bytes at a time
// (the window's end then falls at every place of a short input).
void expectTheNaiveModelsEvents(const std::string& input) {
    TokenRecorder model = modern_naive::scan(input);
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{3}, std::size_t{4}, std::size_t{64}}) {
        Scan s = lex(input, chunk);
        ASSERT_EQ(s.sink.fault, "") << input;
        ASSERT_TRUE(s.sink.events == model.events) << "reads of " << chunk << ": " << input;
    }
}

TEST(ModernLexer, CommentEndsAtEveryOffsetAgreeWithTheNaiveModel) {
    // A comment body is searched 64 bytes at a time from its slashes: its end, raw or
    // escaped, "*/" that ends nothing, and a slash after no star at every place in and
    // across those blocks.
    for (const char* end : {"*/", "*\\u002f", "\\u002a/", "*\\u002F", "**/", "*\n/", "/", "*\\x"}) {
        for (std::size_t at = 0; at < 140; ++at)
            expectTheNaiveModelsEvents("/*" + std::string(at, 'x') + end + std::string(at % 7, '*') + "y */int");
    }
}

TEST(ModernLexer, CommentLinesAgreeWithTheNaiveModel) {
    // Lines of a comment are walked 64 bytes at a time from their ends: lines of every
    // length so that line ends, stars before a slash and the comment's end fall at every
    // place of a block and across two, empty lines, carriage returns, and the end of the
    // window inside a run of lines.
    for (const char* line : {"/*\n", "*\n", " * a/\n", "\n", "*\r\n", "/*\r", "**\n", "x*\n/", "\\u002a\n"}) {
        for (std::size_t at = 0; at < 70; at += 3) {
            std::string lines;
            for (std::size_t n = 0; n < 40; ++n) lines += line;
            expectTheNaiveModelsEvents("/*" + std::string(at, 'x') + lines + std::string(at % 5, '*') + "*/int");
            expectTheNaiveModelsEvents("/*" + std::string(at, 'x') + lines);
        }
    }
}

TEST(ModernLexer, CommentLinesAcrossTheWindowsMoveAgreeWithTheNaiveModel) {
    // A line feed at the start of every read of 4096 bytes: when the window moves its
    // kept bytes to the front, one of them is the window's first byte.
    std::string input = "/**" + std::string(4093, 'x');
    while (input.size() < 600000) input += "\n" + std::string(4095, input.size() % 3 == 0 ? '*' : ' ');
    input += "*/int";
    TokenRecorder model = modern_naive::scan(input);
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{65536}}) {
        Scan s = lex(input, chunk);
        ASSERT_EQ(s.sink.fault, "");
        ASSERT_TRUE(s.sink.events == model.events) << "reads of " << chunk;
    }
}

TEST(ModernLexer, RunsOfQuotesAgreeWithTheNaiveModel) {
    // Runs of empty character literals are taken a pair at a time: odd and even runs, and
    // what may follow one (an escape that goes with the last literal, another quote).
    for (const char* tail : {"", "\\u0027", "\\uu", "\\\\", "\\n'", "x'", "\n", "\"\""}) {
        for (std::size_t n = 0; n < 12; ++n) expectTheNaiveModelsEvents("a" + std::string(n, '\'') + tail + " int");
        // Runs that fill the buffer of spans once or more, from every place in it.
        for (std::size_t n : {510, 511, 512, 513, 514, 1100, 1101})
            for (std::size_t before = 0; before < 5; ++before)
                expectTheNaiveModelsEvents(std::string(before, ';') + "a" + std::string(n, '\'') + tail + " int");
    }
}

TEST(ModernLexer, LongTokensAreStreamed) {
    // Far larger than the window: a comment, a text block, a string, a plain word.
    const std::size_t big = 3 * 1024 * 1024;
    for (const std::string& input :
         {"/*" + std::string(big, 'x') + "*/int", "\"\"\"\n" + std::string(big, 'x') + "\"\"\"int",
          "\"" + std::string(big, '\\') + "\"int", std::string(big, 'x') + " int", std::string(big, '\'') + "\nint",
          "0" + std::string(big, '9') + " int"}) {
        Scan s = lex(input, 65536);
        EXPECT_EQ(s.sink.fault, "");
        EXPECT_EQ(s.sink.source(), input);
        ASSERT_FALSE(s.sink.events.empty());
        EXPECT_EQ(s.sink.render().substr(s.sink.render().size() - 6), "t{int}") << input.substr(0, 10);
    }
}

}  // namespace

namespace {

TEST(ModernLexer, LookAheadBeyondItsLimitIsTakenAsFailed) {
    // The compiler would look this far ahead before it knows where a token starts; the
    // lexer keeps at most 64 KiB back and then decides as if the look-ahead had failed.
    const std::string pad(70 * 1024, ' ');
    const std::string nuls(70 * 1024, '\0');
    const std::string nines(70 * 1024, '9');
    EXPECT_EQ(render("\"\"\"" + pad + "\nx"), "\"\"\"" + pad + "\ni{x}");  // no text block
    EXPECT_EQ(render("\"\"\"" + pad.substr(0, 1000) + "\nx"), "s{\"\"\"" + pad.substr(0, 1000) + "\nx}");
    EXPECT_EQ(render("in" + nuls + "t;"), "i{in" + nuls + "t};");  // no keyword
    EXPECT_EQ(render("in" + nuls.substr(0, 1000) + "t;"), "t{in" + nuls.substr(0, 1000) + "t};");
    EXPECT_EQ(render("0" + nines + " x"), "n{0" + nines + "} i{x}");  // one number
    EXPECT_EQ(render("0" + nines.substr(0, 1000) + " x"), "n{0}n{" + nines.substr(0, 1000) + "} i{x}");
    EXPECT_EQ(render("0" + nines + ".5 x"), "n{0" + nines + ".5} i{x}");  // as the compiler
    std::string broken;
    for (int i = 0; i < 35 * 1024; ++i) broken += "\\u";
    const std::string pair = "x\\uD835" + broken + "\\uDC00";
    EXPECT_EQ(render(pair), "i{x}" + pair.substr(1));  // no pair
    const std::string shortPair = "x\\uD835" + broken.substr(0, 2000) + "\\uDC00";
    EXPECT_EQ(render(shortPair), "i{" + shortPair + "}");
}

// The render without identifier spans: what a consumer that does not want them sees.
std::string withoutIdentifiers(const std::string& render) {
    std::string out;
    for (std::size_t i = 0; i < render.size();) {
        if (render.compare(i, 2, "i{") == 0) {
            std::size_t end = render.find('}', i);
            out += render.substr(i + 2, end - i - 2);
            i = end + 1;
        } else {
            out += render[i++];
        }
    }
    return out;
}

TEST(ModernLexer, IdentifiersAsPlainTextForAConsumerThatSaysSo) {
    std::mt19937 random(3);
    std::vector<std::string> inputs;
    for (const Case& c : cases) inputs.push_back(c.input);
    for (int i = 0; i < scaled(500); ++i) inputs.push_back(generate(random));
    for (const std::string& input : inputs) {
        for (std::size_t chunk : chunkSizes) {
            Scan s;
            s.sink.identifiers = false;
            MemorySource source(input, chunk);
            s.status = scanModern(source, s.sink);
            s.sink.finish();
            ASSERT_EQ(s.sink.fault, "") << input;
            ASSERT_EQ(s.sink.render(), withoutIdentifiers(lex(input).sink.render()))
                << "reads of " << chunk << ": " << input;
        }
    }
}

// The HTML writer's way: line feeds outside tokens in the plain text, the rest as before.
TEST(ModernLexer, LineFeedsInPlainTextForAConsumerThatSaysSo) {
    std::mt19937 random(5);
    std::vector<std::string> inputs = {"\n",
                                       "\n\n",
                                       "a\nb",
                                       "\r\n\n\r\r\n",
                                       "x\r\ny\rz\n",
                                       "/* a\n\n b */\n",
                                       "s = \"a\nb\";\n",
                                       "t = \"\"\"\n a\n \"\"\";\n",
                                       "// c\n\n",
                                       "x\n\x1a\ny\n"};
    for (const Case& c : cases) inputs.push_back(c.input);
    for (int i = 0; i < scaled(500); ++i) inputs.push_back(generate(random));
    for (const std::string& input : inputs) {
        for (bool identifiers : {true, false}) {
            const std::string expected = lex(input, 1 << 20, -1, identifiers).sink.render();
            for (std::size_t chunk : chunkSizes) {
                Scan s = lex(input, chunk, -1, identifiers, false);
                ASSERT_EQ(s.sink.fault, "") << input;
                ASSERT_EQ(s.sink.render(), expected) << "reads of " << chunk << ": " << input;
            }
        }
    }
    EXPECT_EQ(lex("a\nb /* c\n */\r\n\n", 1 << 20, -1, false, false).sink.plainLineFeeds, 2u);
}

}  // namespace
