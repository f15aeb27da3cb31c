// The icon list's focus: which item counts as focused, and the current item's label that grows
// to its whole height in the icons look while the list has the focus, shrinking again when the
// focus or the selection goes or another item becomes current.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolkit/core/fx_selector.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

const char16_t* const kLong =
    u"A label long enough to need more lines than the two an icon cell shows at its width";

struct IconsList {
    explicit IconsList(uint32_t options = 0, int32_t style = FXQIconList::VIEW_ICONS)
        : f(32, 400, 300, options) {
        const int folder = f.browser->add(0, true);
        for (int i = 0; i < 3; ++i) {
            const int id = f.browser->add(folder, false);
            f.browser->titles[id] = FXString(kLong);
            ids.push_back(id);
        }
        f.Show(folder, style);
    }
    FXQIconItem* Item(size_t k) {
        return dynamic_cast<FXQIconItem*>(f.list->findObject(f.Item(ids[k]).get()));
    }
    void Select(size_t k) {
        f.list->selectItem(f.Item(ids[k]).get(), 0, 0);
        f.Settle();
    }
    void FocusIn() {
        f.list->setFocus();
        if (!f.list->hasFocus()) {
            // The shell has no focus of its own here: the list hears what it would hear.
            (void)f.list->handle(f.list, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        }
        f.Settle();
    }
    void FocusOut() {
        if (f.list->hasFocus()) {
            (void)f.list->handle(f.list, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
        }
        f.list->killFocus();
        f.Settle();
    }
    // The grown height: the label's at the cell's width.
    int32_t Grown(size_t k) { return Item(k)->getHeightForWidth(f.list->getCellWidth()); }

    ListFixture f;
    std::vector<int> ids;
};

// A grown label makes its row and the rows after it taller (their cells take its height), so
// the items before the current one show what stays a cell.
TEST(FXQIconListFocus, TheCurrentLabelGrowsWithTheFocus) {
    IconsList c;
    c.Select(1);
    const int32_t cell = c.f.list->getCellHeight();
    ASSERT_GT(c.Grown(1), cell) << "the label needs more than a cell";
    EXPECT_EQ(c.Item(1)->getHeight(), cell) << "no focus, no growth";
    EXPECT_FALSE(c.f.list->isItemFocused(c.Item(1)->getItem()));

    c.FocusIn();
    ASSERT_TRUE(c.f.list->hasFocus());
    EXPECT_TRUE(c.f.list->isItemFocused(c.Item(1)->getItem()));
    EXPECT_FALSE(c.f.list->isItemFocused(c.Item(0)->getItem()));
    EXPECT_EQ(c.Item(1)->getHeight(), c.Grown(1));
    EXPECT_EQ(c.Item(0)->getHeight(), cell);

    // Another item becomes current: the old label shrinks, the new one grows.
    c.Select(2);
    EXPECT_EQ(c.Item(1)->getHeight(), cell);
    EXPECT_EQ(c.Item(2)->getHeight(), c.Grown(2));

    // Deselected, the current item shrinks; selected again, it grows.
    c.f.browser->setItemInSet(FXQBrowser::SET_SELECTED, c.Item(2)->getItem(), false, true);
    c.f.Settle();
    EXPECT_EQ(c.Item(2)->getHeight(), cell);
    c.f.browser->setItemInSet(FXQBrowser::SET_SELECTED, c.Item(2)->getItem(), true, true);
    c.f.Settle();
    EXPECT_EQ(c.Item(2)->getHeight(), c.Grown(2));

    c.FocusOut();
    EXPECT_FALSE(c.f.list->isItemFocused(c.Item(2)->getItem()));
    EXPECT_EQ(c.Item(2)->getHeight(), cell);
}

// In the list and detail looks nothing changes size.
TEST(FXQIconListFocus, RowsNeverGrow) {
    for (const int32_t style : {FXQIconList::VIEW_LIST, FXQIconList::VIEW_DETAILS}) {
        SCOPED_TRACE("style " + std::to_string(style));
        IconsList c(ICONLIST_DEFAULT_COLUMNS, style);
        c.Select(0);
        c.FocusIn();
        EXPECT_EQ(c.Item(0)->getHeight(), c.f.list->getCellHeight());
    }
}

// A scroll-only list shows no focused item.
TEST(FXQIconListFocus, ScrollOnlyHasNoFocusedItem) {
    IconsList c(ICONLIST_SCROLL_ONLY);
    c.f.browser->setCurrentItem(c.f.Item(c.ids[0]).get(), true);
    c.FocusIn();
    EXPECT_FALSE(c.f.list->isItemFocused(c.Item(0)->getItem()));
}

// With the focus-selects option the focus selects the current item the browser does not have
// as its current one; without it the focus changes nothing in the model.
TEST(FXQIconListFocus, FocusSelectsTheCurrentItemWhenAsked) {
    for (const bool selects : {false, true}) {
        SCOPED_TRACE(selects ? "focus selects" : "plain");
        IconsList c(selects ? ICONLIST_FOCUS_SELECTS : 0);
        ASSERT_EQ(c.f.browser->getCurrentItem(), nullptr);
        c.FocusIn();
        ASSERT_NE(c.f.list->getFocusObject(), nullptr) << "the first item became current";
        EXPECT_EQ(c.f.list->isItemSelected(c.Item(0)->getItem()), selects);
        EXPECT_EQ(ViewsTesting::IdOf(c.f.browser->getCurrentItem()), selects ? c.ids[0] : -1);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
