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

class EmitterSet : public testing::Test {
protected:
    void TearDown() override {
        setTagList(nullptr);
        inputFileName = nullptr;
    }
};

TEST_F(EmitterSet, DecorationFollowsTheTags) {
    auto* list = new TagList;
    list->append(entry("keyword", nullptr, 0));              // neither colour nor options
    list->append(entry("type", nullptr, bold | underline));  // options without colour
    list->append(entry("number", nullptr, italics));
    list->append(entry("string", "red", bold | italics | underline));  // everything
    setTagList(list);                                                  // "comment" has no row
    HtmlCapture out;
    writeKeyword("if");
    writeType("int");
    writeNumber("1");
    writeString("\"s\"");
    writeComment("/**/");
    EXPECT_EQ(out.text(), "if<u><b>int</b></u><i>1</i><u><i><b><font color=#FF0000>\"s\"</font></b></i></u>/**/");
    EXPECT_EQ(keywordEmitter, plainEmitter);
    EXPECT_EQ(commentEmitter, plainEmitter);
}

TEST_F(EmitterSet, KindsWithEqualTagsGetTheirOwnWrappers) {
    auto* list = new TagList;
    list->append(entry("keyword", "blue", 0));
    list->append(entry("type", "blue", 0));
    setTagList(list);
    HtmlCapture out;
    EXPECT_NE(keywordEmitter, typeEmitter);
}

// A set built from a table of its own leaves the installed table and the set in force
// alone until it is put in force.
TEST_F(EmitterSet, BuiltFromATableWithoutInstallingIt) {
    HtmlCapture out;  // the defaults, in force
    TextEmitter* inForce = keywordEmitter;
    auto* list = new TagList;
    list->append(entry("keyword", "green", bold));
    ::EmitterSet set = buildEmitterSet(list);
    EXPECT_EQ(keywordEmitter, inForce);
    EXPECT_NE(tagTable, list);
    writeKeyword("if");
    useEmitterSet(set);
    writeKeyword("do");
    writeType("int");
    EXPECT_EQ(out.text(), "<font color=#0000FF>if</font><b><font color=#009900>do</font></b>int");
}

TEST_F(EmitterSet, CommentRunOverLines) {
    HtmlCapture out;
    beginComment("/*");
    writePlain(" a");
    writeNewline();
    endComment("*/");
    EXPECT_EQ(out.text(), "<font color=#9A1900>/* a\n*/</font>");
}

TEST_F(EmitterSet, TabWidths) {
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

TEST_F(EmitterSet, DocumentHeadAndFoot) {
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
