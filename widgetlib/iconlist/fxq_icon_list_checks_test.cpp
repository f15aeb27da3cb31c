// The group check boxes of the icon list that follow their items: over random checks of the
// items each box shows the group's state (compared by ImageMagick with the strip's frame), a
// click on a box toggles its items, and a toggle that the list's owner refuses gives every item
// its earlier check back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/tools.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;
using IconListTesting::TestList;

constexpr uint32_t kFollowing = ICONLIST_GROUP_CHECKS | ICONLIST_GROUP_CHECKS_FOLLOW;

// A list whose owner refuses every group box change (66 and 67 answered 0).
class RefusingList : public TestList {
    FXDECLARE_ABSTRACT(RefusingList)
public:
    using TestList::TestList;
    int32_t onRefuse(FXObject*, FXSelector, void*) { return 0; }
};

const FXMapEntry RefusingListMap[] = {
    FXMAPFUNCS(SEL_COMMAND, FXQBrowserView::ID_GROUP_CHECKED, FXQBrowserView::ID_GROUP_UNCHECKED,
               RefusingList::onRefuse),
};

FXIMPLEMENT_ABSTRACT(RefusingList, FXQIconList, RefusingListMap, ARRAYNUMBER(RefusingListMap))

// Groups 1..n of the given sizes, captioned, with check boxes; the items' ids group by group.
struct CheckedGroups {
    CheckedGroups(const std::vector<int>& sizes, bool refusing, int32_t style)
        : f(32, 360, 300, kFollowing) {
        if (refusing) {
            delete f.list;
            f.list = new RefusingList(f.shell, f.browser, kFollowing);
        }
        f.list->grouped = true;
        f.list->groupChecks = true;
        const int folder = f.browser->add(0, true);
        for (size_t g = 0; g < sizes.size(); ++g) {
            const auto key = static_cast<uint32_t>(g + 1);
            f.list->captions[static_cast<int32_t>(key)] =
                FXString(("Group " + std::to_string(key)).c_str(), nullptr);
            ids.emplace_back();
            for (int i = 0; i < sizes[g]; ++i) {
                ids.back().push_back(f.browser->add(folder, false, key));
            }
        }
        f.Show(folder, style);
    }
    FXQIconGroup* Group(size_t g) {
        for (size_t i = 0; i < f.list->numGroups(); ++i) {
            if (f.Group(i)->getGroupId() == static_cast<int32_t>(g + 1)) {
                return f.Group(i);
            }
        }
        ADD_FAILURE() << "no group " << g + 1;
        return nullptr;
    }
    void SetCheck(int id, bool checked) {
        f.browser->setItemChecked(f.Item(id).get(), checked, true);
    }
    bool IsChecked(int id) { return f.browser->getItemCheck(f.Item(id).get()) != 0; }
    std::vector<bool> Checks(size_t g) {
        std::vector<bool> out;
        for (const int id : ids[g]) {
            out.push_back(IsChecked(id));
        }
        return out;
    }

    ListFixture f;
    std::vector<std::vector<int>> ids;
};

// 0 none, 1 all, 2 some checked: the state a box must show, counted here.
int Expected(const std::vector<bool>& checks) {
    size_t on = 0;
    for (const bool c : checks) {
        on += c ? 1 : 0;
    }
    return on == 0 ? 0 : on == checks.size() ? 1 : 2;
}

// The screen's pixels of a group's check box against the strip's frame for the state.
int64_t BoxAgainstFrame(ListFixture& f, FXQIconGroup* group, int state, const std::string& shot,
                        const std::string& name) {
    FXQRect r = Widen(group->getCheckRect());
    group->rectToView(r);
    FXQPoint p{r.x, r.y};
    const std::string size = std::to_string(r.w) + "x" + std::to_string(r.h);
    const std::string box = f.Path(name + "-box.png");
    const std::string frame = f.Path(name + "-frame.png");
    gr_testing::Convert("'" + shot + "' -crop " + size + "+" + std::to_string(p.x) + "+" +
                        std::to_string(p.y) + " +repage -alpha off '" + box + "'");
    gr_testing::Convert(std::string("'") + CORVALEN_ART_DIR + "/iconlist_checks.png' -crop " +
                        size + "+0+" + std::to_string(4 * state * r.h) + " +repage -alpha off '" +
                        frame + "'");
    return gr_testing::DifferentPixels(box, frame);
}

TEST(FXQIconListChecks, BoxesFollowRandomItemChecks) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    CheckedGroups c({1, 3, 4}, false, FXQIconList::VIEW_ICONS);
    std::mt19937 random(103);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& group : c.ids) {
            for (const int id : group) {
                c.SetCheck(id, (random() & 1) != 0);
            }
        }
        c.f.Settle();
        const std::string shot = c.f.Shot("round" + std::to_string(round) + ".png");
        for (size_t g = 0; g < c.ids.size(); ++g) {
            SCOPED_TRACE("group " + std::to_string(g + 1));
            const int state = Expected(c.Checks(g));
            FXQIconGroup* group = c.Group(g);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(c.f.list->getGroupCheck(group), state);
            EXPECT_EQ(group->getCheck(), state);
            // Rounds 0 to 2 also look at the pictures.
            if (round < 3) {
                EXPECT_EQ(BoxAgainstFrame(c.f, group, state, shot,
                                          "r" + std::to_string(round) + "g" + std::to_string(g)),
                          0);
            }
        }
    }
}

// (checks before, refused) → the checks after the toggle and the box. A refused toggle leaves
// everything as it was; a partly checked group gets each item's own check back.
TEST(FXQIconListChecks, ToggleFollowsTheRulesAndARefusalRestores) {
    const struct {
        std::vector<bool> before;
        bool refused;
        std::vector<bool> after;
        int box;
    } kCases[] = {
        {{false, false, false}, false, {true, true, true}, 1},
        {{true, true, true}, false, {false, false, false}, 0},
        {{true, false, true}, false, {false, false, false}, 0},
        {{false, false, false}, true, {false, false, false}, 0},
        {{true, true, true}, true, {true, true, true}, 1},
        {{true, false, true}, true, {true, false, true}, 2},
        {{false, true, false}, true, {false, true, false}, 2},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(std::string(k.refused ? "refused, " : "taken, ") + "state " +
                     std::to_string(Expected(k.before)));
        CheckedGroups c({3}, k.refused, FXQIconList::VIEW_DETAILS);
        for (size_t i = 0; i < k.before.size(); ++i) {
            c.SetCheck(c.ids[0][i], k.before[i]);
        }
        c.f.Settle();
        FXQIconGroup* group = c.Group(0);
        ASSERT_NE(group, nullptr);
        // The refusing owner keeps the box from following through 66 and 67: set it here.
        group->setCheck(Expected(k.before));
        const int32_t answer = c.f.list->handle(
            c.f.list, FXSEL(SEL_COMMAND, FXQBrowserView::ID_TOGGLE_GROUP_CHECK), group);
        EXPECT_EQ(answer != 0, !k.refused);
        c.f.Settle();
        EXPECT_EQ(c.Checks(0), k.after);
        EXPECT_EQ(group->getCheck(), k.box);
    }
}

// Without the following option the toggle is the browser view's: it acts on the group's own
// browser item, which these groups lack, and leaves the items alone.
TEST(FXQIconListChecks, WithoutFollowingTheItemsStay) {
    ListFixture f(32, 320, 240, ICONLIST_GROUP_CHECKS);
    f.list->grouped = true;
    f.list->groupChecks = true;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false, 1);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQIconGroup* group = f.Group(0);
    EXPECT_EQ(
        f.list->handle(f.list, FXSEL(SEL_COMMAND, FXQBrowserView::ID_TOGGLE_GROUP_CHECK), group),
        0);
    f.Settle();
    EXPECT_EQ(f.browser->getItemCheck(f.Item(a).get()), 0);
}

// A click on a group's box toggles the group through the list's own commands.
TEST(FXQIconListChecks, AClickOnTheBoxTogglesTheGroup) {
    CheckedGroups c({2, 2}, false, FXQIconList::VIEW_ICONS);
    c.SetCheck(c.ids[1][0], true);
    c.f.Settle();
    ASSERT_EQ(c.Group(1)->getCheck(), 2);
    for (const std::vector<bool>& expected :
         {std::vector<bool>{false, false}, std::vector<bool>{true, true}}) {
        FXQIconGroup* group = c.Group(1);
        FXQRect r = Widen(group->getCheckRect());
        group->rectToView(r);
        FXQPoint p{r.x + r.w / 2, r.y + r.h / 2};
        c.f.PointerTo(p.x, p.y);
        c.f.Click();
        EXPECT_EQ(c.Checks(1), expected);
        EXPECT_EQ(c.Group(1)->getCheck(), expected[0] ? 1 : 0);
        EXPECT_EQ(c.Checks(0), (std::vector<bool>{false, false})) << "the other group stays";
    }
}

// In the detail look a click over the check column toggles the item's check and selects
// nothing; elsewhere in the row the click selects. A disabled item keeps its check.
TEST(FXQIconListChecks, AClickOnTheCheckColumnTogglesTheCheck) {
    ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS);
    // Check boxes on the browser's items: the list shows its check column.
    f.browser->setOptions(f.browser->getOptions() | 0x10);
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    const int b = f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    f.list->setFocus();
    if (!f.list->hasFocus()) {
        // The shell has no focus of its own here: the list hears what it would hear.
        (void)f.list->handle(f.list, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    }
    const int32_t width = f.list->getColumnWidth(FXQIconList::COLUMN_KEY_CHECK);
    ASSERT_GT(width, 0) << "the check column shows";
    const auto row = [&](int id) {
        FXQTerminal* item = f.list->findObject(f.Item(id).get());
        FXQRect r{0, 0, item->getWidth(), item->getHeight()};
        item->rectToView(r);
        FXQPoint p{0, r.y + r.h / 2};
        return p.y;
    };
    const int32_t checkX = f.list->getColumnOffset(FXQIconList::COLUMN_KEY_CHECK) + width / 2;
    const int32_t nameX = f.list->getColumnOffset(FXQIconList::COLUMN_KEY_NAME) +
                          f.list->getColumnWidth(FXQIconList::COLUMN_KEY_NAME) / 2;
    ASSERT_TRUE(nameX < checkX - width / 2 || nameX >= checkX + width / 2);
    for (const int expected : {1, 0}) {
        f.PointerTo(checkX, row(a));
        f.Click();
        EXPECT_EQ(f.browser->getItemCheck(f.Item(a).get()), expected);
        EXPECT_FALSE(f.list->isItemSelected(f.Item(a).get())) << "the check only";
    }
    f.PointerTo(nameX, row(a));
    f.Click();
    EXPECT_TRUE(f.list->isItemSelected(f.Item(a).get()));

    f.browser->setItemEnabled(f.Item(b).get(), false, true);
    f.Settle();
    f.PointerTo(checkX, row(b));
    f.Click();
    EXPECT_EQ(f.browser->getItemCheck(f.Item(b).get()), 0);
}

// Scrolled down, the boxes of the groups then shown take their clicks as well.
TEST(FXQIconListChecks, AScrolledListFindsTheBoxUnderTheClick) {
    CheckedGroups c({3, 3, 3, 3, 3, 3}, false, FXQIconList::VIEW_ICONS);
    FXQIconGroup* group = c.Group(4);
    ASSERT_GT(group->getY(), c.f.height) << "the group lies below the first screen";
    c.f.list->setPosition(0, -(group->getY() - 20));
    c.f.Settle();
    FXQRect r = Widen(group->getCheckRect());
    group->rectToView(r);
    FXQPoint p{r.x + r.w / 2, r.y + r.h / 2};
    ASSERT_GT(p.y, 0);
    ASSERT_LT(p.y, c.f.height);
    EXPECT_EQ(c.f.list->findItemAt(p.x, p.y), group);
    c.f.PointerTo(p.x, p.y);
    c.f.Click();
    EXPECT_EQ(c.Checks(4), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(group->getCheck(), 1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
