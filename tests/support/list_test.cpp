/*
 * Checks that the links, the tail and the count agree, on an empty list and after appends; each
 * test calls destroyNodes itself, last.
 */
#include "support/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Starts at head->next because head is a node without an element, present even in an empty list.
std::vector<int> walk(const List<int>& list) {
    std::vector<int> out;
    for (ListNode<int>* n = list.head->next; n != nullptr; n = n->next) out.push_back(n->element);
    return out;
}

TEST(List, NewListIsEmpty) {
    List<int> list;
    EXPECT_EQ(list.head, list.tail);
    EXPECT_EQ(list.head->next, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(walk(list).empty());
    list.destroyNodes();
}

TEST(List, KeepsAppendOrderAndDuplicates) {
    List<int> list;
    for (int v : {1, 2, 2, 3}) list.append(v);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.tail->element, 3);
    EXPECT_EQ(list.tail->next, nullptr);
    list.destroyNodes();
}

}  // namespace
