// The simple list over its private browser: columns numbered automatically or by their ids,
// groups made once and found again, rows made only into groups that exist, the first row
// current (and selected when the browser selects its current item), row states in the
// browser's sets, and browser changes that never clear or reload the list's own rows.
#include "widgetlib/iconlist/fxq_simple_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/core/fx_selector.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

constexpr uint32_t kListMessage = 9;

struct SimpleList : ::testing::Test {
    SimpleList() : screen(Platform::FramebufferMode::Standard(32, 320, 240)) {
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 240);
        list = new FXQSimpleList(shell, 0xc00, &target, kListMessage);
    }
    ~SimpleList() override { delete shell; }

    void Show() {
        shell->create();
        shell->show();
        shell->position(0, 0, 320, 240);
        list->position(0, 0, 320, 240);
        Settle();
    }
    void Settle() { IconListTesting::RunPasses(screen); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (auto it = list->begin(); !it.atEnd(); ++it) {
            out.push_back(Narrow(static_cast<FXQIconItem*>(*it)->getText(0)));
        }
        return out;
    }
    bool IsCurrent(FXQIconItem* row) const {
        const FXQBrowserItem* current = list->getBrowser()->getCurrentItem();
        return current != nullptr && current->isEqual(row->getItem());
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    IconListTesting::RecordingTarget target;
    FXShell* shell;
    FXQSimpleList* list;
};

TEST_F(SimpleList, StartsInTheDetailStyleOverAPlainBrowserOfItsOwn) {
    EXPECT_EQ(list->getViewStyle(), FXQIconList::VIEW_DETAILS);
    EXPECT_EQ(list->getAllowedStyles(), std::vector<int32_t>{FXQIconList::VIEW_DETAILS});
    const Processor::ObjectRef<FXQBrowser> browser = list->getBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->getTarget(), &target);
    EXPECT_EQ(browser->getMessage(), kListMessage);
    EXPECT_EQ(browser->getRoot(), nullptr);
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_EQ(list->getNextColumnId(), 0);
    // The registry makes one by name.
    const FXMetaClass* meta = FXMetaClass::getMetaClassFromName("FXQSimpleList");
    ASSERT_NE(meta, nullptr);
    FXObject* made = meta->makeInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMemberOf(&FXQSimpleList::metaClass));
    delete made;
}

// Id 0 takes the next automatic number; an explicit id is the key and leaves the counter; the
// answer is the last automatic number given.
TEST_F(SimpleList, ColumnsAreNumberedByTheCounterOrTheirIds) {
    const struct {
        int32_t id;
        int32_t key;
        int32_t answer;
    } steps[] = {
        {7, 7, -1}, {0, 0, 0}, {0, 1, 1}, {2147483647, 2147483647, 1}, {0, 2, 2}, {40, 40, 2},
    };
    FXQHeader* header = list->getHeader();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const std::string title = "C" + std::to_string(i);
        EXPECT_EQ(list->addColumn(FXString(title.c_str(), nullptr), 0x100 + i, steps[i].id),
                  steps[i].answer);
        ASSERT_EQ(header->getNumItems(), static_cast<int32_t>(i + 1));
        const FXQIconListColumn* column = header->getItemColumn(static_cast<int32_t>(i));
        EXPECT_EQ(column->key, steps[i].key);
        EXPECT_EQ(column->flags, 0x100 + i);
        EXPECT_EQ(Narrow(column->title), title);
    }
}

// A row goes only into a group that exists; each row made takes the next number; the first one
// becomes current, and selected as well when the browser's option 0x2 is set; later rows do not
// move the current row.
TEST_F(SimpleList, RowsGoIntoExistingGroupsAndTheFirstBecomesCurrent) {
    for (const uint32_t options : {FXQBrowser::OPTION_SELECT, 0u}) {
        SCOPED_TRACE(options);
        list->clearItems();
        const Processor::ObjectRef<FXQBrowser> browser = list->getBrowser();
        browser->setCurrentItem(nullptr, false);
        browser->clearSet(FXQBrowser::SET_SELECTED, false);
        browser->setOptions(options);
        const int32_t before = list->getItemCount();
        EXPECT_EQ(list->addItem(5, FXString(u"lost")), nullptr);
        EXPECT_EQ(list->getItemCount(), before) << "no row, no number";
        FXQIconGroup* group = list->addGroup(5, FXString(u"Five"));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Narrow(group->getCaption()), "Five");
        // Asked again, the group is the same one with its first title.
        EXPECT_EQ(list->addGroup(5, FXString(u"Other")), group);
        EXPECT_EQ(Narrow(group->getCaption()), "Five");
        EXPECT_EQ(list->numGroups(), 1u);

        FXQIconItem* first = list->addItem(5, FXString(u"one"));
        ASSERT_NE(first, nullptr);
        FXQIconItem* second = list->appendItem(FXString(u"two"));
        FXQIconItem* third = list->appendItem(FXString(u"three"));
        ASSERT_NE(second, nullptr);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(list->numGroups(), 2u) << "appendItem made its untitled group once";
        EXPECT_EQ(list->groupAt(1)->getGroupId(), FXQSimpleList::DEFAULT_GROUP);
        EXPECT_EQ(Narrow(static_cast<FXQIconGroup*>(list->groupAt(1))->getCaption()), "");
        EXPECT_EQ(list->getItemCount(), before + 3);
        const auto* item = static_cast<const FXQSimpleBrowserItem*>(third->getItem());
        EXPECT_EQ(item->id, static_cast<uint32_t>(before + 3));
        EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));
        EXPECT_TRUE(IsCurrent(first));
        EXPECT_FALSE(IsCurrent(second));
        EXPECT_EQ(browser->isItemSelected(first->getItem()), options != 0);
        EXPECT_FALSE(browser->isItemSelected(second->getItem()));
    }
}

// Items are the same row exactly when their numbers are; a copy keeps the number and the data.
TEST_F(SimpleList, RowItemsCompareByTheirNumbers) {
    FXQSimpleBrowserItem a(3);
    a.data = 77;
    FXQSimpleBrowserItem same(3);
    FXQSimpleBrowserItem other(4);
    EXPECT_EQ(a.compare(&same), FXQBrowserItem::COMPARE_SAME);
    EXPECT_TRUE(a.isEqual(&same));
    EXPECT_EQ(a.compare(&other), FXQBrowserItem::COMPARE_UNRELATED);
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(a.isEqual(nullptr));
    const std::unique_ptr<FXQBrowserItem> copy(a.clone());
    ASSERT_NE(dynamic_cast<FXQSimpleBrowserItem*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<FXQSimpleBrowserItem*>(copy.get())->id, 3u);
    EXPECT_EQ(copy->data, 77u);
    EXPECT_TRUE(copy->isEqual(&a));
}

// Selection, checks and enabling are the browser's sets; disabling a selected row takes it out
// of the selection. The browser's target hears of each change.
TEST_F(SimpleList, RowStatesLiveInTheBrowsersSets) {
    FXQIconItem* a = list->appendItem(FXString(u"a"));
    FXQIconItem* b = list->appendItem(FXString(u"b"));
    const Processor::ObjectRef<FXQBrowser> browser = list->getBrowser();
    target.messages.clear();
    list->setItemSelected(b, true, true);
    EXPECT_TRUE(browser->isItemSelected(b->getItem()));
    EXPECT_EQ(target.Count(SEL_CHANGED), 1);
    list->setItemChecked(a, true, false);
    EXPECT_EQ(browser->getItemCheck(a->getItem()), 1);
    list->setItemChecked(a, false, false);
    EXPECT_EQ(browser->getItemCheck(a->getItem()), 0);
    list->setItemEnabled(b, false, true);
    EXPECT_FALSE(browser->isItemEnabled(b->getItem()));
    EXPECT_FALSE(browser->isItemSelected(b->getItem())) << "a disabled row is not selected";
    list->setItemEnabled(b, true, true);
    EXPECT_TRUE(browser->isItemEnabled(b->getItem()));
    list->makeCurrent(b, true);
    EXPECT_TRUE(IsCurrent(b));
    Show();
    EXPECT_EQ(list->getFocusIconItem(), b) << "the view follows the browser's current row";
    list->setItemSelected(a, true, false);
    EXPECT_TRUE(browser->isItemSelected(a->getItem()));
    list->setItemSelected(a, false, false);
    EXPECT_FALSE(browser->isItemSelected(a->getItem()));
}

// The browser's rebuild, enabling and current-data changes reach the list, which keeps its rows
// and their texts; the current row still follows the browser.
TEST_F(SimpleList, BrowserChangesNeverClearOrReloadTheRows) {
    (void)list->addColumn(FXString(u"Title"), 0x20, 0);
    FXQIconItem* first = list->appendItem(FXString(u"first"));
    FXQIconItem* second = list->appendItem(FXString(u"second"));
    Show();
    const Processor::ObjectRef<FXQBrowser> browser = list->getBrowser();
    for (const uint32_t mask : {0x1u, 0x10u, 0x400u, 0x11u, 0x411u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(mask);
        browser->scheduleUpdate(mask);
        Settle();
        EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(list->begin() == list->end(), false);
        EXPECT_EQ(*list->begin(), first);
    }
    list->makeCurrent(second, true);
    browser->scheduleUpdate(0x11);
    Settle();
    EXPECT_EQ(list->getFocusIconItem(), second);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
