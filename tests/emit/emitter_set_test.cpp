#include "emit/emitter_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "emit/document_frame.h"
#include "support/test_io.h"

namespace {

TagEntry* entry(const char* kind, const char* colour, int options) {
    auto* e = new TagEntry(kind, colour ? findColour(colour)->value : nullptr);
    e->options = options;
    return e;
}

class Emitters : public testing::Test {
protected:
    void TearDown() override {
        setTagList(nullptr);
        inputFileName = nullptr;
    }
};

TEST_F(Emitters, DecorationFollowsTheTags) {
    auto* list = new TagList;
    list->append(entry("keyword", nullptr, 0));              // neither colour nor options
    list->append(entry("type", nullptr, bold | underline));  // options without colour
    list->append(entry("number", nullptr, italics));
    list->append(entry("string", "red", bold | italics | underline));  // everything
    setTagList(list);                                                  // "comment" has no row
    HtmlCapture out;
    writeToken(TokenKind::keyword, "if");
    writeToken(TokenKind::type, "int");
    writeToken(TokenKind::number, "1");
    writeToken(TokenKind::string, "\"s\"");
    writeToken(TokenKind::comment, "/**/");
    EXPECT_EQ(out.text(), "if<u><b>int</b></u><i>1</i><u><i><b><font color=#FF0000>\"s\"</font></b></i></u>/**/");
    const PieceSink& sink = *emittersInForce;
    EXPECT_EQ(&sink.of(TokenKind::keyword), &sink.of(TokenKind::plain));
    EXPECT_EQ(&sink.of(TokenKind::comment), &sink.of(TokenKind::plain));
    EXPECT_EQ(&sink.of(TokenKind::identifier), &sink.of(TokenKind::plain));
}

TEST_F(Emitters, KindsWithEqualTagsGetTheirOwnWrappers) {
    auto* list = new TagList;
    list->append(entry("keyword", "blue", 0));
    list->append(entry("type", "blue", 0));
    setTagList(list);
    HtmlCapture out;
    EXPECT_NE(&emittersInForce->of(TokenKind::keyword), &emittersInForce->of(TokenKind::type));
}

// A set built from a table of its own leaves the installed table and the set in force
// alone until it is put in force.
TEST_F(Emitters, BuiltFromATableWithoutInstallingIt) {
    HtmlCapture out;  // the defaults, in force
    const PieceSink* inForce = emittersInForce;
    auto* list = new TagList;
    list->append(entry("keyword", "green", bold));
    const PieceSink& built = buildEmitters(list);
    EXPECT_EQ(emittersInForce, inForce);
    EXPECT_NE(tagTable, list);
    writeToken(TokenKind::keyword, "if");
    useEmitters(built);
    writeToken(TokenKind::keyword, "do");
    writeToken(TokenKind::type, "int");
    EXPECT_EQ(out.text(), "<font color=#0000FF>if</font><b><font color=#009900>do</font></b>int");
}

// What the scanner writes through the sink is what the emitters write, the tags spelled
// once; a repeated token as often as asked, across the copies spelled at once.
TEST_F(Emitters, TheSinkWritesWhatTheEmittersDo) {
    auto* list = new TagList;
    list->append(entry("string", "red", bold | underline));
    list->append(entry("comment", nullptr, italics));
    setTagList(list);
    HtmlCapture out;
    const PieceSink& sink = *emittersInForce;
    const std::string input = std::string("\"x\"/*") + std::string(OutputStream::kReadAhead, '\0');
    const Text quoted(input.data(), 3), open(input.data() + 3, 2);
    for (std::size_t times : {1, 2, 31, 32, 33, 70}) {
        HtmlCapture viaSink;
        pieces::repeat(sink, *outputStream, TokenKind::string, quoted, times);
        pieces::token(sink, *outputStream, TokenKind::keyword, quoted);
        pieces::open(sink, *outputStream, TokenKind::comment, open);
        pieces::lessThan(sink, *outputStream);
        pieces::close(sink, *outputStream, TokenKind::comment, open);
        HtmlCapture viaEmitters;
        for (std::size_t i = 0; i < times; ++i) writeToken(TokenKind::string, "\"x\"");
        writeToken(TokenKind::keyword, "\"x\"");
        openToken(TokenKind::comment, "/*");
        writePlain("&lt;");
        closeToken(TokenKind::comment, "/*");
        EXPECT_EQ(viaSink.text(), viaEmitters.text()) << times;
        EXPECT_EQ(viaEmitters.text().substr(0, 30), "<u><b><font color=#FF0000>\"x\"<") << times;
    }
}

// A token with the plain run before it, and a short one with '<' and '>' in it, go out
// in one piece where the tags are short and there is room: the same bytes as a plain
// write, then the token's escaped pieces one by one. Every place of the escapes in a
// token of up to 64 bytes, runs before it of every length around the fixed blocks, tags
// longer than a block and a memory stream that runs full.
TEST_F(Emitters, TokensInOnePieceWriteWhatThePiecesDo) {
    auto* list = new TagList;
    list->append(entry("string", "red", bold | underline));
    list->append(new TagEntry("number", "a-colour-value-that-makes-the-tag-long"));
    setTagList(list);
    HtmlCapture out;
    const PieceSink& sink = *emittersInForce;
    // The scanner's buffer: every byte readable for kReadAhead bytes on.
    std::string buffer;
    for (int i = 0; i < 200; ++i) buffer += "a<b>c"[i % 5];
    buffer += std::string(OutputStream::kReadAhead, '\0');
    auto viaPieces = [&](TokenKind kind, std::size_t before, std::size_t at, std::size_t size) {
        HtmlCapture tagsAlone;
        writeToken(kind, "");
        const std::string tags = tagsAlone.text();
        std::string token;
        for (std::size_t i = at; i < at + size; ++i)
            token += buffer[i] == '<' ? "&lt;" : buffer[i] == '>' ? "&gt;" : std::string(1, buffer[i]);
        const std::size_t split = std::min(tags.find("</"), tags.size());
        return buffer.substr(at - before, before) + tags.substr(0, split) + token + tags.substr(split);
    };
    for (TokenKind kind : {TokenKind::string, TokenKind::number, TokenKind::keyword}) {
        for (std::size_t before : {0, 1, 31, 32, 33, 63, 64, 65, 100, 150}) {
            for (std::size_t at : {before, before + 1, before + 3}) {
                for (std::size_t size = 1; size <= 64; ++size) {
                    std::uint64_t angles = 0;
                    for (std::size_t i = 0; i < size; ++i)
                        if (buffer[at + i] == '<' || buffer[at + i] == '>') angles |= std::uint64_t(1) << i;
                    const Text run(buffer.data() + at - before, before), text(buffer.data() + at, size);
                    const std::string expected = viaPieces(kind, before, at, size);
                    HtmlCapture escaped;
                    pieces::escapedToken(sink, *outputStream, run, kind, text, angles);
                    EXPECT_EQ(escaped.text(), expected) << before << " " << at << " " << size;
                    if (angles == 0) {
                        HtmlCapture whole;
                        pieces::token(sink, *outputStream, run, kind, text);
                        EXPECT_EQ(whole.text(), expected) << before << " " << at << " " << size;
                    }
                }
            }
        }
    }
    // Too little room left in a memory stream: it fails as the plain writes make it fail.
    for (std::size_t capacity : {0, 10, 40, 100, 150, 250}) {
        for (int escapes : {0, 1}) {
            char held[256];
            OutputStream small(held, capacity);
            outputStream = &small;
            const Text run(buffer.data(), 20), text(buffer.data() + 20, 30);
            std::uint64_t angles = 0;
            for (std::size_t i = 0; i < text.size; ++i)
                if (text.data[i] == '<' || text.data[i] == '>') angles |= std::uint64_t(1) << i;
            if (escapes) pieces::escapedToken(sink, small, run, TokenKind::string, text, angles);
            else pieces::token(sink, small, run, TokenKind::number, Text(text.data, 1));
            const std::size_t needed = escapes ? viaPieces(TokenKind::string, 20, 20, 30).size()
                                               : viaPieces(TokenKind::number, 20, 20, 1).size();
            outputStream = &small;
            EXPECT_EQ(small.overflowed(), needed > capacity) << capacity << " " << escapes;
            if (needed <= capacity) {
                EXPECT_EQ(std::string(small.data(), small.size()),
                          escapes ? viaPieces(TokenKind::string, 20, 20, 30) : viaPieces(TokenKind::number, 20, 20, 1));
            }
            outputStream = nullptr;
        }
    }
}

TEST_F(Emitters, CommentRunOverLines) {
    HtmlCapture out;
    openToken(TokenKind::comment, "/*");
    writePlain(" a");
    writeNewline();
    closeToken(TokenKind::comment, "*/");
    EXPECT_EQ(out.text(), "<font color=#9A1900>/* a\n*/</font>");
}

TEST_F(Emitters, TabWidths) {
    for (auto [width, expected] : {std::pair<int, const char*>{4, "    "}, {0, "\t"}, {-1, ""}}) {
        HtmlCapture out(width);
        writeTab();
        EXPECT_EQ(out.text(), expected) << width;
    }
    HtmlCapture wide(100);
    writeTab();
    EXPECT_EQ(wide.text(), std::string(100, ' '));
}

std::string head(const char* title) {
    std::string credit = "\nby " QUILLMARK_TEST_AUTHOR ", " QUILLMARK_TEST_CONTACT;
    return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<html>\n<head>\n"
           "<meta http-equiv=\"Content-Type\"\ncontent=\"text/html; charset=iso-8859-1\">\n"
           "<meta name=\"GENERATOR\" content=\"quillmark v. 1.1" +
           credit +
           "\">\n"
           "<title>" +
           std::string(title) +
           "</title>\n</head>\n"
           "<body bgcolor=\"#FFFFFF\" text=\"#000000\" link=\"#0000EE\"\nvlink=\"#551A8B\" alink=\"#FF0000\">\n";
}

TEST_F(Emitters, DocumentHeadAndFoot) {
    HtmlCapture out;
    writeDocumentHead();
    EXPECT_EQ(out.text(), head("Java source file"));
    HtmlCapture named;
    inputFileName = "src/a&b/<X>.java";
    writeDocumentHead();
    writeDocumentFoot();
    EXPECT_EQ(named.text(), head("src/a&amp;b/&lt;X&gt;.java") + "</body>\n</html>\n");
}

}  // namespace
