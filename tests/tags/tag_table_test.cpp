/*
 * Checks how a tag is looked up by kind name: in the built-in defaults when no table is installed,
 * or else in the installed table alone. That table is a global which findTag fills on first use,
 * so the fixture empties it before and after each test. Colour names are checked against their own
 * fixed table.
 */
#include "tags/tag_table.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/token_stream.h"

namespace {

class TagTable : public testing::Test {
protected:
    void SetUp() override { setTagList(nullptr); }
    void TearDown() override { setTagList(nullptr); }
};

TEST_F(TagTable, FirstLookupInstallsTheDefaults) {
    TagEntry* keyword = findTag("keyword");
    ASSERT_NE(keyword, nullptr);
    EXPECT_STREQ(keyword->colour, "#0000FF");
    EXPECT_EQ(keyword->options, 0);
    TagList* installed = tagTable;
    // head is a node ahead of the rows, so the first row is at head->next.
    EXPECT_EQ(findTag("keyword"), installed->head->next->element);  // same table on later calls
    EXPECT_EQ(tagTable, installed);
    // In the order of the kind table; after the default mode's kinds only those of "-modern".
    const char* expected[][2] = {
        {"keyword", "blue"}, {"type", "green"}, {"string", "red"}, {"comment", "brown"}, {"number", "pink"}};
    ListNode<TagEntry*>* node = tagTable->head->next;
    for (const auto& row : expected) {
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->element->name, row[0]);
        EXPECT_EQ(node->element->colour, findColour(row[1])->value);  // shared, not copied
        node = node->next;
    }
    // node goes on from where the five expected rows ended, so each row left over must carry the
    // name of a kind marked modernOnly.
    for (; node != nullptr; node = node->next) {
        bool modernKind = false;
        for (const KindInfo& kind : kKinds)
            modernKind |= kind.modernOnly && std::string(kind.name) == node->element->name;
        EXPECT_TRUE(modernKind) << node->element->name;
    }
}

// Every kind's built-in colour is one the tags file can name.
TEST_F(TagTable, EveryKindHasADefaultRow) {
    for (const KindInfo& kind : kKinds) {
        ASSERT_NE(findColour(kind.colourName), nullptr) << kind.name;
        TagEntry* entry = findTag(kind.name);
        ASSERT_NE(entry, nullptr) << kind.name;
        EXPECT_EQ(entry->colour, findColour(kind.colourName)->value);
        EXPECT_EQ(entry->options, 0);
    }
}

TEST_F(TagTable, KindsAreCaseSensitive) { EXPECT_EQ(findTag("Keyword"), nullptr); }

TEST_F(TagTable, ReadTableIsNotCompletedByDefaults) {
    auto* list = new TagList;
    list->append(new TagEntry("keyword", findColour("blue")->value));
    list->append(new TagEntry("keyword", findColour("red")->value));
    // From here on a table is in force, so the defaults are not installed and kinds without a row
    // come back null.
    setTagList(list);
    EXPECT_STREQ(findTag("keyword")->colour, "#0000FF");  // the first row wins
    for (const char* kind : {"type", "string", "comment", "number"}) EXPECT_EQ(findTag(kind), nullptr) << kind;
}

TEST_F(TagTable, EmptyTableHasNoRows) {
    // An empty table is not the same as none: nullptr would bring the defaults back.
    setTagList(new TagList);
    EXPECT_EQ(findTag("keyword"), nullptr);
}

TEST(ColourNames, TableOrderAndExactLookup) {
    EXPECT_EQ(kColourNameCount, 13);
    EXPECT_STREQ(colourNames[0].name, "green");
    EXPECT_STREQ(colourNames[12].value, "#000000");
    EXPECT_STREQ(findColour("brightgreen")->value, "#33CC00");
    // The match is on case and on the whole word: neither the start of a name nor a name with one
    // more character is found.
    for (const char* word : {"Blue", "blu", "blue;", ""}) EXPECT_EQ(findColour(word), nullptr) << word;
}

}  // namespace
