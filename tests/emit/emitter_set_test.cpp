#include "emit/emitter_set.h"

#include <gtest/gtest.h>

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
