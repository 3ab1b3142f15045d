#include "emit/modern_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "emit/modern_document.h"
#include "support/test_io.h"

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
        {"nothing, no line", "", ""},
        {"a line without its end", "a", "<a id=L1></a>a"},
        {"an empty last line has no anchor", "a|", "<a id=L1></a>a\n"},
        {"empty lines keep their anchors", "||", "<a id=L1></a>\n<a id=L2></a>\n"},
        {"a token", "[kint] x|y", "<a id=L1></a><span class=k>int</span> x\n<a id=L2></a>y"},
        {"adjacent tokens are two spans", "[tint][n1]", "<a id=L1></a><span class=t>int</span><span class=n>1</span>"},
        {"pieces of one token make one span", "[s\"a`b\"]", "<a id=L1></a><span class=s>\"ab\"</span>"},
        {"a token over lines is closed and reopened; an empty line inside stays empty", "[c/* a||  b */]",
         "<a id=L1></a><span class=c>/* a</span>\n<a id=L2></a>\n<a id=L3></a><span class=c>  b */</span>"},
        {"a token that ends at a line end leaves the next line plain", "[c// x]|y",
         "<a id=L1></a><span class=c>// x</span>\n<a id=L2></a>y"},
        {"markup characters", "a&b<c>d\"e'", "<a id=L1></a>a&amp;b&lt;c&gt;d\"e'"},
        {"escaped inside tokens too", "[s\"<&>\"]", "<a id=L1></a><span class=s>\"&lt;&amp;&gt;\"</span>"},
        {"forbidden controls as their pictures", std::string("\0\x01\x08\x0b\x0e\x1f\x7f", 7),
         "<a id=L1></a>&#x2400;&#x2401;&#x2408;&#x240B;&#x240E;&#x241F;&#x2421;"},
        {"tab and form feed stay", "\t\f", "<a id=L1></a>\t\f"},
        {"UTF-8 and invalid bytes as they are", "\xc3\xa4\xe2\x82\xac\xff\xc3",
         "<a id=L1></a>\xc3\xa4\xe2\x82\xac\xff\xc3"},
        {"terminators as they stand", "a~b^c|", "<a id=L1></a>a\r\n<a id=L2></a>b\r<a id=L3></a>c\n"},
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

// Pieces of every length up to three blocks of the fast scan, with one byte of every
// kind at every position among ordinary and high bytes, agree with the naive rules.
TEST(ModernHtml, EscapingAgreesWithTheNaiveRulesAtEveryPosition) {
    const std::string fillers[] = {"a", "\xc3\xa4", " ", "\x80\xff"};
    const unsigned char specials[] = {'&', '<', '>', '\t', 0, 1, 0x0b, 0x0c, 0x0d, 0x1f, 0x20, 0x7f, 0x80, 0xff, 'x'};
    for (int tabs : {0, 2, -1}) {
        HtmlCapture out(tabs);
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
                        ASSERT_EQ(out.text().substr(before), naiveText(piece, tabs))
                            << "length " << length << ", byte " << int(special) << " at " << at << ", tabs " << tabs;
                    }
                }
            }
        }
    }
}

TEST(ModernHtml, TabsFollowTheTabWidth) { EXPECT_EQ(render("[c\t]\t", 3), "<a id=L1></a><span class=c>   </span>   "); }

TEST(ModernHtml, LineNumbersCountOnThroughNewDigits) {
    std::string script;
    for (int i = 0; i < 1001; ++i) script += '|';
    std::string html = render(script);
    std::string expected;
    for (int i = 1; i <= 1001; ++i) expected += "<a id=L" + std::to_string(i) + "></a>\n";
    EXPECT_EQ(html, expected);
}

TEST(ModernHtml, FragmentFrame) {
    HtmlCapture out;
    ModernHtmlWriter writer;
    writer.begin();
    const std::string text = "/**/" + std::string(kSpanReadAhead, ' ');
    const TokenSpan span{0, 4, TokenKind::comment, true};
    writer.take(text.data(), 0, &span, 1);
    writer.end();
    EXPECT_EQ(out.text(), "<pre class=\"qm\"><code><a id=L1></a><span class=c>/**/</span></code></pre>\n");
}

TEST(ModernHtml, StylesheetRulesFollowTheTags) {
    auto* list = new TagList;
    auto add = [&](const char* kind, const char* colour, int options) {
        auto* e = new TagEntry(kind, colour ? findColour(colour)->value : nullptr);
        e->options = options;
        list->append(e);
    };
    add("keyword", nullptr, 0);                        // neither colour nor options: no rule
    add("type", nullptr, bold | underline);            // options without colour
    add("string", "red", bold | italics | underline);  // everything
    add("comment", "brown", italics);                  // "number" has no row: no rule
    setTagList(list);
    HtmlCapture out;
    writeModernStylesheet();
    std::string css = out.text();
    setTagList(nullptr);
    EXPECT_EQ(css.find("pre.qm .k"), std::string::npos);
    EXPECT_EQ(css.find("pre.qm .n"), std::string::npos);
    EXPECT_NE(css.find("pre.qm .t { font-weight: bold; text-decoration: underline; }\n"), std::string::npos);
    EXPECT_NE(css.find(
                  "pre.qm .s { color: #FF0000; font-weight: bold; font-style: italic; text-decoration: underline; }\n"),
              std::string::npos);
    EXPECT_NE(css.find("pre.qm .c { color: #9A1900; font-style: italic; }\n"), std::string::npos);
}

}  // namespace
