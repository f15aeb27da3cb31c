// The icon list under the pointer, driven through the scripted mouse: the category look's hot
// item (selection, cursors, help without tips, one click that opens), its pictures against a
// fresh repaint of the same state by ImageMagick's compare, and leaving the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

using Target = IconListTesting::RecordingTarget;

// Asks the list's tip and help as a tool tip and a status line do: records the texts set.
class Asker : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND && FXSELID(selector) == ID_SETSTRINGVALUE) {
            texts.push_back(*static_cast<const FXString*>(argument));
        }
        return 1;
    }
    std::vector<FXString> texts;
};

// The centre of a view item on the screen (the list lies at the screen's origin).
FXQPoint Centre(FXQTerminal* item) {
    FXQRect r{0, 0, item->getWidth(), item->getHeight()};
    item->rectToView(r);
    FXQPoint p{r.x + r.w / 2, r.y + r.h / 2};
    return p;
}

struct CategoryList {
    explicit CategoryList(int width = 320, int height = 240) : f(32, width, height, 0) {
        // The category look's items have large icons (which set their cells' height).
        f.browser->withIcons = true;
        const int folder = f.browser->add(0, true);
        for (int i = 0; i < 3; ++i) {
            const int id = f.browser->add(folder, false);
            f.browser->titles[id] = FXString((u"Task " + std::u16string(1, u'A' + i)).c_str());
            f.browser->helps[id] =
                FXString((u"Help of task " + std::u16string(1, u'A' + i)).c_str());
            ids.push_back(id);
        }
        f.Show(folder, FXQIconList::VIEW_CATEGORY);
        Collect();
    }
    // The view items, again after a rebuild.
    void Collect() {
        items.clear();
        for (auto it = f.list->begin(); !it.atEnd(); ++it) {
            items.push_back(*it);
        }
    }
    FXCursor* Stock(uint32_t index) { return f.screen.app.getDefaultCursor(index); }
    // A point of the list over no item: below the last one.
    FXQPoint Empty() {
        FXQTerminal* last = items.back();
        FXQRect r{0, 0, last->getWidth(), last->getHeight()};
        last->rectToView(r);
        return FXQPoint{4, std::min(r.y + r.h + 8, f.height - 4)};
    }

    ListFixture f;
    std::vector<int> ids;
    std::vector<FXQBrowserViewItem*> items;
};

TEST(FXQIconListHover, HoverSelectsTheItemAndShowsTheHand) {
    CategoryList c;
    ASSERT_EQ(c.items.size(), 3u);
    ASSERT_GT(c.items[0]->getHeight(), 0);
    FXQIconList* list = c.f.list;
    const FXQPoint empty = c.Empty();
    ASSERT_EQ(list->findItemAt(empty.x, empty.y), nullptr) << "the point lies over no item";
    c.f.PointerTo(empty.x, empty.y);
    EXPECT_EQ(list->getHotItem(), nullptr);

    for (const size_t k : {size_t{0}, size_t{2}, size_t{1}}) {
        SCOPED_TRACE("item " + std::to_string(k));
        const FXQPoint p = Centre(c.items[k]);
        c.f.PointerTo(p.x, p.y);
        EXPECT_EQ(list->getHotItem(), c.items[k]);
        EXPECT_EQ(ViewsTesting::IdOf(list->getFocusedItem()), c.ids[k]) << "made current";
        EXPECT_TRUE(list->isItemSelected(c.items[k]->getItem())) << "and selected";
        EXPECT_EQ(ViewsTesting::IdOf(c.f.browser->getCurrentItem()), c.ids[k]);
        EXPECT_EQ(list->getDefaultCursor(), c.Stock(1));
        EXPECT_EQ(list->getDragCursor(), c.Stock(1));
        EXPECT_FALSE((list->flags() & FLAG_TIP) != 0);
        EXPECT_FALSE((list->flags() & FLAG_HELP) != 0);
    }

    // Over nothing: the hot item and the current item go, the arrow comes back; the selection
    // stays in the browser.
    c.f.PointerTo(empty.x, empty.y);
    EXPECT_EQ(list->getHotItem(), nullptr);
    EXPECT_EQ(list->getFocusObject(), nullptr);
    EXPECT_EQ(list->getDefaultCursor(), c.Stock(0));
    EXPECT_EQ(list->getDragCursor(), c.Stock(0));
    EXPECT_TRUE(list->isItemSelected(c.items[1]->getItem()));
}

TEST(FXQIconListHover, ADisabledItemIsNotHot) {
    CategoryList c;
    FXQIconList* list = c.f.list;
    c.f.browser->setItemEnabled(c.items[1]->getItem(), false, true);
    c.f.Settle();
    c.Collect();
    const FXQPoint p0 = Centre(c.items[0]);
    c.f.PointerTo(p0.x, p0.y);
    ASSERT_EQ(list->getHotItem(), c.items[0]);
    // Onto the disabled item: as over nothing.
    const FXQPoint p1 = Centre(c.items[1]);
    c.f.PointerTo(p1.x, p1.y);
    EXPECT_EQ(list->getHotItem(), nullptr);
    EXPECT_EQ(list->getFocusObject(), nullptr);
    EXPECT_EQ(list->getDefaultCursor(), c.Stock(0));
}

TEST(FXQIconListHover, OneClickArrivesAsOneDoubleClick) {
    CategoryList c;
    Target target;
    c.f.list->setTarget(&target);
    const FXQPoint p = Centre(c.items[2]);
    c.f.PointerTo(p.x, p.y);
    target.messages.clear();
    c.f.Click();
    EXPECT_EQ(target.Count(SEL_DOUBLE_CLICKED), 1);
    EXPECT_EQ(target.Count(SEL_CLICKED), 0);
    c.f.list->setTarget(nullptr);
}

TEST(FXQIconListHover, OtherStylesKeepTheSingleClick) {
    ListFixture f(32, 320, 240, 0);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_ICONS);
    Target target;
    f.list->setTarget(&target);
    FXQBrowserViewItem* item = *f.list->begin();
    const FXQPoint p = Centre(item);
    f.PointerTo(p.x, p.y);
    EXPECT_EQ(f.list->getHotItem(), nullptr) << "no hover outside the category look";
    EXPECT_NE(f.list->getDefaultCursor(), f.screen.app.getDefaultCursor(1));
    f.Click();
    EXPECT_EQ(target.Count(SEL_CLICKED), 1);
    EXPECT_EQ(target.Count(SEL_DOUBLE_CLICKED), 0);
    f.list->setTarget(nullptr);
}

TEST(FXQIconListHover, HelpOfTheHotItemButNoTip) {
    CategoryList c;
    FXQIconList* list = c.f.list;
    const FXQPoint p = Centre(c.items[1]);
    c.f.PointerTo(p.x, p.y);
    ASSERT_EQ(list->getHotItem(), c.items[1]);
    Asker asker;
    EXPECT_EQ(list->handle(&asker, FXSEL(SEL_UPDATE, ID_QUERY_TIP), nullptr), 0);
    EXPECT_TRUE(asker.texts.empty()) << "no tip in the category look";
    EXPECT_EQ(list->handle(&asker, FXSEL(SEL_UPDATE, ID_QUERY_HELP), nullptr), 1);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_TRUE(asker.texts[0] == FXString(u"Help of task B"));

    // The same item in the icons look has a tip (the browser view's).
    list->addViewStyle(FXQIconList::VIEW_ICONS);
    list->setViewStyle(FXQIconList::VIEW_ICONS, false);
    c.f.Settle();
    const FXQPoint q = Centre(c.items[1]);
    c.f.PointerTo(q.x, q.y);
    asker.texts.clear();
    EXPECT_EQ(list->handle(&asker, FXSEL(SEL_UPDATE, ID_QUERY_TIP), nullptr), 1);
    EXPECT_EQ(asker.texts.size(), 1u);
}

// After each hover the screen equals a fresh repaint of the same state: the old hot item lost
// its highlight and the new one has it. And the hover shows: the picture changed.
TEST(FXQIconListHover, TheHoveredScreenEqualsAFreshRepaint) {
    CORVALEN_REQUIRE_TOOL("compare");
    CategoryList c;
    FXQIconList* list = c.f.list;
    const std::string before = c.f.Shot("before.png");
    int step = 0;
    for (const size_t k : {size_t{0}, size_t{1}, size_t{3}}) {
        SCOPED_TRACE("step " + std::to_string(step));
        const FXQPoint p = k < c.items.size() ? Centre(c.items[k]) : c.Empty();
        c.f.PointerTo(p.x, p.y);
        c.f.Settle();
        const std::string hovered = c.f.Shot("hovered" + std::to_string(step) + ".png");
        list->update();
        c.f.Settle();
        const std::string fresh = c.f.Shot("fresh" + std::to_string(step) + ".png");
        EXPECT_EQ(gr_testing::DifferentPixels(hovered, fresh), 0);
        if (k < c.items.size()) {
            EXPECT_GT(gr_testing::DifferentPixels(before, hovered), 0) << "the hot item shows";
        }
        ++step;
    }
}

// Leaving the list: the hot item and the current item go, and so does the hand, so that the
// list entered again over its background shows the arrow.
TEST(FXQIconListHover, LeavingTheListEndsTheHover) {
    CategoryList c;
    FXQIconList* list = c.f.list;
    list->position(0, 0, c.f.width - 80, c.f.height);
    c.f.Settle();
    const FXQPoint p = Centre(c.items[0]);
    ASSERT_LT(p.x, c.f.width - 80);
    c.f.PointerTo(p.x, p.y);
    ASSERT_EQ(list->getHotItem(), c.items[0]);
    c.f.PointerTo(c.f.width - 20, 20);
    EXPECT_EQ(list->getHotItem(), nullptr);
    EXPECT_EQ(list->getFocusObject(), nullptr);
    EXPECT_FALSE((list->flags() & FLAG_TIP) != 0);
    EXPECT_EQ(list->getDefaultCursor(), c.Stock(0));
}

// A rebuild of the view while an item is hot takes the hot item with the old items: the
// pointer moving on afterwards meets no stale item (the sanitizer would see it).
TEST(FXQIconListHover, ARebuildDropsTheHotItem) {
    CategoryList c;
    FXQIconList* list = c.f.list;
    const FXQPoint p = Centre(c.items[1]);
    c.f.PointerTo(p.x, p.y);
    ASSERT_EQ(list->getHotItem(), c.items[1]);
    c.f.browser->scheduleUpdate(FXQBrowser::REFRESH_ROOT);
    c.f.Settle();
    c.Collect();
    EXPECT_EQ(list->getHotItem(), nullptr);
    const FXQPoint q = Centre(c.items[0]);
    c.f.PointerTo(q.x, q.y);
    EXPECT_EQ(list->getHotItem(), c.items[0]);
    const FXQPoint empty = c.Empty();
    c.f.PointerTo(empty.x, empty.y);
    EXPECT_EQ(list->getHotItem(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
