// The icon list's groups by the value of a column: keys, captions and icons of the groups made,
// their order, and the header changes of choosing a group column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

constexpr int32_t kName = FXQIconList::COLUMN_KEY_NAME;
constexpr int32_t kDetails = FXQIconList::COLUMN_KEY_DETAILS;

std::string Utf8(const FXString& text) {
    std::string utf8;
    text.unicodeString().toUTF8String(utf8);
    return utf8;
}

// "caption: item, item" for every group with items, in group order.
std::vector<std::string> Groups(const ListFixture& f) {
    std::vector<std::string> groups;
    for (size_t i = 0; i < f.list->numGroups(); ++i) {
        FXQIconGroup* group = f.Group(i);
        if (group->numChildren() == 0) {
            continue;
        }
        std::string line =
            std::to_string(group->getGroupId()) + " " + Utf8(group->getCaption()) + ":";
        for (FXQTerminal* child : group->getChildren()) {
            line += " " + Utf8(static_cast<FXQIconItem*>(child)->getText(kName));
        }
        groups.push_back(line);
    }
    return groups;
}

// (titles in model order, an unsorted list) → the groups regroupItems makes on the name column:
// keys in order of appearance, each captioned by its first item's text, equal texts ignoring
// case together.
TEST(FXQIconListGroup, RegroupMakesAGroupPerFoldedValue) {
    const struct {
        std::vector<const char16_t*> titles;
        std::vector<std::string> groups;
    } kCases[] = {
        {{u"apple", u"Pear", u"APPLE", u"fig", u"pear"},
         {"1 apple: apple APPLE", "2 Pear: Pear pear", "3 fig: fig"}},
        {{u"one"}, {"1 one: one"}},
        {{u"b", u"B", u"b"}, {"1 b: b B b"}},
    };
    for (const auto& c : kCases) {
        ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS | ICONLIST_UNSORTED);
        const int folder = f.browser->add(0, true);
        for (const char16_t* title : c.titles) {
            f.browser->titles[f.browser->add(folder, false)] = FXString(title);
        }
        f.list->setGroupingEnabled(true);
        f.Show(folder, FXQIconList::VIEW_DETAILS);
        f.list->setGroupColumn(kName);
        EXPECT_TRUE(f.list->isGrouped());
        f.list->regroupItems();
        EXPECT_EQ(Groups(f), c.groups);
        // Every listed item now finds its own group.
        for (size_t i = 0; i < f.list->numGroups(); ++i) {
            for (FXQTerminal* child : f.Group(i)->getChildren()) {
                EXPECT_EQ(f.list->getGroupKey(static_cast<FXQBrowserViewItem*>(child)->getItem()),
                          f.Group(i)->getGroupId());
            }
        }
    }
}

TEST(FXQIconListGroup, NotGroupedWithoutPermissionOrColumn) {
    ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    const int id = f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    const auto item = f.Item(id);
    f.list->setGroupKey(kName);
    EXPECT_FALSE(f.list->isGrouped());  // grouping not allowed
    EXPECT_EQ(f.list->getGroupKey(item.get()), FXQIconList::NO_GROUP_KEY);
    f.list->setGroupingEnabled(true);
    EXPECT_TRUE(f.list->isGrouped());
    EXPECT_EQ(f.list->getGroupKey(item.get()), 1);
    f.list->setGroupKey(FXQIconList::NO_GROUP_KEY);
    EXPECT_FALSE(f.list->isGrouped());
    EXPECT_EQ(f.list->getGroupKey(item.get()), FXQIconList::NO_GROUP_KEY);
    // Nothing to regroup without an ungrouped group's items: the groups stay as they are.
    const size_t groups = f.list->numGroups();
    f.list->regroupItems();
    EXPECT_EQ(f.list->numGroups(), groups);
}

// Groups order by their first items on the group column, in the sort direction's stead.
TEST(FXQIconListGroup, GroupsSortByTheirFirstItems) {
    ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS | ICONLIST_UNSORTED);
    const int folder = f.browser->add(0, true);
    for (const char16_t* title : {u"pear", u"Apple", u"fig", u"apple"}) {
        f.browser->titles[f.browser->add(folder, false)] = FXString(title);
    }
    f.list->setGroupingEnabled(true);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    f.list->setGroupColumn(kName);
    f.list->regroupItems();
    EXPECT_EQ(Groups(f),
              (std::vector<std::string>{"1 pear: pear", "2 Apple: Apple apple", "3 fig: fig"}));
    f.list->setSortColumn(kName, 1);
    f.list->sortItems();
    EXPECT_EQ(Groups(f),
              (std::vector<std::string>{"2 Apple: Apple apple", "3 fig: fig", "1 pear: pear"}));
    f.list->setGroupingEnabled(false);
    EXPECT_EQ(f.list->compareGroups(f.Group(0), f.Group(1)), 0);
}

// (the new column hidden before?) → its flags and visibility after; the old group column comes
// back when grouping hid it; ending the grouping leaves the check column alone.
TEST(FXQIconListGroup, ChoosingAGroupColumnHidesItAndShowsTheOldOne) {
    ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.list->setGroupingEnabled(true);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    f.list->addColumn(FXQIconList::COLUMN_KEY_CHECK);
    FXQHeader* header = f.list->getHeader();
    auto flags = [&](int32_t key) { return header->getItemColumn(header->findColumn(key))->flags; };
    const uint32_t checkBefore = flags(FXQIconList::COLUMN_KEY_CHECK);

    f.list->setGroupColumn(kDetails);
    EXPECT_EQ(f.list->getGroupColumn(), kDetails);
    EXPECT_EQ(flags(kDetails) & (COLUMN_HIDDEN | COLUMN_GROUP_HIDDEN),
              COLUMN_HIDDEN | COLUMN_GROUP_HIDDEN);
    // Another column: DETAILS shown again, NAME hidden in its place.
    f.list->setGroupColumn(kName);
    EXPECT_EQ(flags(kDetails) & COLUMN_HIDDEN, 0u);
    EXPECT_EQ(flags(kName) & (COLUMN_HIDDEN | COLUMN_GROUP_HIDDEN),
              COLUMN_HIDDEN | COLUMN_GROUP_HIDDEN);
    // The same column again changes nothing.
    f.list->setGroupColumn(kName);
    EXPECT_EQ(flags(kName) & COLUMN_HIDDEN, COLUMN_HIDDEN);
    // A column hidden already loses the mark instead, and stays hidden.
    f.list->setGroupColumn(kDetails);
    EXPECT_EQ(flags(kName) & COLUMN_HIDDEN, 0u);
    header->hideColumn(header->findColumn(kName), true);
    f.list->setGroupColumn(kName);
    EXPECT_EQ(flags(kName) & (COLUMN_HIDDEN | COLUMN_GROUP_HIDDEN), COLUMN_HIDDEN);
    // No grouping: the group column comes back only when grouping had hid it.
    f.list->setGroupColumn(FXQIconList::NO_GROUP_KEY);
    EXPECT_FALSE(f.list->isGrouped());
    EXPECT_EQ(flags(kName) & COLUMN_HIDDEN, COLUMN_HIDDEN);
    EXPECT_EQ(flags(FXQIconList::COLUMN_KEY_CHECK), checkBefore);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A browser with check boxes: a rebuild puts the check column first and shows it, once; with
// group boxes every group's box follows its items (none checked here).
TEST(FXQIconListUpdate, RebuildShowsTheCheckColumnAndTheGroupBoxes) {
    ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS | ICONLIST_GROUP_CHECKS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQHeader* header = f.list->getHeader();
    f.list->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
    EXPECT_LT(header->findColumn(FXQIconList::COLUMN_KEY_CHECK), 0);  // no check boxes yet
    EXPECT_EQ(f.Group(0)->getCheck(), 0);
    f.browser->setOptions(f.browser->getOptions() | 0x10);
    for (int round = 0; round < 2; ++round) {
        f.list->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
        ASSERT_EQ(header->getNumItems(), 3);
        EXPECT_EQ(header->findColumn(FXQIconList::COLUMN_KEY_CHECK), 0);
        EXPECT_EQ(header->getItemColumn(0)->flags & COLUMN_HIDDEN, 0u);
        EXPECT_NE(header->getItemColumn(0)->flags & COLUMN_SORTABLE, 0u);
    }
    // Another refresh leaves a hidden check column hidden.
    header->hideColumn(0, true);
    f.list->sendUpdate(BROWSERVIEW_REFRESH_CURRENT);
    EXPECT_NE(header->getItemColumn(0)->flags & COLUMN_HIDDEN, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
