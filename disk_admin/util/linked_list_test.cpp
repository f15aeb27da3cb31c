/*
 * Checks the intrusive list at two levels: the bare link and unlink functions through a small
 * element and list pair, then the ordered list whose members take themselves out. Contents are
 * read back as ids by walking the links, so a wrong link shows up as a wrong sequence. The later
 * tests turn on lifetimes: a member may die before its list or the list before its members, and
 * neither may leave a pointer to the other.
 */
#include "disk_admin/util/linked_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

struct Element {
    int id = 0;
    Element* next = nullptr;
    Element* prev = nullptr;
};

struct List {
    Element* first = nullptr;
    Element* last = nullptr;

    void link_after(Element& e, Element* after) {
        da_list::link_after<Element, &Element::next, &Element::prev>(first, last, &e, after);
    }
    void unlink(Element& e) {
        da_list::unlink<Element, &Element::next, &Element::prev>(first, last, &e);
    }
    std::vector<int> forward() const {
        std::vector<int> ids;
        for (const Element* e = first; e != nullptr; e = e->next)
            ids.push_back(e->id);
        return ids;
    }
    // Walks the previous links from the last element and puts each id in front, so the result
    // equals forward() exactly when both link directions agree.
    std::vector<int> backward() const {
        std::vector<int> ids;
        for (const Element* e = last; e != nullptr; e = e->prev)
            ids.insert(ids.begin(), e->id);
        return ids;
    }
};

TEST(LinkedList, LinksAtEitherEndAndBetweenAndUnlinksFromAnywhere) {
    Element a{1}, b{2}, c{3}, d{4};
    List list;
    // The four insertions cover an empty list, the front, the end and the middle: 2, then 1 2,
    // then 1 2 4, then 1 2 3 4.
    list.link_after(b, nullptr);
    list.link_after(a, nullptr);
    list.link_after(d, &b);
    list.link_after(c, &b);
    EXPECT_EQ(list.forward(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.backward(), list.forward());
    // Takes out a middle, the first and the last element in turn, leaving b as both ends.
    for (Element* gone : {&c, &a, &d}) {
        list.unlink(*gone);
        EXPECT_EQ(gone->next, nullptr);
        EXPECT_EQ(gone->prev, nullptr);
        EXPECT_EQ(list.backward(), list.forward());
    }
    EXPECT_EQ(list.forward(), (std::vector<int>{2}));
    list.unlink(b);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
}

struct Entry : LRUList<Entry> {
    explicit Entry(int i) : id(i) {}
    int id;
};

std::vector<int> Order(LRUList<Entry>& list) {
    std::vector<int> ids;
    for (Entry* e = list.Oldest(); e != nullptr; e = list.NewerThan(*e))
        ids.push_back(e->id);
    return ids;
}

TEST(LRUList, OrdersFromOldestToNewestAndMovesAPushedMember) {
    LRUList<Entry> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Oldest(), nullptr);
    EXPECT_EQ(list.Newest(), nullptr);
    Entry a(1), b(2), c(3);
    EXPECT_FALSE(a.IsLinked());
    list.PushNewest(a);
    list.PushNewest(b);
    list.PushNewest(c);
    EXPECT_EQ(Order(list), (std::vector<int>{1, 2, 3}));
    // Pushing a linked member unlinks it first, so 1 2 3 becomes 2 3 1 with no duplicate.
    list.PushNewest(a);
    EXPECT_EQ(Order(list), (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(list.IsNewest(a));
    EXPECT_EQ(list.Newest(), &a);
    b.Unlink();
    // The second call finds no list and does nothing.
    b.Unlink();
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(Order(list), (std::vector<int>{3, 1}));
}

TEST(LRUList, AMemberMovesBetweenListsAndLeavesWhenDestroyed) {
    LRUList<Entry> first, second;
    Entry a(1);
    {
        Entry b(2);
        first.PushNewest(a);
        first.PushNewest(b);
        // No explicit Unlink is needed: the push takes a out of the first list.
        second.PushNewest(a);
        EXPECT_EQ(Order(first), (std::vector<int>{2}));
        EXPECT_EQ(Order(second), (std::vector<int>{1}));
    }
    // b left this list in its destructor at the end of the block.
    EXPECT_TRUE(first.IsEmpty());
    a.Unlink();
    EXPECT_TRUE(second.IsEmpty());
}

TEST(LRUList, AListDestroyedLetsItsMembersGo) {
    auto a = std::make_unique<Entry>(1);
    auto b = std::make_unique<Entry>(2);
    {
        LRUList<Entry> list;
        list.PushNewest(*a);
        list.PushNewest(*b);
    }
    EXPECT_FALSE(a->IsLinked());
    EXPECT_FALSE(b->IsLinked());
    // The members outlive the list, whose destructor cleared their list pointers; otherwise their
    // own destructors would write into the dead list here.
    a.reset();
    b.reset();
}

}  // namespace CORVALEN_UNIT
}  // namespace
