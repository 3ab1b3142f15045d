#include "emit/modern_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "emit/modern_document.h"
#include "scanner/modern_lexer.h"
#include "support/test_io.h"
#include "support/utf8_model.h"

namespace {

// A token stream written as a script: "[k" opens a keyword (k t s c n as in the class
// names), "]" closes it, "|" is a line feed, "~" a CR LF, "^" a lone CR, "`" ends the block
// of spans (the writer gets what came before in one call); every other byte is text. The
// spans go to the writer in a buffer padded as the lexer's window is.
std::string render(const std::string& script, int tabs = 0) {
    std::string bytes;
    std::vector<std::vector<TokenSpan>> blocks(1);
    std::vector<std::size_t> blockStarts{0};
    TokenKind kind = TokenKind::plain;
    bool starts = true;
    // Bytes of one kind in a row make one span, unless a token starts there.
    auto add = [&](TokenKind k, bool first, const std::string& text) {
        std::vector<TokenSpan>& block = blocks.back();
        if (!block.empty() && block.back().kind == k && k != TokenKind::lineEnd && (k == TokenKind::plain || !first)) {
            block.back().length += static_cast<std::uint32_t>(text.size());
        } else {
            block.push_back({static_cast<std::uint32_t>(bytes.size() - blockStarts.back()),
                             static_cast<std::uint32_t>(text.size()), k, first});
        }
        bytes += text;
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        switch (c) {
            case '[':
                kind = kKinds[std::string("ktscn").find(script[++i])].kind;
                starts = true;
                break;
            case ']': kind = TokenKind::plain; break;
            case '|': add(TokenKind::lineEnd, true, "\n"); break;
            case '~': add(TokenKind::lineEnd, true, "\r\n"); break;
            case '^': add(TokenKind::lineEnd, true, "\r"); break;
            case '`':
                blocks.emplace_back();
                blockStarts.push_back(bytes.size());
                break;
            default: add(kind, kind == TokenKind::plain || starts, std::string(1, c)); starts = false;
        }
    }
    std::string padded = bytes + std::string(kSpanReadAhead, '<');
    HtmlCapture out(tabs);
    ModernHtmlWriter writer;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (!blocks[b].empty())
            writer.take(padded.data() + blockStarts[b], blockStarts[b], blocks[b].data(), blocks[b].size());
    }
    writer.end();
    std::string html = out.text();
    const std::string tail = "</code></pre>\n";
    return html.substr(0, html.size() - tail.size());
}

struct SinkCase {
    const char* name;
    std::string script;
    std::string html;
};

TEST(ModernHtml, Cases) {
    const SinkCase cases[] = {
        {"an empty input is one empty line", "", "<a id=L1 href=#L1></a>"},
        {"a line without its end", "a", "<a id=L1 href=#L1></a>a"},
        {"an empty last line has no anchor", "a|", "<a id=L1 href=#L1></a>a\n"},
        {"empty lines keep their anchors", "||", "<a id=L1 href=#L1></a>\n<a id=L2 href=#L2></a>\n"},
        {"a token", "[kint] x|y", "<a id=L1 href=#L1></a><b>int</b> x\n<a id=L2 href=#L2></a>y"},
        {"adjacent tokens are two spans", "[tint][n1]",
         "<a id=L1 href=#L1></a><span class=t>int</span><span class=n>1</span>"},
        {"pieces of one token make one span", "[s\"a`b\"]", "<a id=L1 href=#L1></a><span class=s>\"ab\"</span>"},
        {"a token over lines is closed and reopened; an empty line inside stays empty", "[c/* a||  b */]",
         "<a id=L1 href=#L1></a><i>/* a</i>\n<a id=L2 href=#L2></a>\n<a id=L3 href=#L3></a><i>  b */</i>"},
        {"a token that ends at a line end leaves the next line plain", "[c// x]|y",
         "<a id=L1 href=#L1></a><i>// x</i>\n<a id=L2 href=#L2></a>y"},
        {"markup characters", "a&b<c>d\"e'", "<a id=L1 href=#L1></a>a&amp;b&lt;c&gt;d\"e'"},
        {"escaped inside tokens too", "[s\"<&>\"]", "<a id=L1 href=#L1></a><span class=s>\"&lt;&amp;&gt;\"</span>"},
        {"forbidden controls as their pictures", std::string("\0\x01\x08\x0b\x0e\x1f\x7f", 7),
         "<a id=L1 href=#L1></a>&#x2400;&#x2401;&#x2408;&#x240B;&#x240E;&#x241F;&#x2421;"},
        {"tab and form feed stay", "\t\f", "<a id=L1 href=#L1></a>\t\f"},
        {"UTF-8 as it is, what a UTF-8 page may not hold as U+FFFD", "\xc3\xa4\xe2\x82\xac\xff\xc3",
         "<a id=L1 href=#L1></a>\xc3\xa4\xe2\x82\xac&#xFFFD;&#xFFFD;"},
        {"a character cut between blocks, in a token", "[c\xe2`\x82\xac]", "<a id=L1 href=#L1></a><i>\xe2\x82\xac</i>"},
        {"a character cut between blocks, in plain text",
         "a\xf0\x9f`\x99`\x82"
         "b",
         "<a id=L1 href=#L1></a>a\xf0\x9f\x99\x82"
         "b"},
        {"a cut character that a new token breaks off", "[c\xe2]`[s\x82]",
         "<a id=L1 href=#L1></a><i>&#xFFFD;</i><span class=s>&#xFFFD;</span>"},
        {"a cut character that a line end breaks off", "[c\xe2`]|", "<a id=L1 href=#L1></a><i>&#xFFFD;</i>\n"},
        {"a cut character at the end", "a\xe2\x82", "<a id=L1 href=#L1></a>a&#xFFFD;"},
        {"terminators as they stand", "a~b^c|",
         "<a id=L1 href=#L1></a>a\r\n<a id=L2 href=#L2></a>b\r<a id=L3 href=#L3></a>c\n"},
    };
    for (const SinkCase& c : cases) EXPECT_EQ(render(c.script), c.html) << c.name;
}

// The escaping rules, one byte at a time.
std::string naiveText(const std::string& text, int tabs) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '\t')
            out += tabs == 0 ? std::string("\t") : std::string(static_cast<std::size_t>(tabs > 0 ? tabs : 0), ' ');
        else if ((c < 0x20 && c != '\n' && c != '\f' && c != '\r') || c == 0x7F) {
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x24%02X;", c == 0x7F ? 0x21 : c);
            out += ref;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The same in a UTF-8 page, where what it may not hold becomes U+FFFD: each run of bytes
// from 0x80 on is taken as a whole (a byte below 0x80 ends every sequence).
std::string naivePageText(const std::string& text, int tabs, bool utf8) {
    if (!utf8) return naiveText(text, tabs);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x80) ++j;
        if (j == i) ++j;
        std::string piece = text.substr(i, j - i);
        out += static_cast<unsigned char>(piece[0]) >= 0x80 ? utf8PageText(piece) : naiveText(piece, tabs);
        i = j;
    }
    return out;
}

// Pieces of every length up to three blocks of the fast scan, with one byte of every
// kind at every position among ordinary and high bytes, agree with the naive rules, in a
// UTF-8 page and in one of another charset.
TEST(ModernHtml, EscapingAgreesWithTheNaiveRulesAtEveryPosition) {
    const std::string fillers[] = {"a", "\xc3\xa4", " ", "\x80\xff", "\xe2\x82\xac"};
    const unsigned char specials[] = {'&', '<', '>', '\t', 0, 1, 0x0b, 0x0c, 0x0d, 0x1f, 0x20, 0x7f, 0x80, 0xff, 'x'};
    for (int run = 0; run < 6; ++run) {
        int tabs = run % 3 == 0 ? 0 : run % 3 == 1 ? 2 : -1;
        bool utf8 = run < 3;
        HtmlCapture out(tabs);
        documentCharset = utf8 ? nullptr : "iso-8859-1";
        for (const std::string& filler : fillers) {
            for (std::size_t length = 1; length <= 48; ++length) {
                std::string base;
                while (base.size() < length) base += filler;
                base.resize(length);
                for (std::size_t at = 0; at < length; ++at) {
                    for (unsigned char special : specials) {
                        std::string piece = base;
                        piece[at] = static_cast<char>(special);
                        std::size_t before = out.text().size();
                        writeModernText(Text(piece.data(), piece.size()));
                        ASSERT_EQ(out.text().substr(before), naivePageText(piece, tabs, utf8))
                            << "length " << length << ", byte " << int(special) << " at " << at << ", tabs " << tabs
                            << (utf8 ? "" : ", not UTF-8");
                    }
                }
            }
        }
    }
    documentCharset = nullptr;
}

// The whole path the program takes: the lexer, reading `chunk` bytes at a time, into
// the writer. The fragment's body, without its frame. `watched`: for a reader who watches
// the lines come (each flushed at its end), for whom the writer takes its general way,
// span by span.
std::string convert(const std::string& input, std::size_t chunk, const std::vector<ModernLink>* links = nullptr,
                    const char* prefix = nullptr, bool watched = false) {
    HtmlCapture out;
    outputStream->flushLines = watched;
    ModernHtmlWriter writer;
    if (links != nullptr) writer.setLinks(links);
    if (prefix != nullptr) writer.setLinePrefix(prefix);
    MemorySource source(input, chunk);
    EXPECT_EQ(scanModern(source, writer), ScanStatus::done);
    writer.end();
    std::string html = out.text();
    const std::string tail = "</code></pre>\n";
    return html.substr(0, html.size() - tail.size());
}

const std::size_t kReadSizes[] = {1, 3, 16, 1 << 20};

// Bytes that need more than a copy, and bytes that need none though a fast look may
// take them for such, in tokens and plain runs at the lengths where the writer's ways of
// copying change (one block of 16 and 32 bytes, the 64 it may read ahead) and in reads
// so small that every token comes in many blocks. The expected page is built from the
// escaping rules byte by byte.
TEST(ModernHtml, EscapingThroughTheLexerAtEveryLengthAndReadSize) {
    struct Context {
        const char* name;
        std::string open, close;   // around the body: one token, or one plain run
        const char *tag, *endTag;  // "", "": plain text
        char filler;
        std::vector<std::string> specials;  // what the body may hold there, one at a time
        std::string after;                  // plain text after it on its line
    };
    const std::vector<std::string> markup = {"&", "<", ">", "\x01", "\x1f", "\x7f", "\x80", "\xff", "\xc3\xa4"};
    const Context contexts[] = {
        {"string", "\"", "\"", "<span class=s>", "</span>", 'a', markup, ";"},
        {"block comment", "/*", "*/", "<i>", "</i>", 'a', markup, " "},
        {"line comment", "//", "", "<i>", "</i>", 'a', markup, ""},
        {"plain run", "(", ")", "", "", ' ', {"&", "<", ">", "\x01", "\x1f", "\x7f", "\x80", "\xff"}, ""},
        // Words hold the controls the compiler passes over, and UTF-8 letters.
        {"identifier", "q", "q", "", "", 'a', {"\x01", "\x1b", "\x7f", "\xc3\xa4"}, ";"},
        {"keyword with controls", "in", "t", "<span class=t>", "</span>", '\x01', {"\x1b", "\x7f"}, ";"},
    };
    const std::size_t lengths[] = {3, 4, 15, 16, 17, 31, 32, 33, 55, 56, 57, 63, 64, 65, 100, 130};
    // Where the processor has AVX2, with the SSE2 compares as well; set back however the
    // test ends.
    struct Compares {
        ~Compares() { ModernHtmlWriter::mayUseAvx2 = true; }
    } restore;
    for (const Context& c : contexts) {
        for (std::size_t length : lengths) {
            if (length < c.open.size() + c.close.size() + 1) continue;
            std::size_t fill = length - c.open.size() - c.close.size();
            for (std::size_t k = 0; k <= c.specials.size(); ++k) {
                // Each special alone at the start, the middle and the end of the body, and
                // the filler alone.
                const std::string piece = k < c.specials.size() ? c.specials[k] : "";
                for (std::size_t at : {std::size_t{0}, fill / 2, fill - piece.size()}) {
                    if (piece.size() > fill) continue;
                    std::string body(fill, c.filler);
                    body.replace(at, piece.size(), piece);
                    const std::string token = c.open + body + c.close;
                    const std::string input = token + c.after + "\nint y;";
                    std::string html = "<a id=L1 href=#L1></a>";
                    html += c.tag;
                    html += naivePageText(token, 0, true);
                    html += c.endTag;
                    html += naivePageText(c.after, 0, true) + "\n<a id=L2 href=#L2></a><span class=t>int</span> y;";
                    for (bool avx2 : {true, false}) {
                        ModernHtmlWriter::mayUseAvx2 = avx2;
                        for (std::size_t chunk : kReadSizes) {
                            ASSERT_EQ(convert(input, chunk), html)
                                << c.name << ", " << length << " bytes, " << testing::PrintToString(piece) << " at "
                                << at << ", reads of " << chunk << (avx2 ? "" : ", SSE2");
                        }
                    }
                }
            }
        }
    }
}

// Runs of empty lines in plain text, inside a block and over its ends: each line its
// prefix, and none after a line feed that ends the input.
TEST(ModernHtml, EmptyLinesEachHaveTheirPrefix) {
    for (const char* before : {"x", "x;\n  "}) {
        for (std::size_t run : {1, 2, 3, 64, 300}) {
            for (const char* after : {"y", ""}) {
                const std::string input = before + std::string(run, '\n') + after;
                std::string html = "<a id=L1 href=#L1></a>";
                int line = 1;
                for (const char& c : input) {
                    if (c != '\n') {
                        html += c;
                        continue;
                    }
                    html += '\n';
                    if (&c == &input.back() && *after == '\0') continue;
                    const std::string id = "L" + std::to_string(++line);
                    html += "<a id=" + id + " href=#" + id + "></a>";
                }
                for (std::size_t chunk : kReadSizes)
                    ASSERT_EQ(convert(input, chunk), html) << run << " empty lines, reads of " << chunk;
            }
        }
    }
}

// The short token of the fast path, each byte that needs escaping alone in it.
TEST(ModernHtml, ShortTokensAreEscaped) {
    const struct {
        const char* input;
        const char* html;
    } cases[] = {
        {"char c = '<';", "<a id=L1 href=#L1></a><span class=t>char</span> c = <span class=s>'&lt;'</span>;"},
        {"char c = '>';", "<a id=L1 href=#L1></a><span class=t>char</span> c = <span class=s>'&gt;'</span>;"},
        {"char c = '&';", "<a id=L1 href=#L1></a><span class=t>char</span> c = <span class=s>'&amp;'</span>;"},
        {"char c = '\x01';", "<a id=L1 href=#L1></a><span class=t>char</span> c = <span class=s>'&#x2401;'</span>;"},
        {"i\x7fnt x;", "<a id=L1 href=#L1></a><span class=t>i&#x2421;nt</span> x;"},
        {"x<y>z&w\x02;", "<a id=L1 href=#L1></a>x&lt;y&gt;z&amp;w&#x2402;;"},
    };
    for (const auto& c : cases)
        for (std::size_t chunk : kReadSizes)
            EXPECT_EQ(convert(c.input, chunk), c.html) << c.input << ", reads of " << chunk;
}

TEST(ModernHtml, LinksWrapExactlyTheirBytes) {
    const std::string input = "class Foo extends Bar<Baz> {\n int n; LongerThanTwelveBytes m; @a.Foo }";
    auto at = [&](const char* word) { return static_cast<std::uint64_t>(input.find(word)); };
    const std::vector<ModernLink> links = {
        {at("Foo"), 3, "#L1"},
        {at("Baz"), 3, "a/B%20z.java.html#L7"},
        {at("int"), 3, "&quot;int&quot;"},  // inside a styled token
        {at("Longer"), 21, "L.html"},       // a long word comes in many blocks with small reads
        {at("a.Foo") + 2, 3, "#L1"},        // the name in an annotation
    };
    const std::string html =
        "<a id=L1 href=#L1></a><b>class</b> <a href=\"#L1\">Foo</a> <b>extends</b> "
        "Bar&lt;<a href=\"a/B%20z.java.html#L7\">Baz</a>&gt; {\n"
        "<a id=L2 href=#L2></a> <span class=t><a href=\"&quot;int&quot;\">int</a></span> n; "
        "<a href=\"L.html\">LongerThanTwelveBytes</a> m; <span class=a>@a.<a href=\"#L1\">Foo</a></span> }";
    for (std::size_t chunk : kReadSizes) EXPECT_EQ(convert(input, chunk, &links), html) << "reads of " << chunk;
    const std::vector<ModernLink> none;
    EXPECT_EQ(convert(input, 1 << 20, &none), convert(input, 1 << 20));
}

TEST(ModernHtml, WritersWithStreamsOfTheirOwn) {
    // Two writers at once, each on its own stream, and nothing on outputStream (tabs too).
    HtmlCapture global(2);
    std::string a, b;
    {
        OutputStream outA(&a), outB(&b);
        ModernHtmlWriter first(outA), second(outB);
        MemorySource one("int\t<a>;\n", 3), two("/* b\t*/", 3);
        EXPECT_EQ(scanModern(one, first), ScanStatus::done);
        EXPECT_EQ(scanModern(two, second), ScanStatus::done);
        first.end();
        second.end();
        outA.flush();
        outB.flush();
    }
    EXPECT_EQ(a, "<a id=L1 href=#L1></a><span class=t>int</span>  &lt;a&gt;;\n</code></pre>\n");
    EXPECT_EQ(b, "<a id=L1 href=#L1></a><i>/* b  */</i></code></pre>\n");
    EXPECT_EQ(global.text(), "");
}

TEST(ModernHtml, LinePrefixFromItsPattern) {
    std::string input;
    for (int i = 0; i < 1000; ++i) input += "x\n";
    std::string expected;
    for (int i = 1; i <= 1000; ++i) {
        std::string n = std::to_string(i);
        expected += "<a id=P-L" + n + " href=\"#P-L" + n + "\"></a>x\n";
    }
    EXPECT_EQ(convert(input, 1 << 20, nullptr, "<a id=P-L{n} href=\"#P-L{n}\"></a>"), expected);
    EXPECT_EQ(convert("a\nb", 1 << 20, nullptr, "{n}:"), "1:a\n2:b");
}

TEST(ModernHtml, IdPrefixGoesBeforeEveryIdAndLink) {
    EXPECT_EQ(modernLinePattern(nullptr), modernLinePrefix);
    idPrefix = "intro_2-b";
    EXPECT_EQ(convert("a\n\nb", 1 << 20),
              "<a id=intro_2-b-L1 href=#intro_2-b-L1></a>a\n<a id=intro_2-b-L2 href=#intro_2-b-L2></a>\n"
              "<a id=intro_2-b-L3 href=#intro_2-b-L3></a>b");
    idPrefix = nullptr;
}

TEST(ModernHtml, TabsFollowTheTabWidth) { EXPECT_EQ(render("[c\t]\t", 3), "<a id=L1 href=#L1></a><i>   </i>   "); }

TEST(ModernHtml, LineNumbersCountOnThroughNewDigits) {
    std::string script;
    for (int i = 0; i < 1001; ++i) script += '|';
    std::string html = render(script);
    std::string expected;
    for (int i = 1; i <= 1001; ++i) {
        std::string n = std::to_string(i);
        expected += "<a id=L" + n + " href=#L" + n + "></a>\n";
    }
    EXPECT_EQ(html, expected);
}

// The same for a reader who watches the lines come.
std::string convertWatched(const std::string& input, std::size_t chunk, const char* prefix = nullptr) {
    return convert(input, chunk, nullptr, prefix, true);
}

// The anchor of line `n`.
std::string anchor(int n, const std::string& id = "") {
    const std::string name = id + "L" + std::to_string(n);
    return "<a id=" + name + " href=#" + name + "></a>";
}

// A block comment over many lines, most of them short (the run of lines that go out one
// copy each), with the lines that end such a run among them: one of 31 and one of 32
// bytes, bytes to escape at either end, a tab, empty lines, a carriage return, and line
// numbers that grow a digit inside the run; closed or left open at the end of the input.
TEST(ModernHtml, LinesOfATokenAgreeWithTheNaiveRules) {
    const std::vector<std::string> shapes = {
        " *",  "/*",       "",      " * <p>", "<", "&", "x>", std::string(31, 'x'), std::string(32, 'y'),
        "\t*", "\xc3\xa4", "  * a", "\x01",
    };
    struct Restore {
        ~Restore() { ModernHtmlWriter::mayUseAvx2 = true; }
    } restore;
    for (int lines : {2, 3, 9, 10, 11, 40, 99, 100, 101, 1001}) {
        for (std::size_t every : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{1000}}) {
            for (bool crlf : {false, true}) {
                // With plain text before the comment, a group of spans may begin at a line
                // end as well as at a piece of the comment.
                for (const char* lead : {"", "x "}) {
                    for (bool closed : {true, false}) {
                        // Line k holds "/*" (the first) or one of the shapes, most often " *".
                        std::vector<std::string> text(static_cast<std::size_t>(lines));
                        for (std::size_t k = 0; k < text.size(); ++k)
                            text[k] = k == 0 ? "/*" : k % every == 0 ? shapes[(k / every) % shapes.size()] : " *";
                        // (An empty last line would have no anchor.)
                        text.back() += closed ? "*/" : text.back().empty() ? "z" : "";
                        std::string input, html;
                        for (std::size_t k = 0; k < text.size(); ++k) {
                            // Every eleventh line end of the CR LF variant is a CR LF.
                            const std::string end = crlf && k % 11 == 5 ? "\r\n" : "\n";
                            const bool lastLine = k + 1 == text.size();
                            if (k == 0) input += lead;
                            input += text[k];
                            html += anchor(static_cast<int>(k) + 1);
                            if (k == 0) html += lead;
                            if (!text[k].empty()) html += "<i>" + naivePageText(text[k], 0, true) + "</i>";
                            if (!lastLine) {
                                input += end;
                                html += end;
                            }
                        }
                        if (closed) {
                            input += "\nint x;";
                            html += "\n" + anchor(lines + 1) + "<span class=t>int</span> x;";
                        }
                        for (bool avx2 : {true, false}) {
                            ModernHtmlWriter::mayUseAvx2 = avx2;
                            for (std::size_t chunk : kReadSizes) {
                                ASSERT_EQ(convert(input, chunk), html)
                                    << lines << " lines, a shape every " << every << (crlf ? ", CR LF" : "")
                                    << ", after \"" << lead << '"' << (closed ? "" : ", left open") << ", reads of "
                                    << chunk << (avx2 ? "" : ", SSE2");
                            }
                        }
                        ASSERT_EQ(convertWatched(input, 1 << 20), html) << lines << " lines, watched";
                    }
                }
            }
        }
    }
}

// Plain stretches of up to 60 bytes with several bytes that need more than a copy in
// them (line feeds, empty lines, markup characters, and the bytes that send the rest of
// the stretch the general way: a control, UTF-8), in the mixes a small generator makes.
TEST(ModernHtml, PlainStretchesWithManyMarkedBytes) {
    const std::vector<std::string> pieces = {"\n", "\n",   "<",    ">",        "&",  " ",   "  ",
                                             "x",  "\n\n", "\x01", "\xc3\xa4", "\t", "\r\n"};
    struct Restore {
        ~Restore() { ModernHtmlWriter::mayUseAvx2 = true; }
    } restore;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 600; ++round) {
        std::string stretch;
        const std::size_t length = 2 + next(59);
        while (stretch.size() < length) stretch += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
        const std::string input = "int a" + stretch + "b;";
        for (bool avx2 : {true, false}) {
            ModernHtmlWriter::mayUseAvx2 = avx2;
            for (std::size_t chunk : kReadSizes)
                ASSERT_EQ(convert(input, chunk), convertWatched(input, chunk))
                    << testing::PrintToString(input) << ", reads of " << chunk << (avx2 ? "" : ", SSE2");
        }
        // The expected page, line by line (none of these lines is empty at the end).
        std::string html;
        int line = 0;
        std::size_t from = 0;
        for (;;) {
            std::size_t end = input.find_first_of("\r\n", from);
            std::string text = input.substr(from, end == std::string::npos ? std::string::npos : end - from);
            html += anchor(++line);
            if (line == 1) text = text.substr(3), html += "<span class=t>int</span>";
            html += naivePageText(text, 0, true);
            if (end == std::string::npos) break;
            const std::size_t after = input.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
            html += input.substr(end, after - end);
            from = after;
        }
        ASSERT_EQ(convert(input, 1 << 20), html) << testing::PrintToString(input);
    }
}

// Plain stretches from 32 to 60 bytes (those up to 56 go out in fixed blocks when at most
// one line feed is marked in them) with nothing to escape, one line feed at each place,
// or one "<" there; after eight empty lines, the line feed brings line 10.
TEST(ModernHtml, PlainStretchesWithOneMarkedByteAtEveryPlace) {
    struct Restore {
        ~Restore() { ModernHtmlWriter::mayUseAvx2 = true; }
    } restore;
    for (std::size_t before : {std::size_t{0}, std::size_t{8}}) {
        for (std::size_t length = 30; length <= 58; ++length) {
            for (char filler : {'x', ' '}) {
                for (char mark : {'\n', '<'}) {
                    for (std::size_t at = 0; at <= length; ++at) {
                        std::string stretch(length, filler);
                        if (at < length) stretch[at] = mark;
                        const std::string input = std::string(before, '\n') + "int " + stretch + " 1;";
                        std::string html;
                        int line = 0;
                        for (std::size_t from = 0;;) {
                            const std::size_t end = input.find('\n', from);
                            std::string text = input.substr(from, end == std::string::npos ? end : end - from);
                            html += anchor(++line);
                            if (text.compare(0, 4, "int ") == 0) html += "<span class=t>int</span>", text.erase(0, 3);
                            const bool number = text.size() >= 3 && text.compare(text.size() - 3, 3, " 1;") == 0;
                            if (number) text.erase(text.size() - 2);
                            html += naivePageText(text, 0, true);
                            if (number) html += "<span class=n>1</span>;";
                            if (end == std::string::npos) break;
                            html += "\n";
                            from = end + 1;
                        }
                        for (bool avx2 : {true, false}) {
                            ModernHtmlWriter::mayUseAvx2 = avx2;
                            for (std::size_t chunk : kReadSizes)
                                ASSERT_EQ(convert(input, chunk), html) << testing::PrintToString(input) << ", reads of "
                                                                       << chunk << (avx2 ? "" : ", SSE2");
                        }
                        ASSERT_EQ(convertWatched(input, 1 << 20), html) << testing::PrintToString(input);
                    }
                }
            }
        }
    }
}

// The same with line anchors longer than one block of 64 bytes.
TEST(ModernHtml, LinesOfATokenWithALongPrefix) {
    const char* pattern = "<a id=a-long-prefix-of-the-line-L{n} href=#a-long-prefix-of-the-line-L{n}></a>";
    std::string input = "/*";
    for (int k = 0; k < 120; ++k) input += k % 17 == 3 ? "\n * <x>" : "\n *";
    input += " */ x";
    for (std::size_t chunk : kReadSizes)
        EXPECT_EQ(convert(input, chunk, nullptr, pattern), convertWatched(input, chunk, pattern)) << chunk;
    std::string expected = "<a id=a-long-prefix-of-the-line-L1 href=#a-long-prefix-of-the-line-L1></a><i>/*</i>";
    EXPECT_EQ(convert(input, 1 << 20, nullptr, pattern).substr(0, expected.size()), expected);
}

// Runs of short whole tokens of one kind, one right after the other (character
// literals), as long as several blocks of spans, broken by a token that needs escaping,
// one of 32 bytes, a token of another kind, and line ends.
TEST(ModernHtml, RunsOfShortTokensAgreeWithTheNaiveRules) {
    struct Restore {
        ~Restore() { ModernHtmlWriter::mayUseAvx2 = true; }
    } restore;
    const std::vector<std::string> odd = {"'<'", "'&'", "\"" + std::string(30, 's') + "\"", "1", "'\\t'", "'\xc3\xa4'",
                                          "\n",  "\r\n"};
    for (std::size_t count : {2, 3, 15, 16, 17, 31, 33, 100, 700, 3000}) {
        for (std::size_t every : {std::size_t{5}, std::size_t{64}, std::size_t{100000}}) {
            for (const char* kind : {"'a'", "''", "\"b\""}) {
                std::string input = "c = ", html = anchor(1) + "c = ";
                int line = 1;
                for (std::size_t k = 0; k < count; ++k) {
                    const std::string token = k % every == every - 1 ? odd[(k / every) % odd.size()] : kind;
                    input += token;
                    if (token == "\n" || token == "\r\n") {
                        html += token + anchor(++line);
                    } else if (token == "1") {
                        html += "<span class=n>1</span>";
                    } else {
                        html += "<span class=s>" + naivePageText(token, 0, true) + "</span>";
                    }
                }
                input += ";";
                html += ";";
                for (bool avx2 : {true, false}) {
                    ModernHtmlWriter::mayUseAvx2 = avx2;
                    for (std::size_t chunk : kReadSizes) {
                        ASSERT_EQ(convert(input, chunk), html) << count << " of " << kind << ", another every " << every
                                                               << ", reads of " << chunk << (avx2 ? "" : ", SSE2");
                    }
                }
                ASSERT_EQ(convertWatched(input, 1 << 20), html) << count << " of " << kind << ", watched";
            }
        }
    }
}

TEST(ModernHtml, FragmentFrame) {
    HtmlCapture out;
    ModernHtmlWriter writer;
    writer.begin();
    const std::string text = "/**/" + std::string(kSpanReadAhead, ' ');
    const TokenSpan span{0, 4, TokenKind::comment, true};
    writer.take(text.data(), 0, &span, 1);
    writer.end();
    EXPECT_EQ(out.text(), "<pre class=\"qm\"><code><a id=L1 href=#L1></a><i>/**/</i></code></pre>\n");
}

struct TagRow {
    const char* kind;
    const char* colour;  // null: none
    int options;
};

// The stylesheet with these rows as the tags.
std::string stylesheetOf(std::initializer_list<TagRow> rows) {
    auto* list = new TagList;
    for (const TagRow& row : rows) {
        auto* e = new TagEntry(row.kind, row.colour ? findColour(row.colour)->value : nullptr);
        e->options = row.options;
        list->append(e);
    }
    setTagList(list);
    HtmlCapture out;
    writeModernStylesheet();
    setTagList(nullptr);
    return out.text();
}

TEST(ModernHtml, StylesheetRulesFollowTheTags) {
    std::string css = stylesheetOf({
        {"keyword", nullptr, 0},                        // neither: only its element's bold undone
        {"type", nullptr, bold | underline},            // options without colour
        {"string", "red", bold | italics | underline},  // everything
        {"comment", "brown", italics},                  // "number" has no row: no rule
    });
    EXPECT_NE(css.find("pre.qm b { font-weight: normal; }\n"), std::string::npos);
    EXPECT_EQ(css.find("pre.qm .n"), std::string::npos);
    EXPECT_NE(css.find("pre.qm .t { font-weight: bold; text-decoration: underline; }\n"), std::string::npos);
    EXPECT_NE(css.find(
                  "pre.qm .s { color: #FF0000; font-weight: bold; font-style: italic; text-decoration: underline; }\n"),
              std::string::npos);
    EXPECT_NE(css.find("pre.qm i { color: #9A1900; font-style: italic; }\n"), std::string::npos);
}

// Keywords and comments are written in <b> and <i>: unless the tags ask for bold or
// italics, the stylesheet sets them back, whether the kind has a row or not.
TEST(ModernHtml, StylesheetUndoesTheLookOfBoldAndItalicElements) {
    std::string css = stylesheetOf({{"comment", "brown", bold | underline}});  // "keyword" has no row
    EXPECT_NE(css.find("pre.qm b { font-weight: normal; }\n"), std::string::npos);
    EXPECT_NE(css.find(
                  "pre.qm i { color: #9A1900; font-weight: bold; font-style: normal; text-decoration: underline; }\n"),
              std::string::npos);
}

}  // namespace
