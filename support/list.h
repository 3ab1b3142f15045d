#pragma once
// Append-only singly linked list. Users walk it through the fields: the first element
// sits in head->next, and the list is empty exactly when tail == head. The sentinel
// node keeps append free of an empty-list special case.

template <typename E>
struct ListNode {
    E element{};
    ListNode* next = nullptr;
};

template <typename E>
struct List {
    ListNode<E>* head;
    ListNode<E>* tail;
    int count = 0;

    List() : head(new ListNode<E>), tail(head) {}

    void append(E element) {
        auto* node = new ListNode<E>;
        node->element = element;
        tail->next = node;
        tail = node;
        ++count;
    }

    /// Releases every node, the sentinel included; the elements belong to the user.
    /// An installed list lives until the process ends; only one never installed is released.
    void destroyNodes() {
        for (ListNode<E>* n = head; n != nullptr;) {
            ListNode<E>* next = n->next;
            delete n;
            n = next;
        }
        head = tail = nullptr;
        count = 0;
    }
};
