// The icon list's keys over a scripted browser: the arrows in LIST, DETAILS (with and without
// the group captions as stops) and ICONS, the scroll-only list, the page keys over rows of
// mixed heights, Home and End, Return, Space, Delete and Insert through the properties
// handler, the target's first refusal, the keypad twins, the releases, and a key typed on the
// console.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;
using ViewsTesting::IdOf;

constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kHome = 0xFF50;
constexpr uint32_t kLeft = 0xFF51;
constexpr uint32_t kUp = 0xFF52;
constexpr uint32_t kRight = 0xFF53;
constexpr uint32_t kDown = 0xFF54;
constexpr uint32_t kPageUp = 0xFF55;
constexpr uint32_t kPageDown = 0xFF56;
constexpr uint32_t kEnd = 0xFF57;
constexpr uint32_t kInsert = 0xFF63;
constexpr uint32_t kDelete = 0xFF1C;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kKpEnter = 0x7F8D;
constexpr uint32_t kKpHome = 0x7F95;
constexpr uint32_t kKpUp = 0x7F97;
constexpr uint32_t kKpDown = 0x7F99;
constexpr uint32_t kKpPageDown = 0x7F9B;
constexpr uint32_t kKpEnd = 0x7F9C;
constexpr uint32_t kKpInsert = 0x7F9E;
constexpr uint32_t kKpDelete = 0x7F9F;
constexpr uint32_t kAlt = 0x8;

// A caption as the current object: -1 - the group's index; no current object: 0.
constexpr int kNone = 0;
// No current object at the start of a case.
constexpr int kNoStart = -100;
int Caption(int index) {
    return -1 - index;
}

int32_t Send(ListFixture& f, uint32_t type, uint32_t code, uint32_t state = 0) {
    FXEvent event;
    event.type = type;
    event.code = code;
    event.state = state;
    const int32_t answer = f.list->handle(f.list, FXSEL(type, 0), &event);
    f.Settle();
    return answer;
}

int32_t Press(ListFixture& f, uint32_t code, uint32_t state = 0) {
    return Send(f, SEL_KEY_PRESS, code, state);
}

// The list's current object: an item's id, a caption, or none.
int Current(ListFixture& f) {
    const FXQTerminal* focus = f.list->getFocusObject();
    if (focus == nullptr) {
        return kNone;
    }
    if (focus->isLeaf()) {
        return IdOf(static_cast<const FXQBrowserViewItem*>(focus)->getItem());
    }
    for (size_t g = 0; g < f.list->numGroups(); ++g) {
        if (f.list->groupAt(g) == focus) {
            return Caption(static_cast<int>(g));
        }
    }
    return kNone;
}

int BrowserCurrent(ListFixture& f) {
    return IdOf(f.browser->getCurrentItem());
}

void MakeCurrent(ListFixture& f, int id) {
    if (id == kNone) {
        (void)f.browser->setCurrentItem(nullptr, true);
        f.Settle();
        f.list->focusItem(nullptr);
        return;
    }
    if (id < 0) {
        (void)f.browser->setCurrentItem(nullptr, true);
        f.Settle();
        f.list->selectObject(f.list->groupAt(static_cast<size_t>(-1 - id)), 0, 0);
        return;
    }
    f.list->selectItem(f.Item(id).get(), 0, 0);
    f.Settle();
}

// The list takes the focus within a focused shell.
void Focus(ListFixture& f) {
    f.list->setFocus();
    (void)f.shell->handle(f.shell, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    f.Settle();
}

int32_t ScrollY(ListFixture& f) {
    int32_t x = 0;
    int32_t y = 0;
    f.list->getPosition(x, y);
    return y;
}

int32_t ScrollX(ListFixture& f) {
    int32_t x = 0;
    int32_t y = 0;
    f.list->getPosition(x, y);
    return x;
}

// The lowest content position the vertical bar allows.
int32_t Bottom(ListFixture& f) {
    FXScrollbar* bar = f.list->verticalScrollBar();
    return -(bar->getRange() - bar->getPage());
}

// Records the list's messages to its target; answers `answer` to key presses.
class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        types.push_back(FXSELTYPE(selector));
        if (FXSELTYPE(selector) == SEL_KEY_PRESS) {
            return keyAnswer;
        }
        if (FXSELTYPE(selector) == SEL_DOUBLE_CLICKED) {
            opened.push_back(IdOf(static_cast<const FXQBrowserItem*>(argument)));
        }
        return 1;
    }
    std::vector<uint32_t> types;
    std::vector<int> opened;
    int32_t keyAnswer = 0;
};

// Two groups of four items in DETAILS: 1 2 3 4 | 5 6 7 8, item 3 and item 6 disabled; a
// viewport that shows about five rows, so that the list scrolls.
struct Details {
    explicit Details(uint32_t options, int height = 150)
        : f(32, 300, height, ICONLIST_DEFAULT_COLUMNS | options) {
        folder = f.browser->add(0, true);
        for (int g = 1; g <= 2; ++g) {
            for (int i = 0; i < 4; ++i) {
                ids.push_back(f.browser->add(folder, false, static_cast<uint32_t>(g)));
            }
        }
        f.list->grouped = true;
        f.list->captions[1] = FXString(u"First");
        f.list->captions[2] = FXString(u"Second");
        f.browser->setItemEnabled(f.Item(ids[2]).get(), false, false);
        f.browser->setItemEnabled(f.Item(ids[5]).get(), false, false);
        f.Show(folder, FXQIconList::VIEW_DETAILS);
        Focus(f);
    }
    ListFixture f;
    int folder = 0;
    std::vector<int> ids;
};

TEST(FXQIconListKeys, DetailsWalksTheEnabledItemsInListOrder) {
    struct Case {
        const char* name;
        uint32_t key;
        int start;  // index into ids, or kNoStart
        int current;
    };
    // Ids 1 to 8 in list order (the folder is node 1, so the items are 2 to 9).
    const Case cases[] = {
        {"down", kDown, 0, 1},
        {"down skips the disabled", kDown, 1, 3},
        {"down into the next group", kDown, 3, 4},
        {"down skips the disabled there", kDown, 4, 6},
        {"up skips the disabled", kUp, 3, 1},
        {"up into the earlier group", kUp, 4, 3},
        {"keypad down", kKpDown, 0, 1},
        {"keypad up", kKpUp, 6, 4},
        {"down without a current item: the first", kDown, kNoStart, 0},
        {"up without a current item: the last", kUp, kNoStart, 7},
        {"home", kHome, 6, 0},
        {"end", kEnd, 1, 7},
        {"keypad home", kKpHome, 6, 0},
        {"keypad end", kKpEnd, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Details d(0);
        MakeCurrent(d.f, c.start == kNoStart ? kNone : d.ids[static_cast<size_t>(c.start)]);
        EXPECT_EQ(Press(d.f, c.key), 1);
        EXPECT_EQ(Current(d.f), d.ids[static_cast<size_t>(c.current)]);
        EXPECT_EQ(BrowserCurrent(d.f), d.ids[static_cast<size_t>(c.current)]);
    }
}

TEST(FXQIconListKeys, DownOnTheLastItemScrollsToTheBottomAndKeepsIt) {
    Details d(0, 120);
    MakeCurrent(d.f, d.ids[7]);
    d.f.list->setPosition(0, 0);
    d.f.Settle();
    ASSERT_LT(Bottom(d.f), 0) << "the list must scroll";
    EXPECT_EQ(Press(d.f, kDown), 1);
    EXPECT_EQ(Current(d.f), d.ids[7]);
    EXPECT_EQ(ScrollY(d.f), Bottom(d.f));
    // Up on the first item goes to the top.
    MakeCurrent(d.f, d.ids[0]);
    d.f.list->setPosition(0, Bottom(d.f));
    d.f.Settle();
    EXPECT_EQ(Press(d.f, kUp), 1);
    EXPECT_EQ(Current(d.f), d.ids[0]);
    EXPECT_EQ(ScrollY(d.f), 0);
}

TEST(FXQIconListKeys, GroupCaptionsAreStopsWithGroupChecksOrExpandableGroups) {
    struct Case {
        const char* name;
        uint32_t key;
        int start;    // index into ids, or a caption
        int current;  // index into ids, or a caption
    };
    const Case cases[] = {
        {"down from a group's last item to the next caption", kDown, 3, Caption(1)},
        {"down from a caption to its first item", kDown, Caption(0), 0},
        {"down from a caption to its first enabled item", kDown, Caption(1), 4},
        {"up from a group's first item to its caption", kUp, 0, Caption(0)},
        {"up from a group's first item to its caption, second group", kUp, 4, Caption(1)},
        {"up from a caption to the earlier group's last item", kUp, Caption(1), 3},
        {"up within the group skips the disabled", kUp, 3, 1},
        {"down within the group skips the disabled", kDown, 4, 6},
    };
    for (const uint32_t option : {ICONLIST_GROUP_CHECKS, ICONLIST_EXPANDABLE_GROUPS}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (option == ICONLIST_GROUP_CHECKS ? " (checks)" : " (expanders)"));
            Details d(option);
            MakeCurrent(d.f, c.start < 0 ? c.start : d.ids[static_cast<size_t>(c.start)]);
            ASSERT_EQ(Current(d.f), c.start < 0 ? c.start : d.ids[static_cast<size_t>(c.start)]);
            EXPECT_EQ(Press(d.f, c.key), 1);
            EXPECT_EQ(Current(d.f),
                      c.current < 0 ? c.current : d.ids[static_cast<size_t>(c.current)]);
        }
    }
    // Down and down again walks through a caption: the caption is the view's alone, the
    // browser keeps the item left behind, and that does not hold the walk up.
    {
        Details d(ICONLIST_GROUP_CHECKS);
        MakeCurrent(d.f, d.ids[3]);
        EXPECT_EQ(Press(d.f, kDown), 1);
        EXPECT_EQ(Current(d.f), Caption(1));
        EXPECT_EQ(BrowserCurrent(d.f), d.ids[3]);
        EXPECT_EQ(Press(d.f, kDown), 1);
        EXPECT_EQ(Current(d.f), d.ids[4]);
        EXPECT_EQ(Press(d.f, kUp), 1);
        EXPECT_EQ(Press(d.f, kUp), 1);
        EXPECT_EQ(Current(d.f), d.ids[3]);
    }
    // Up on the first caption has nowhere to go: the list scrolls to the top.
    Details d(ICONLIST_GROUP_CHECKS);
    MakeCurrent(d.f, Caption(0));
    EXPECT_EQ(Press(d.f, kUp), 1);
    EXPECT_EQ(Current(d.f), Caption(0));
    EXPECT_EQ(ScrollY(d.f), 0);
}

TEST(FXQIconListKeys, NothingMovesWhileTheBrowserIsAheadOfTheView) {
    Details d(0);
    MakeCurrent(d.f, d.ids[0]);
    // The browser moved on; the view has not followed yet.
    (void)d.f.browser->setCurrentItem(d.f.Item(d.ids[4]).get(), false);
    EXPECT_EQ(Press(d.f, kDown), 1);
    EXPECT_EQ(Current(d.f), d.ids[0]);
    EXPECT_EQ(BrowserCurrent(d.f), d.ids[4]);
}

TEST(FXQIconListKeys, ScrollOnlyListsScrollAndNeverMoveTheCurrentItem) {
    // Narrow, so that the horizontal bar shows as well.
    ListFixture f(32, 120, 110, ICONLIST_DEFAULT_COLUMNS | ICONLIST_SCROLL_ONLY);
    const int folder = f.browser->add(0, true);
    std::vector<int> ids;
    for (int i = 0; i < 30; ++i) {
        ids.push_back(f.browser->add(folder, false));
        f.browser->titles[ids.back()] = FXString(u"A rather long name of a disk");
    }
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    MakeCurrent(f, ids[2]);
    FXScrollbar* hbar = f.list->horizontalScrollBar();
    FXScrollbar* vbar = f.list->verticalScrollBar();
    ASSERT_TRUE(hbar->shown());
    ASSERT_TRUE(vbar->shown());
    const int current = Current(f);
    EXPECT_EQ(Press(f, kRight), 1);
    EXPECT_EQ(ScrollX(f), -hbar->getPage());
    EXPECT_EQ(Press(f, kLeft), 1);
    EXPECT_EQ(ScrollX(f), 0);
    EXPECT_EQ(Press(f, kLeft), 1);
    EXPECT_EQ(ScrollX(f), 0);
    EXPECT_EQ(Press(f, kDown), 1);
    EXPECT_EQ(ScrollY(f), -vbar->getPage());
    EXPECT_EQ(Press(f, kPageDown), 1);
    EXPECT_EQ(ScrollY(f), -2 * vbar->getPage());
    EXPECT_EQ(Press(f, kUp), 1);
    EXPECT_EQ(ScrollY(f), -vbar->getPage());
    EXPECT_EQ(Current(f), current);
    // Space does nothing in a scroll-only list.
    EXPECT_EQ(Press(f, kSpace), 0);
    // Without the horizontal bar Left and Right still leave the current item alone.
    f.list->position(0, 0, 600, 110);
    f.Settle();
    ASSERT_FALSE(hbar->shown());
    EXPECT_EQ(Press(f, kRight), 1);
    EXPECT_EQ(Press(f, kLeft), 1);
    EXPECT_EQ(Current(f), current);
}

TEST(FXQIconListKeys, DetailsLeftAndRightScrollByALineWhenTheBarShows) {
    ListFixture f(32, 120, 200, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    f.browser->titles[a] = FXString(u"A rather long name of a disk");
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    MakeCurrent(f, a);
    FXScrollbar* hbar = f.list->horizontalScrollBar();
    ASSERT_TRUE(hbar->shown());
    EXPECT_EQ(Press(f, kRight), 1);
    EXPECT_EQ(ScrollX(f), -hbar->getLine());
    EXPECT_EQ(Press(f, kLeft), 1);
    EXPECT_EQ(ScrollX(f), 0);
    EXPECT_EQ(Current(f), a);
}

// Icons in rows of three: 1 2 3 / 4 5 6 / 7, item 5 disabled.
TEST(FXQIconListKeys, IconsMoveToTheGeometricNeighbour) {
    struct Case {
        const char* name;
        uint32_t key;
        int start;
        int current;  // -1: stays
        bool toBottom;
    };
    const Case cases[] = {
        {"right", kRight, 0, 1, false},
        {"left", kLeft, 1, 0, false},
        {"down", kDown, 0, 3, false},
        {"up", kUp, 3, 0, false},
        {"down from the last row: to the bottom", kDown, 6, -1, true},
        {"up from the first row: to the top", kUp, 1, -1, false},
        {"right at the end of the list", kRight, 6, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(32, 360, 160, 0);
        const int folder = f.browser->add(0, true);
        std::vector<int> ids;
        for (int i = 0; i < 7; ++i) {
            ids.push_back(f.browser->add(folder, false));
        }
        f.browser->setItemEnabled(f.Item(ids[4]).get(), false, false);
        f.Show(folder, FXQIconList::VIEW_ICONS);
        auto y = [&](int index) {
            return f.list->findObject(f.Item(ids[static_cast<size_t>(index)]).get())->getY();
        };
        ASSERT_EQ(y(2), y(0));
        ASSERT_GT(y(3), y(2));
        ASSERT_GT(y(6), y(5));
        MakeCurrent(f, ids[static_cast<size_t>(c.start)]);
        f.list->setPosition(0, c.name[0] == 'u' ? Bottom(f) : 0);
        f.Settle();
        EXPECT_EQ(Press(f, c.key), 1);
        const int expected =
            c.current < 0 ? ids[static_cast<size_t>(c.start)] : ids[static_cast<size_t>(c.current)];
        EXPECT_EQ(Current(f), expected);
        if (c.toBottom) {
            EXPECT_EQ(ScrollY(f), Bottom(f));
        } else if (c.current < 0 && c.key == kUp) {
            EXPECT_EQ(ScrollY(f), 0);
        }
    }
}

// The page keys over rows of two heights: in ICONS the current item, selected in a focused
// list, grows to its whole label, and so does its row.
TEST(FXQIconListKeys, PageKeysWalkRowsOfMixedHeights) {
    ListFixture f(32, 100, 200, 0);
    f.browser->setOptions(FXQBrowser::OPTION_SELECT | FXQBrowser::OPTION_SINGLE);
    const int folder = f.browser->add(0, true);
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i) {
        ids.push_back(f.browser->add(folder, false));
        f.browser->titles[ids.back()] = FXString(
            i % 4 == 0 ? u"A name of very many words that wraps over several lines under its icon"
                       : u"Disk");
    }
    f.Show(folder, FXQIconList::VIEW_ICONS);
    Focus(f);
    ASSERT_TRUE(f.list->hasFocus());
    // One item to a row (100 pixels).
    auto top = [&](int id) {
        FXQTerminal* object = f.list->findObject(f.Item(id).get());
        FXQRect r{0, 0, object->getWidth(), object->getHeight()};
        object->rectToView(r);
        return r;
    };
    // The oracle: the rule written out over the rows as the list has placed them.
    auto pageDown = [&](int from) {
        const int32_t target =
            top(ids[static_cast<size_t>(from)]).y + f.list->verticalScrollBar()->getPage();
        for (size_t i = static_cast<size_t>(from) + 1; i < ids.size(); ++i) {
            const FXQRect r = top(ids[i]);
            if (r.y + r.h >= target) {
                return ids[i];
            }
        }
        return ids.back();
    };
    auto pageUp = [&](int from) {
        const int32_t target =
            top(ids[static_cast<size_t>(from)]).y - f.list->verticalScrollBar()->getPage();
        for (size_t i = static_cast<size_t>(from); i > 0; --i) {
            const FXQRect r = top(ids[i - 1]);
            if (r.y - r.h <= target) {
                return ids[i - 1];
            }
        }
        return ids.front();
    };
    // The rows are placed again for the new current item.
    auto relayout = [&]() {
        f.list->recalcItems(true);
        f.Settle();
    };
    // The current row grows to the whole label, and so do the rows after it.
    MakeCurrent(f, ids[4]);
    relayout();
    const int32_t tall = top(ids[4]).h;
    const int32_t plain = top(ids[0]).h;
    ASSERT_GT(tall, plain) << "the current row grows";
    MakeCurrent(f, ids[0]);
    relayout();
    for (int step = 0; step < 3; ++step) {
        const int from =
            static_cast<int>(std::find(ids.begin(), ids.end(), Current(f)) - ids.begin());
        const int expected = pageDown(from);
        SCOPED_TRACE(from);
        EXPECT_EQ(Press(f, step == 1 ? kKpPageDown : kPageDown), 1);
        EXPECT_EQ(Current(f), expected);
        relayout();
    }
    // Three pages went over more than three rows: some page held two of them.
    EXPECT_GT(std::find(ids.begin(), ids.end(), Current(f)) - ids.begin(), 3);
    MakeCurrent(f, ids[11]);
    relayout();
    for (int step = 0; step < 3; ++step) {
        const int from =
            static_cast<int>(std::find(ids.begin(), ids.end(), Current(f)) - ids.begin());
        const int expected = pageUp(from);
        SCOPED_TRACE(from);
        EXPECT_EQ(Press(f, kPageUp), 1);
        EXPECT_EQ(Current(f), expected);
        relayout();
    }
    // At the ends the content scrolls instead.
    MakeCurrent(f, ids[11]);
    f.list->setPosition(0, 0);
    f.Settle();
    EXPECT_EQ(Press(f, kPageDown), 1);
    EXPECT_EQ(Current(f), ids[11]);
    EXPECT_EQ(ScrollY(f), Bottom(f));
    MakeCurrent(f, ids[0]);
    f.list->setPosition(0, Bottom(f));
    f.Settle();
    EXPECT_EQ(Press(f, kPageUp), 1);
    EXPECT_EQ(Current(f), ids[0]);
    EXPECT_EQ(ScrollY(f), 0);
    // Without a current item the page keys are not taken.
    MakeCurrent(f, kNone);
    EXPECT_EQ(Press(f, kPageDown), 0);
    EXPECT_EQ(Press(f, kPageUp), 0);
}

TEST(FXQIconListKeys, PageKeysPassOverDisabledItems) {
    Details d(0, 120);
    // Page Down from item 2 lands on a disabled row (item 3 or 6): the next enabled one after.
    MakeCurrent(d.f, d.ids[0]);
    EXPECT_EQ(Press(d.f, kPageDown), 1);
    const int reached = Current(d.f);
    EXPECT_NE(reached, d.ids[2]);
    EXPECT_NE(reached, d.ids[5]);
    EXPECT_TRUE(d.f.browser->isItemEnabled(d.f.Item(reached).get()));
    MakeCurrent(d.f, d.ids[7]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Press(d.f, kPageUp), 1);
        EXPECT_TRUE(d.f.browser->isItemEnabled(d.f.Item(Current(d.f)).get()));
    }
    EXPECT_EQ(Current(d.f), d.ids[0]);
}

TEST(FXQIconListKeys, HomeInAnEmptyListIsTakenAndChangesNothing) {
    ListFixture f(32, 300, 200, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    for (const uint32_t key : {kHome, kEnd, kKpHome}) {
        EXPECT_EQ(Press(f, key), 1);
        EXPECT_EQ(Current(f), kNone);
        EXPECT_EQ(f.browser->getCurrentItem(), nullptr);
    }
    // Down and Up have nowhere to go either.
    EXPECT_EQ(Press(f, kDown), 1);
    EXPECT_EQ(Press(f, kUp), 1);
    EXPECT_EQ(Current(f), kNone);
}

TEST(FXQIconListKeys, ReturnOpensTheCurrentItemAndTheTargetSeesKeysFirst) {
    Details d(0);
    Target target;
    d.f.list->setTarget(&target);
    MakeCurrent(d.f, d.ids[1]);
    EXPECT_EQ(Press(d.f, kReturn), 1);
    EXPECT_EQ(Press(d.f, kKpEnter), 1);
    EXPECT_EQ(target.opened, (std::vector<int>{d.ids[1], d.ids[1]}));
    // The browser ahead of the view: Return is not taken.
    (void)d.f.browser->setCurrentItem(d.f.Item(d.ids[4]).get(), false);
    EXPECT_EQ(Press(d.f, kReturn), 0);
    EXPECT_EQ(target.opened.size(), 2u);
    // A target that takes the key leaves nothing to the list.
    MakeCurrent(d.f, d.ids[0]);
    target.keyAnswer = 1;
    EXPECT_EQ(Press(d.f, kDown), 1);
    EXPECT_EQ(Current(d.f), d.ids[0]);
    target.keyAnswer = 0;
    EXPECT_EQ(Press(d.f, kDown), 1);
    EXPECT_EQ(Current(d.f), d.ids[1]);
    // A disabled list takes no key, and the target is not asked.
    d.f.list->disable();
    target.types.clear();
    EXPECT_EQ(Press(d.f, kDown), 0);
    EXPECT_TRUE(target.types.empty());
    EXPECT_EQ(Current(d.f), d.ids[1]);
    d.f.list->enable();
    d.f.list->setTarget(nullptr);
}

TEST(FXQIconListKeys, SpaceActivatesTheCurrentDetailsItem) {
    Details d(0);
    MakeCurrent(d.f, d.ids[1]);
    d.f.browser->setOptions(FXQBrowser::OPTION_TOGGLE);
    d.f.browser->clearSet(FXQBrowser::SET_SELECTED, true);
    d.f.Settle();
    ASSERT_FALSE(d.f.browser->isItemSelected(d.f.Item(d.ids[1]).get()));
    EXPECT_EQ(Press(d.f, kSpace), 1);
    EXPECT_TRUE(d.f.browser->isItemSelected(d.f.Item(d.ids[1]).get()));
    EXPECT_EQ(Press(d.f, kSpace), 1);
    EXPECT_FALSE(d.f.browser->isItemSelected(d.f.Item(d.ids[1]).get()));
    // Moving with the arrows in a toggling browser selects nothing.
    EXPECT_EQ(Press(d.f, kDown), 1);
    EXPECT_EQ(Current(d.f), d.ids[3]);
    EXPECT_FALSE(d.f.browser->isItemSelected(d.f.Item(d.ids[3]).get()));
    // With Alt, or outside DETAILS, Space is not taken.
    EXPECT_EQ(Press(d.f, kSpace, kAlt), 0);
    EXPECT_FALSE(d.f.browser->isItemSelected(d.f.Item(d.ids[3]).get()));
    // In check mode it toggles the check mark.
    d.f.browser->setMode(1);
    EXPECT_EQ(Press(d.f, kSpace), 1);
    EXPECT_EQ(d.f.browser->getItemCheck(d.f.Item(d.ids[3]).get()), 1);
    d.f.list->addViewStyle(FXQIconList::VIEW_ICONS);
    d.f.list->setViewStyle(FXQIconList::VIEW_ICONS, false);
    d.f.Settle();
    EXPECT_EQ(Press(d.f, kSpace), 0);
    EXPECT_EQ(d.f.browser->getItemCheck(d.f.Item(d.ids[3]).get()), 1);
}

// A properties handler that takes the Delete key's command only.
class DeleteHandler : public FXObject {
    FXDECLARE(DeleteHandler)
public:
    int32_t onCmdDelete(FXObject*, FXSelector, void* argument) {
        deleted.push_back(IdOf(static_cast<const FXQBrowserItem*>(argument)));
        return 1;
    }
    static std::vector<int> deleted;
};
std::vector<int> DeleteHandler::deleted;

const FXMapEntry DeleteHandlerMap[] = {
    FXMAPFUNC(SEL_COMMAND, 66, DeleteHandler::onCmdDelete),
};
FXIMPLEMENT(DeleteHandler, FXObject, DeleteHandlerMap, ARRAYNUMBER(DeleteHandlerMap))

TEST(FXQIconListKeys, DeleteGoesToThePropertiesHandlerThatTakesIt) {
    Details d(0);
    MakeCurrent(d.f, d.ids[1]);
    // Without a handler neither key is taken.
    EXPECT_EQ(Press(d.f, kDelete), 0);
    EXPECT_EQ(Press(d.f, kInsert), 0);
    DeleteHandler::deleted.clear();
    d.f.browser->setPropertiesHandler(new DeleteHandler);
    EXPECT_EQ(Press(d.f, kDelete), 1);
    EXPECT_EQ(Press(d.f, kKpDelete), 1);
    EXPECT_EQ(DeleteHandler::deleted, (std::vector<int>{d.ids[1], d.ids[1]}));
    // The handler does not take command 67: Insert is not the list's.
    EXPECT_EQ(Press(d.f, kInsert), 0);
    EXPECT_EQ(Press(d.f, kKpInsert), 0);
    EXPECT_EQ(DeleteHandler::deleted.size(), 2u);
}

TEST(FXQIconListKeys, ReleasesOfTheMovingKeysAreTaken) {
    Details d(0);
    struct Case {
        uint32_t key;
        int32_t taken;
    };
    const Case cases[] = {
        {kSpace, 1},  {kLeft, 1},     {kRight, 1},  {kUp, 1},         {kDown, 1},
        {kPageUp, 1}, {kPageDown, 1}, {kKpDown, 1}, {kKpPageDown, 1}, {0x7F96, 1},
        {kHome, 0},   {kEnd, 0},      {kReturn, 0}, {'a', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Send(d.f, SEL_KEY_RELEASE, c.key), c.taken);
    }
    d.f.list->disable();
    EXPECT_EQ(Send(d.f, SEL_KEY_RELEASE, kDown), 0);
    d.f.list->enable();
}

// The real road: the scan codes of the cursor-down key typed on the console reach the focused
// list through the dispatcher.
TEST(FXQIconListKeys, ACursorKeyTypedOnTheConsoleMovesTheCurrentItem) {
    Details d(0);
    MakeCurrent(d.f, d.ids[0]);
    d.f.screen.app.core()->setFocusWindow(d.f.shell);
    d.f.Settle();
    ASSERT_TRUE(d.f.screen.display.console.Type({0xE0, 0x50, 0xE0, 0xD0}));
    // The console's reader takes the bytes on its own thread: wait for them.
    ToolkitTesting::RunQueuedInput([&] { d.f.screen.Settle(); });
    d.f.Settle();
    EXPECT_EQ(Current(d.f), d.ids[1]);
    EXPECT_EQ(BrowserCurrent(d.f), d.ids[1]);
}

}  // namespace CORVALEN_UNIT
}  // namespace
