// The terminals' rules as tables: placing (what is repainted and when a layout runs), layout
// requests up the tree, coordinates, reparenting and unlinking, hit tests, resources changed,
// creation, and the directional rectangles and probes of keyboard navigation.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/core/fx_selector.h"
#include "widgetlib/views/fxq_container.h"
#include "widgetlib/views/testing/views_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using ViewsTesting::CountingWindow;
using ViewsTesting::Screen;

// Counts layout runs. Its layout() leaves TERMINAL_LAYOUT set, so a test that needs the bit clear
// has to clear it itself.
class LayoutCounting : public FXQTerminal {
public:
    explicit LayoutCounting(FXQContainer* parent) : FXQTerminal(parent) {}
    void layout() override { ++layouts; }
    int layouts = 0;
};

struct Rect {
    int x, y, w, h;
};

// The window sits at the screen's origin, so these rectangles are window and screen coordinates
// alike.
FXRegion Area(const Rect& r) {
    return FXRegion(r.x, r.y, r.w, r.h);
}

// The window at (0, 0) of the screen, a group at (10, 10) in it; an item of the group.
struct Tree {
    // The screen has to exist first, as its shell is the window's parent. The closing Settle()
    // finishes the painting caused by the setup, so that a later Unpainted() shows just what a
    // test itself marked.
    Tree() : screen(200, 150) {
        window = new CountingWindow(screen.shell, VSCROLLER_NEVER | HSCROLLER_NEVER);
        group = new FXQContainer(window);
        item = new LayoutCounting(group);
        screen.Show(window);
        group->position(10, 10, 150, 100);
        screen.Settle();
    }
    Screen screen;
    // Plain pointers into the window's tree: deleting the group takes the item with it, and
    // neither pointer may be used after that.
    CountingWindow* window;
    FXQContainer* group;
    LayoutCounting* item;
};

TEST(FXQTerminal, PositionRepaintsOldAndNewAreasAndLaysOutOnlyOnResizeOrRequest) {
    struct Case {
        const char* name;
        Rect before;
        bool pendingBefore;
        Rect after;
        bool repaints;  // the old and the new area (screen coordinates = group + 10)
        int layouts;
    };
    // The rows separate the two reasons for a layout, a new size and a pending request, from the
    // reason for a repaint, which is any change of the rectangle. The second row lays out without
    // repainting, the third repaints without laying out.
    const Case cases[] = {
        {"same rectangle, no request", {5, 5, 20, 10}, false, {5, 5, 20, 10}, false, 0},
        {"same rectangle, layout pending", {5, 5, 20, 10}, true, {5, 5, 20, 10}, false, 1},
        {"moved, same size", {5, 5, 20, 10}, false, {40, 30, 20, 10}, true, 0},
        {"moved and resized", {5, 5, 20, 10}, false, {40, 30, 25, 12}, true, 1},
        {"resized in place", {5, 5, 20, 10}, false, {5, 5, 30, 10}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.item->position(c.before.x, c.before.y, c.before.w, c.before.h);
        t.screen.Settle();
        ASSERT_TRUE(t.screen.Unpainted().empty());
        // Both branches set the bit explicitly: a new terminal starts with it set and the counting
        // layout() never clears it, so the first position call leaves it standing.
        if (c.pendingBefore) {
            t.item->setFlags(TERMINAL_LAYOUT);
        } else {
            t.item->clearFlags(TERMINAL_LAYOUT);
        }
        // Placing the item at its starting rectangle has already run a layout; that one must not
        // be counted.
        t.item->layouts = 0;
        t.item->position(c.after.x, c.after.y, c.after.w, c.after.h);
        EXPECT_EQ(t.item->layouts, c.layouts);
        EXPECT_EQ(t.item->getX(), c.after.x);
        EXPECT_EQ(t.item->getWidth(), c.after.w);
        FXRegion expected;
        if (c.repaints) {
            // The group stands at (10, 10), so an item moved from (5, 5) to (40, 30) leaves marks
            // at (15, 15) and (50, 40). For the row resized in place the union is simply the
            // larger rectangle.
            expected = Area({c.before.x + 10, c.before.y + 10, c.before.w, c.before.h}) +
                       Area({c.after.x + 10, c.after.y + 10, c.after.w, c.after.h});
        }
        EXPECT_TRUE(t.screen.Unpainted() == expected);
    }
}

TEST(FXQTerminal, MoveRepaintsWithoutLayoutAndMoveChildrenMovesEveryChild) {
    Tree t;
    auto* second = new FXQTerminal(t.group);
    t.item->position(5, 5, 20, 10);
    second->position(50, 5, 20, 10);
    t.screen.Settle();
    t.item->layouts = 0;
    t.item->move(3, 4);
    EXPECT_EQ(t.item->getX(), 8);
    EXPECT_EQ(t.item->getY(), 9);
    EXPECT_EQ(t.item->layouts, 0);
    // Old place 5 + 10 = 15 on both axes; after the move by (3, 4) the item shows at 8 + 10 = 18
    // and 9 + 10 = 19. The two areas overlap, and the region sum merges them.
    EXPECT_TRUE(t.screen.Unpainted() == Area({15, 15, 20, 10}) + Area({18, 19, 20, 10}));
    t.screen.Settle();
    t.group->moveChildren(-2, 1);
    EXPECT_EQ(t.item->getX(), 6);
    EXPECT_EQ(second->getX(), 48);
    EXPECT_EQ(second->getY(), 6);
    // Moving all children marks the group's whole 150 x 100 area, not the union of the children's
    // old and new places.
    EXPECT_TRUE(t.screen.Unpainted() == Area({10, 10, 150, 100}));
}

TEST(FXQTerminal, LayoutRequestsStopAtAPendingTerminalAndReachTheWindowThroughItsLinks) {
    struct Case {
        const char* name;
        bool itemPending, nestedPending, groupPending;
        bool markNested;  // mark the nested container instead of the item
        bool itemAfter, nestedAfter, groupAfter;
        bool recalcs;
    };
    // The last two rows are a pair. A pending container directly under the root still passes the
    // request to the window, while a pending container nested in another stops it, leaving the
    // group's bit clear.
    const Case cases[] = {
        {"pending item: nothing above it", true, false, false, false, true, false, false, false},
        {"fresh item: all up to the window", false, false, false, false, true, true, true, true},
        {"pending top-level container still asks the window", false, false, true, false, true, true,
         true, true},
        {"pending nested container: its window-less link stops it", false, true, false, true, false,
         true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        auto* nested = new FXQContainer(t.group);
        auto* leaf = new FXQTerminal(nested);
        auto set = [](FXQTerminal* x, bool on) {
            on ? x->setFlags(TERMINAL_LAYOUT) : x->clearFlags(TERMINAL_LAYOUT);
        };
        set(leaf, c.itemPending);
        set(nested, c.nestedPending);
        set(t.group, c.groupPending);
        // Building the tree has made layout requests of its own, so the count starts again right
        // before the call under test. Below, it is compared with zero and not with an exact
        // number.
        t.window->recalcs = 0;
        (c.markNested ? static_cast<FXQTerminal*>(nested) : leaf)->markLayout();
        EXPECT_EQ((leaf->getFlags() & TERMINAL_LAYOUT) != 0, c.itemAfter);
        EXPECT_EQ((nested->getFlags() & TERMINAL_LAYOUT) != 0, c.nestedAfter);
        EXPECT_EQ((t.group->getFlags() & TERMINAL_LAYOUT) != 0, c.groupAfter);
        EXPECT_EQ(t.window->recalcs > 0, c.recalcs);
        // Expected in the first row too, where the request never leaves the leaf, so the root's
        // bit must already stand before the call.
        EXPECT_NE(t.window->getRoot().getFlags() & TERMINAL_LAYOUT, 0u);
    }
}

// Places beyond the 16-bit range: conversions keep them exactly, and a terminal far below the
// window asks for no repaint instead of one at a wrapped place.
TEST(FXQTerminal, FarPlacesKeepTheirCoordinatesAndRepaintNothingOffScreen) {
    Tree t;
    t.group->position(10, 10, 150, 300000);
    t.item->position(7, 200000, 20, 10);
    EXPECT_EQ(t.item->getY(), 200000);
    EXPECT_EQ(t.group->getHeight(), 300000);
    FXQRect r{0, 0, 20, 10};
    t.item->rectToView(r);
    // The item's 200000 plus the group's 10; neither sum nor place fits 16 bits, whose largest
    // value is 32767.
    EXPECT_EQ(r.y, 200010);
    FXQPoint p{r.x + 1, r.y + 1};
    t.item->pointFromView(p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    // The point is in the coordinates of the group's parent. The group covers y from 10 up to, but
    // not including, 10 + 300000 = 300010.
    EXPECT_TRUE(t.group->contains(20, 300009));
    EXPECT_FALSE(t.group->contains(20, 300010));
    t.screen.Settle();
    t.item->update();
    EXPECT_TRUE(t.screen.Unpainted().empty());
    // 200000 - 131072 = 68928 and 200000 - 196608 = 3392: wrapped, it would land in the window.
    t.item->position(7, 196608 + 40, 20, 10);
    t.screen.Settle();
    // 196608 is 3 * 65536, so a 16-bit y of 196648 would wrap to 40, which is 50 with the group's
    // offset and well inside the 150 pixel window. An empty region therefore shows that no wrapped
    // place was marked.
    t.item->update();
    EXPECT_TRUE(t.screen.Unpainted().empty());
}

TEST(FXQTerminal, CoordinatesGoThroughEveryContainerAndTheScrollPosition) {
    Tree t;
    // The content must be larger than the 200 x 150 window and laid out before setPosition, or
    // there would be no range to scroll in.
    t.window->contentW = 600;
    t.window->contentH = 600;
    t.window->layout();
    t.item->position(7, 3, 20, 10);
    t.window->setPosition(-25, -40);
    FXQRect r{1, 2, 5, 6};
    t.item->rectToView(r);
    // Comes to -7, and y to -25: conversion does not clip, so a place scrolled past the window's
    // edge keeps its negative coordinates and the way back below is exact.
    EXPECT_EQ(r.x, 1 + 7 + 10 - 25);
    EXPECT_EQ(r.y, 2 + 3 + 10 - 40);
    EXPECT_EQ(r.w, 5);
    FXQPoint p{r.x, r.y};
    t.item->pointFromView(p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(t.item->getWindow(), t.window);
    EXPECT_EQ(t.group->getWindow(), t.window);

    // A detached leaf changes nothing and repaints nothing.
    FXQTerminal detached;
    // Gives the detached leaf an offset of its own, so the unchanged rectangle and point below
    // prove that (4, 4) is not applied without a parent.
    detached.position(4, 4, 10, 10);
    FXQRect same{3, 4, 5, 6};
    detached.rectToView(same);
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.y, 4);
    FXQPoint point{9, 9};
    detached.pointFromView(point);
    EXPECT_EQ(point.x, 9);
    t.screen.Settle();
    detached.update();
    EXPECT_TRUE(t.screen.Unpainted().empty());
    EXPECT_EQ(detached.getWindow(), nullptr);
}

TEST(FXQTerminal, ReparentAndRemoveChild) {
    struct Case {
        const char* name;
        bool attached;
        int to;  // 0 null, 1 the other container
        bool inFirst, inOther;
    };
    const Case cases[] = {
        {"detached terminal stays detached", false, 1, false, false},
        {"attached to null: detached", true, 0, false, false},
        {"attached to another: moved to its end", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        auto* other = new FXQContainer(t.window);
        // Already in the target container, so the order check can tell a terminal appended at the
        // end from one put in front.
        auto* stay = new FXQTerminal(other);
        FXQTerminal* moving = c.attached ? new FXQTerminal(t.group) : new FXQTerminal();
        moving->reparent(c.to == 1 ? other : nullptr);
        const auto& first = t.group->getChildren();
        const auto& second = other->getChildren();
        EXPECT_EQ(std::count(first.begin(), first.end(), moving), c.inFirst ? 1 : 0);
        EXPECT_EQ(std::count(second.begin(), second.end(), moving), c.inOther ? 1 : 0);
        EXPECT_EQ(moving->getParent(), c.inOther ? other : nullptr);
        // An attached terminal is deleted with its container. In the other rows nobody owns it any
        // more, and the test has to delete it.
        if (c.inOther) {
            EXPECT_EQ(second.back(), moving);
            EXPECT_EQ(second.front(), stay);
        } else {
            delete moving;
        }
    }
    // Removing a terminal that is not a child changes nothing: no repaint, no layout request.
    Tree t;
    t.item->position(0, 0, 30, 30);
    FXQTerminal stranger;
    // With the bit cleared and the count at zero, a layout request caused by the call would show;
    // left set, the bit would hide it.
    t.group->clearFlags(TERMINAL_LAYOUT);
    t.window->recalcs = 0;
    t.screen.Settle();
    t.group->removeChild(&stranger);
    EXPECT_EQ(t.group->numChildren(), 1u);
    EXPECT_EQ(t.group->getFlags() & TERMINAL_LAYOUT, 0u);
    EXPECT_EQ(t.window->recalcs, 0);
    EXPECT_TRUE(t.screen.Unpainted().empty());
    // Deleting a child unlinks it and repaints its area.
    delete t.item;
    EXPECT_EQ(t.group->numChildren(), 0u);
    // The item covered (0, 0, 30, 30) of the group, which is (10, 10) further on in the window.
    EXPECT_TRUE(t.screen.Unpainted() == Area({10, 10, 30, 30}));
}

class DeathCounting : public FXQTerminal {
public:
    // Keeps a reference to the counter, so the counter must still exist when the terminal is
    // deleted.
    DeathCounting(FXQContainer* parent, int& deaths) : FXQTerminal(parent), deaths(deaths) {}
    ~DeathCounting() override { ++deaths; }
    int& deaths;
};

TEST(FXQTerminal, AContainerDeletesItsChildrenAndUnlinksItself) {
    Tree t;
    int deaths = 0;
    auto* nested = new FXQContainer(t.group);
    for (int i = 0; i < 3; ++i) {
        new DeathCounting(nested, deaths);
    }
    new DeathCounting(t.group, deaths);
    delete t.group;
    // Three children of the nested container and one of the group: the deletion goes down through
    // both levels. The nested container and the tree's own item are not counted.
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(t.window->getRoot().numChildren(), 0u);
}

TEST(FXQTerminal, HitTestsFindTheFirstChildInListOrderAndNeverTheRoot) {
    Screen screen(200, 150);
    auto* window = new CountingWindow(screen.shell, VSCROLLER_NEVER | HSCROLLER_NEVER);
    window->contentW = 600;
    window->contentH = 600;
    screen.Show(window);
    EXPECT_EQ(window->findItemAt(10, 10), nullptr);  // empty window
    auto* top = new FXQTerminal(window);
    auto* group = new FXQContainer(window);
    auto* inner = new FXQTerminal(group);
    auto* hidden = new FXQTerminal(group);
    top->position(0, 0, 40, 40);
    group->position(20, 20, 100, 100);
    inner->position(10, 10, 30, 30);
    hidden->position(0, 0, 100, 100);
    struct Case {
        int x, y;
        bool scrolled;
        FXQTerminal* expected;
    };
    // In content coordinates top covers 0 to 40, inner 30 to 60 and hidden 20 to 120, far edges
    // excluded. So (39, 39) lies in all three and the first in the list wins, while (40, 40) has
    // just left top. Scrolled by -10, the window point (30, 30) is content (40, 40) and finds
    // inner.
    const std::vector<Case> cases = {
        {5, 5, false, top},        {39, 39, false, top},       {40, 40, false, inner},
        {59, 59, false, inner},    {60, 60, false, hidden},    {25, 45, false, hidden},
        {119, 119, false, hidden}, {120, 120, false, nullptr}, {150, 10, false, nullptr},
        {30, 30, true, inner},     {55, 55, true, hidden},     {5, 5, true, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) +
                     (c.scrolled ? " scrolled" : ""));
        window->setPosition(c.scrolled ? -10 : 0, c.scrolled ? -10 : 0);
        EXPECT_EQ(window->findItemAt(c.x, c.y), c.expected);
    }
}

TEST(FXQTerminal, CreationAndResourcesChanged) {
    Tree t;
    auto* nested = new FXQContainer(t.group);
    auto* leaf = new FXQTerminal(nested);
    // The window was created before these were made: a container's create reaches them.
    EXPECT_EQ(leaf->getFlags() & TERMINAL_CREATED, 0u);
    t.group->create();
    EXPECT_NE(leaf->getFlags() & TERMINAL_CREATED, 0u);
    EXPECT_NE(nested->getFlags() & TERMINAL_CREATED, 0u);
    // A container's destroy clears the bit on nested containers, whereas the leaf's own destroy()
    // has an empty body.
    t.group->destroy();
    EXPECT_EQ(nested->getFlags() & TERMINAL_CREATED, 0u);
    EXPECT_NE(leaf->getFlags() & TERMINAL_CREATED, 0u);  // a leaf keeps it

    auto* second = new FXQContainer(t.window);
    // New terminals start with the layout bit set, so it is cleared on all four; whatever is set
    // afterwards came from the message.
    for (FXQTerminal* x : {static_cast<FXQTerminal*>(t.group), static_cast<FXQTerminal*>(second),
                           static_cast<FXQTerminal*>(nested), leaf}) {
        x->clearFlags(TERMINAL_LAYOUT);
    }
    t.window->handle(nullptr, FXSEL(SEL_RESOURCES_CHANGED, 0), nullptr);
    EXPECT_NE(t.group->getFlags() & TERMINAL_LAYOUT, 0u);
    EXPECT_NE(second->getFlags() & TERMINAL_LAYOUT, 0u);
    EXPECT_EQ(nested->getFlags() & TERMINAL_LAYOUT, 0u);  // only the root's direct children
}

TEST(FXQTerminal, DirectionalRectanglesPointTheWantedDirectionToSmallerY) {
    Tree t;
    t.item->position(30, 20, 40, 10);  // window rectangle L 40, T 30, R 80, B 40
    struct Case {
        int direction;
        Rect expected;
    };
    // Going right, the edges T 30 and B 40 become x 30 and w 10, and the right edge 80 becomes the
    // top at -80. Sizes swap for left and right and stay for up and down.
    const Case cases[] = {
        {DIRECTION_LEFT, {30, 40, 10, 40}},
        {DIRECTION_RIGHT, {30, -80, 10, 40}},
        {DIRECTION_UP, {40, 30, 40, 10}},
        {DIRECTION_DOWN, {40, -40, 40, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        FXQRect r{0, 0, 40, 10};
        t.item->getDirectionalRect(r, c.direction);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

TEST(FXQTerminal, ProbesQualifyCandidatesByDirectionColumnAndRowLimits) {
    Tree t;
    // The reference (window coordinates): L 50, T 60, R 70, B 70; direction up.
    auto probe = [&](Rect candidate, FXQDirectionSearch& s, int mode) {
        // Candidates are written in window coordinates, and the group's offset of 10 comes off to
        // place the item. One item plays all the candidates in turn, as the search remembers
        // numbers and no terminals.
        t.item->position(candidate.x - 10, candidate.y - 10, candidate.w, candidate.h);
        return t.item->probeDirection(s, DIRECTION_UP, mode);
    };
    auto fresh = [] {
        // The limits and best values keep their defaults, so no candidate is ruled out by lo or hi
        // until a mode 1 probe has narrowed them.
        FXQDirectionSearch s;
        s.refL = 50, s.refR = 70, s.refT = 60, s.refB = 70;
        return s;
    };
    struct Case {
        const char* name;
        Rect candidate;
        int mode;
        bool answer;
        int distance;  // the best distance afterwards
    };
    // Distance runs from the candidate's bottom to the reference's top: 60 - (20 + 10) = 30. In
    // mode 2 the right edge 90 lies 40 from refL 50, which is added. A refused candidate leaves
    // the best distance at INT32_MAX.
    const Case cases[] = {
        {"above in the column", {55, 20, 10, 10}, 0, true, 30},
        {"touching counts", {55, 50, 10, 10}, 0, true, 0},
        {"overlapping the reference does not", {55, 55, 10, 10}, 0, false, INT32_MAX},
        {"above but another column", {80, 20, 10, 10}, 0, false, INT32_MAX},
        {"another column in mode 2 adds the offset", {80, 20, 10, 10}, 2, true, 30 + 40},
        {"mode 1 never answers", {20, 60, 10, 10}, 1, false, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FXQDirectionSearch s = fresh();
        EXPECT_EQ(probe(c.candidate, s, c.mode), c.answer);
        EXPECT_EQ(s.bestDistance, c.distance);
    }
    // Mode 1 scans the reference's row: the nearest items on each side become the limits.
    FXQDirectionSearch s = fresh();
    (void)probe({20, 62, 10, 10}, s, 1);  // left, R = 30
    (void)probe({35, 60, 10, 10}, s, 1);  // left, R = 45: nearer
    (void)probe({90, 60, 10, 10}, s, 1);  // right, L = 90
    (void)probe({40, 10, 10, 10}, s, 1);  // not on the row
    // The larger of the right edges 30 and 45, since the limit on the left is the nearest item's
    // edge. The fourth probe spans y 10 to 20, misses the row at 60 to 70 and changes nothing.
    EXPECT_EQ(s.lo, 45);
    EXPECT_EQ(s.hi, 90);
    // Beyond the limits a candidate does not qualify, inside them it does (mode 2).
    EXPECT_FALSE(probe({30, 20, 15, 10}, s, 2));  // R = 45 is not beyond lo
    EXPECT_FALSE(probe({90, 20, 10, 10}, s, 2));  // L = 90 is not before hi
    // Reaches from 46 to 56, so it passes 45 and starts before 90. It scores 30 + |50 - 56| = 36.
    EXPECT_TRUE(probe({46, 20, 10, 10}, s, 2));
    // Of two equally distant candidates, the smaller left edge wins.
    FXQDirectionSearch tie = fresh();
    // All three candidates share the reference's column and lie 30 above it, so the left edge
    // decides: 60 is taken first, 52 replaces it, and 58 does not beat 52.
    EXPECT_TRUE(probe({60, 20, 10, 10}, tie, 0));
    EXPECT_TRUE(probe({52, 20, 10, 10}, tie, 0));
    EXPECT_FALSE(probe({58, 20, 10, 10}, tie, 0));
    EXPECT_EQ(tie.bestLeft, 52);
}

TEST(FXQTerminal, TheOrderOfTerminalsIsTotalAndStable) {
    FXQTerminal a;
    FXQTerminal b;
    // Exactly one of the two must be less. Which one depends on where the objects lie in memory,
    // so the test does not assume it.
    EXPECT_NE(a.lessThan(&b), b.lessThan(&a));
    EXPECT_EQ(a.lessThan(&b), b.greaterThan(&a));
    EXPECT_FALSE(a.lessThan(&a));
    EXPECT_FALSE(a.greaterThan(&a));
}

}  // namespace CORVALEN_UNIT
}  // namespace
