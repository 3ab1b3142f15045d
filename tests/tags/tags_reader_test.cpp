/*
 * Feeds tag text to readTags through an in-memory stream and checks the table it returns together
 * with what it echoes on stderr. readTags is to install nothing: each call to readText also checks
 * that tagTable still points where it did. The mode set by useTagsMode is shared state that
 * decides which kind words are known.
 */
#include "tags/tags_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scanner/token_stream.h"

namespace {

// The text as a stream, read with its echo caught; the installed table must not change.
struct Read {
    TagList* table;
    std::string echo;
};

// The text comes by value because fmemopen wants a writable buffer, which has to live until
// fclose.
Read readText(std::string text) {
    std::FILE* input = ::fmemopen(&text[0], text.size(), "r");
    EXPECT_NE(input, nullptr);
    TagList* installed = tagTable;
    testing::internal::CaptureStderr();
    TagList* table = readTags(input);
    std::string echo = testing::internal::GetCapturedStderr();
    std::fclose(input);
    EXPECT_EQ(tagTable, installed);
    return {table, echo};
}

TEST(TagsReader, ReturnsTheTableOfAStream) {
    setTagList(nullptr);
    Read r = readText("keyword red b ;\nnumber blue i, u;\n");
    ASSERT_NE(r.table, nullptr);
    EXPECT_EQ(r.table->count, 2);
    TagEntry* keyword = findTagIn(r.table, "keyword");
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->colour, findColour("red")->value);
    EXPECT_EQ(keyword->options, bold);
    TagEntry* number = findTagIn(r.table, "number");
    ASSERT_NE(number, nullptr);
    // Options combine as bits, so one field holds both i and u.
    EXPECT_EQ(number->options, italics | underline);
    EXPECT_EQ(r.echo, "keyword red - bold\nnumber blue - italics - underline\n");
}

TEST(TagsReader, AFaultReturnsNoTableAndKeepsTheInstalledOne) {
    TagList* installed = defaultTagList();
    setTagList(installed);
    // The first row is sound and is echoed before the second fails, yet the whole table is
    // withheld.
    Read r = readText("keyword red b ;\nstring nocolour ;\n");
    EXPECT_EQ(r.table, nullptr);
    EXPECT_EQ(r.echo, "keyword red - bold\n*** parse error on option # 1\nUsing default tags...\n");
    setTagList(nullptr);
}

// The kind words come from the kind table: the default mode knows the kinds it writes,
// and a word of "-modern" alone stops its reading there as any unknown word does.
TEST(TagsReader, KindWordsFollowTheMode) {
    setTagList(nullptr);
    for (TagsMode mode : {TagsMode::defaultMode, TagsMode::modern}) {
        useTagsMode(mode);
        for (const KindInfo& kind : kKinds) {
            Read r = readText(std::string("keyword red ;\n") + kind.name + " blue b ;\n");
            ASSERT_NE(r.table, nullptr) << kind.name;
            bool known = !kind.modernOnly || mode == TagsMode::modern;
            // An unknown word ends the reading without a fault: the row before it is kept, so the
            // count is 1. For the kind keyword itself both rows count, since duplicates are not
            // merged.
            EXPECT_EQ(r.table->count, known ? 2 : 1) << kind.name;
            TagEntry* entry = findTagIn(r.table, kind.name);
            if (!known) {
                EXPECT_EQ(entry, nullptr) << kind.name;
                EXPECT_EQ(r.echo, "keyword red (no options) \n") << kind.name;
                continue;
            }
            ASSERT_NE(entry, nullptr) << kind.name;
            EXPECT_STREQ(entry->name, kind.name);
            EXPECT_EQ(r.echo, std::string("keyword red (no options) \n") + kind.name + " blue - bold\n");
        }
    }
    // Puts the global mode back for the tests that run after this one.
    useTagsMode(TagsMode::defaultMode);
}

}  // namespace
