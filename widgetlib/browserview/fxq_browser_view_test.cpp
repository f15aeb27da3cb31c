// The browser view over a scripted browser: building and rebuilding, the fills, the model's
// notifications (inserts, deletes, the listed folder going, a group going with the focused
// item), clicks, iteration over groups, and the incremental view against a fresh rebuild after
// random changes.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/browserview/testing/view_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using ViewsTesting::IdOf;
using ViewsTesting::ViewFixture;

// Walks the view's own iterator, which crosses from group to group, so the ids come in display
// order over the whole view.
std::vector<int> ItemIds(const FXQBrowserView& view) {
    std::vector<int> ids;
    for (auto it = view.begin(); !it.atEnd(); ++it) {
        ids.push_back(IdOf((*it)->getItem()));
    }
    return ids;
}

TEST(FXQBrowserView, TheFirstUpdateBuildsOneGroupWithEveryChildAndFocusesTheFirst) {
    ViewFixture f;
    f.view->byData = false;
    const int folder = f.browser->add(0, true);
    std::vector<int> children;
    for (int i = 0; i < 5; ++i) {
        // The third child is a folder: it is listed among the items like the others, while its own
        // child is not.
        children.push_back(f.browser->add(folder, i == 2));
    }
    f.browser->add(children[2], false);  // not listed: a grandchild
    f.Show(folder);
    ASSERT_EQ(f.view->numGroups(), 1u);
    // The value of BROWSERVIEW_SINGLE_GROUP, written out so that a change of the constant shows up
    // here.
    EXPECT_EQ(f.view->groupAt(0)->getGroupId(), 2147483647);
    EXPECT_EQ(f.view->groupAt(0)->getKey(), nullptr);
    EXPECT_EQ(ItemIds(*f.view), children);
    EXPECT_EQ(f.Focused(), children[0]);
    EXPECT_EQ(IdOf(f.view->getListedItem()), folder);
    EXPECT_TRUE(f.browser->getViews().count(f.view) == 1);  // registered at create
    // A second view registers as well and leaves when it is deleted.
    auto* second = new ViewsTesting::GridView(f.shell, f.browser, 0, 4, 20, 20);
    second->create();
    EXPECT_EQ(f.browser->getViews().size(), 2u);
    delete second;
    EXPECT_EQ(f.browser->getViews().size(), 1u);
    // The items were created with the view.
    EXPECT_NE((*f.view->begin())->getFlags() & TERMINAL_CREATED, 0u);
}

TEST(FXQBrowserView, ARebuildKeepsTheFocusedItemOrFallsBackToTheFirst) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    const int b = f.browser->add(folder, false);
    const int c = f.browser->add(folder, false);
    f.Show(folder);
    // Not the first item, so that keeping the focus cannot be confused with the fallback to the
    // first.
    f.view->focusItem(f.Item(b).get());
    ASSERT_EQ(f.Focused(), b);
    // The old object carries a bit no new one has: the allocator may give a new object the old
    // one's address, so the address tells nothing.
    constexpr uint32_t kMark = 0x40000000;
    f.view->getFocusObject()->setFlags(kMark);
    // The rebuild replaces the view items, so the focus has to be found again through the browser
    // item and not through the old pointer.
    f.view->sendUpdate(0x11);
    EXPECT_EQ(f.Focused(), b);
    ASSERT_NE(f.view->getFocusObject(), nullptr);
    EXPECT_EQ(f.view->getFocusObject()->getFlags() & kMark, 0u);  // a new object for the item
    // Erased without notifying the view: only the rebuild can discover that b is gone, and it then
    // focuses a, the first item left.
    f.browser->erase(b);
    f.view->sendUpdate(0x11);
    EXPECT_EQ(f.Focused(), a);
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{a, c}));
}

// The view records in noItems the id of each level whose fill called onNoItems. A level counts
// only the items it listed itself, not those of the folders below it.
TEST(FXQBrowserView, FillsCallOnNoItemsForTheirOwnLevelOnly) {
    struct Case {
        const char* name;
        bool recursive;
        bool acceptFolders;
        // The tree below the listed folder: a folder with `inner` children, then `plain` items.
        int inner, plain;
        std::vector<std::string> expected;  // "listed" and/or "sub"
        size_t items;
    };
    // The item counts follow from the tree: a flat fill lists the subfolder and one plain item, 2
    // in all; the last case lists the subfolder, its two children and the plain item, 4. With
    // folders refused only the two nested items are listed, so the listed folder's own level has
    // none and is still reported.
    const Case cases[] = {
        {"empty folder", false, true, 0, 0, {"listed"}, 0},
        {"flat fill with a folder and an item", false, true, 0, 1, {}, 2},
        {"recursive: the empty subfolder's own level", true, true, 0, 1, {"sub"}, 2},
        {"recursive, folders refused: nested items do not count for the folder",
         true,
         false,
         2,
         0,
         {"listed"},
         2},
        {"recursive with items at both levels", true, true, 2, 1, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.view->recursive = c.recursive;
        f.view->acceptFolders = c.acceptFolders;
        const int listed = f.browser->add(0, true);
        if (c.inner > 0 || c.plain > 0 || std::string(c.name).find("folder") != std::string::npos) {
            // The name chooses the tree. Every case except "empty folder" gets a subfolder, even
            // with inner at 0, so renaming that case would change what it tests.
            if (std::string(c.name) != "empty folder") {
                const int sub = f.browser->add(listed, true);
                for (int i = 0; i < c.inner; ++i) {
                    f.browser->add(sub, false);
                }
                for (int i = 0; i < c.plain; ++i) {
                    f.browser->add(listed, false);
                }
                f.Show(listed);
                // One rebuild, counted alone.
                f.view->noItems.clear();
                // Showing the folder has already filled the view; the list was cleared after that,
                // so each expected call appears once.
                f.view->sendUpdate(0x11);
                std::vector<std::string> seen;
                for (const int id : f.view->noItems) {
                    // Ids are turned into words because the table is written before any id exists.
                    seen.push_back(id == listed ? "listed" : id == sub ? "sub" : "other");
                }
                EXPECT_EQ(seen, c.expected);
                EXPECT_EQ(ItemIds(*f.view).size(), c.items);
                continue;
            }
        }
        f.Show(listed);
        f.view->noItems.clear();
        f.view->sendUpdate(0x11);
        // For the bare folder: a single call, for the listed level, and no group made, not even
        // the single one.
        EXPECT_EQ(f.view->noItems, (std::vector<int>{listed}));
        EXPECT_EQ(f.view->numGroups(), 0u);
    }
}

TEST(FXQBrowserView, InsertionsAddOnlyWhatTheViewDoesNotShowYet) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    f.Show(folder);
    // The item is already shown, so a second notification must not list it twice.
    f.browser->notifyViews(SEL_INSERTED, f.Item(a).get());
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{a}));
    // Group number 5 differs from the one a was added with, so the insertion has to make a group
    // as well as an item.
    const int b = f.browser->add(folder, false, 5);
    f.browser->notifyViews(SEL_INSERTED, f.Item(b).get());
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{a, b}));
    ASSERT_EQ(f.view->numGroups(), 2u);  // b's group 5 is new
    EXPECT_EQ(f.view->groupAt(1)->getGroupId(), 5);
    // Checked without an update pass in between: the notification itself must create the new group
    // and its item, since the view already exists on screen.
    EXPECT_NE(f.view->groupAt(1)->getFlags() & TERMINAL_CREATED, 0u);
    EXPECT_NE(f.view->groupAt(1)->childAt(0)->getFlags() & TERMINAL_CREATED, 0u);
}

TEST(FXQBrowserView, DeletingTheListedFolderEmptiesTheViewAndClearsTheCurrentItem) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    f.browser->add(folder, false);
    f.Show(folder);
    (void)f.browser->setCurrentItem(f.Item(a).get(), false);
    ASSERT_EQ(ItemIds(*f.view).size(), 2u);
    // Held from before the erase, because removeItem still needs an item to tell the views what
    // went.
    const auto gone = f.Item(folder);
    f.browser->erase(folder);
    // removeItem hands back an object that the caller owns, hence the delete.
    delete f.browser->removeItem(gone.get(), true);
    // Checked before Settle: the focus and the current item must be cleared during the
    // notification itself, as they would otherwise refer to a folder's content that is gone. The
    // list is looked at only after the update pass.
    EXPECT_EQ(f.view->getFocusObject(), nullptr);
    EXPECT_EQ(f.browser->getCurrentItem(), nullptr);
    f.Settle();
    EXPECT_TRUE(ItemIds(*f.view).empty());
}

TEST(FXQBrowserView, DeletingAGroupThatHoldsTheFocusedItemClearsTheFocus) {
    ViewFixture f;
    f.view->recursive = true;
    f.view->byKey = true;  // grouped by parent folder; folders are not listed themselves
    const int listed = f.browser->add(0, true);
    const int left = f.browser->add(listed, true);
    const int right = f.browser->add(listed, true);
    const int l1 = f.browser->add(left, false);
    const int l2 = f.browser->add(left, false);
    const int r1 = f.browser->add(right, false);
    f.Show(listed);
    ASSERT_EQ(f.view->numGroups(), 2u);
    EXPECT_EQ(IdOf(f.view->groupAt(0)->getKey()), left);
    // Both items of left come before the one of right: the groups follow the order in which the
    // folders are met.
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{l1, l2, r1}));
    struct Case {
        const char* name;
        int focused;  // an item, or a group's key
        int deleted;
        bool focusGone;
    };
    // Deleting left takes l1 and l2 with it, so a focus on l2 goes while one on r1 stays. In the
    // last case the focus is on l2 itself and only its neighbour l1 goes, which must leave the
    // focus alone.
    const Case cases[] = {
        {"the focused item's own group", l2, left, true},
        {"another group", r1, left, false},
        {"the focused group itself", right, right, true},
        {"another item of the focused group", l1, l2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notification below goes to the view only and the browser keeps its items, so a
        // rebuild brings back what the previous case removed.
        f.view->sendUpdate(0x11);
        // A group can hold the focus too: the id of its key finds the group, as the third case
        // relies on.
        f.view->focusItem(f.Item(c.focused).get());
        ASSERT_EQ(f.Focused(), c.focused);
        f.view->handle(f.browser.Get(), FXSEL(SEL_DELETED, 60), f.Item(c.deleted).get());
        // The two stepping calls further down have their answers thrown away. They are there to
        // run from whatever focus remains, null included, and would trip over a pointer to a
        // deleted object.
        EXPECT_EQ(f.view->getFocusObject() == nullptr, c.focusGone);
        // Whatever remains, the focus is one of the view's objects.
        if (f.view->getFocusObject() != nullptr) {
            EXPECT_EQ(f.Focused(), c.focused);
        }
        (void)f.view->nextEnabled();
        (void)f.view->neighbour(DIRECTION_DOWN);
    }
}

// A single click at a window position; the coordinates are narrowed to 16 bits, which the small
// values used here fit.
FXEvent Click(int x, int y) {
    FXEvent event;
    event.win_x = static_cast<int16_t>(x);
    event.win_y = static_cast<int16_t>(y);
    event.click_count = 1;
    return event;
}

TEST(FXQBrowserView, ClicksAskTheModelAndReadOnlyViewsSelectNothing) {
    struct Case {
        const char* name;
        uint32_t options;
        int x, y;
        bool rightButton;
        std::set<int> selectedAfter;  // indices into the items, starting from item 0 selected
        int answer;
        bool menu;
    };
    // Point 25, 5 lies in the second 20-wide cell of the first row, so it hits item 1. Point 150,
    // 150 is far outside the three cells, which cover only 60 by 20. A read-only view still
    // answers 1 to a left click, though the selection stays at item 0.
    const Case cases[] = {
        {"left on an item selects it", 0, 25, 5, false, {1}, 1, false},
        {"left on empty space drops the focused item from the selection",
         0,
         150,
         150,
         false,
         {},
         1,
         false},
        {"read-only left on an item", BROWSERVIEW_READONLY, 25, 5, false, {0}, 1, false},
        {"read-only left on empty space", BROWSERVIEW_READONLY, 150, 150, false, {0}, 1, false},
        {"read-only right on an item opens no menu",
         BROWSERVIEW_READONLY,
         25,
         5,
         true,
         {0},
         0,
         false},
        {"right on an item selects it; the browser offers no menu", 0, 25, 5, true, {1}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(c.options);
        const int folder = f.browser->add(0, true);
        std::vector<int> ids;
        for (int i = 0; i < 3; ++i) {
            ids.push_back(f.browser->add(folder, false));
        }
        f.Show(folder);
        (void)f.browser->selectItem(f.Item(ids[0]).get(), 0, 0, true);
        // Lets the focus follow the selection before the click; the case of empty space depends on
        // item 0 being focused.
        f.Settle();
        ASSERT_EQ(f.Focused(), ids[0]);
        // Lives on the stack, which is enough because handle returns before it goes.
        FXEvent event = Click(c.x, c.y);
        const int32_t answer = f.view->handle(
            f.view, FXSEL(c.rightButton ? SEL_RIGHT_BUTTON_RELEASE : SEL_LEFT_BUTTON_PRESS, 0),
            &event);
        f.Settle();
        EXPECT_EQ(answer, c.answer);
        std::set<int> selected;
        for (int i = 0; i < 3; ++i) {
            // Asked of the browser and not of the view, since the selection belongs to the model.
            if (f.browser->isItemSelected(f.Item(ids[i]).get())) {
                selected.insert(i);
            }
        }
        EXPECT_EQ(selected, c.selectedAfter);
        // An empty set has no first element to dereference, and a read-only view is not expected
        // to move its focus.
        if (!c.selectedAfter.empty() && c.options == 0) {
            EXPECT_EQ(f.Focused(), ids[*c.selectedAfter.begin()]);  // the focus followed
        }
    }
}

TEST(FXQBrowserView, IterationSkipsGroupsThatHaveBecomeEmpty) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false, 1);
    const int b = f.browser->add(folder, false, 2);
    const int c = f.browser->add(folder, false, 2);
    const int d = f.browser->add(folder, false, 3);
    f.Show(folder);
    ASSERT_EQ(f.view->numGroups(), 3u);
    // Group 2 holds just b and c, so removing both leaves it empty between the groups of a and d.
    for (const int gone : {b, c}) {
        const auto item = f.Item(gone);
        f.browser->erase(gone);
        delete f.browser->removeItem(item.get(), true);
    }
    EXPECT_EQ(f.view->numGroups(), 3u);  // the empty group stays until the next rebuild
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{a, d}));
    auto it = f.view->end();
    // Back from the end to d in the last group; the next step has to pass over the empty group to
    // reach a.
    --it;
    EXPECT_EQ(IdOf((*it)->getItem()), d);
    --it;
    EXPECT_EQ(IdOf((*it)->getItem()), a);
    EXPECT_TRUE(f.view->begin() == it);
    EXPECT_TRUE(f.view->findItem(f.Item(a).get()) == f.view->begin());
    // findPosition takes a view object and findItem a browser item; both must lead to the same
    // place, also beyond the empty group.
    EXPECT_TRUE(f.view->findPosition(*f.view->findItem(f.Item(d).get())) ==
                f.view->findItem(f.Item(d).get()));
    // The rebuild makes groups only for the items it lists, so the empty one goes.
    f.view->sendUpdate(0x11);
    EXPECT_EQ(f.view->numGroups(), 2u);
}

TEST(FXQBrowserView, SteppingSkipsDisabledItems) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(f.browser->add(folder, false, i < 3 ? 1 : 2));
    }
    f.Show(folder);
    // Leaves only items 4 and 5 enabled, both in the second group, so that stepping has to cross a
    // group border over disabled items.
    for (const int off : {ids[1], ids[2], ids[3], ids[0]}) {
        f.browser->setItemEnabled(f.Item(off).get(), false, false);
    }
    struct Case {
        int focused;     // -1: none
        int next, prev;  // -1: end
    };
    // Without a focus the answers are simply the two ends, and item 0 is given though disabled.
    // From item 4 backward, 3, 2 and 1 are skipped and 0 is answered as the first. From item 5
    // there is nothing further, so next is the end.
    const Case cases[] = {
        {-1, ids[0], ids[5]},
        {ids[0], ids[4], ids[0]},  // the first stays
        {ids[4], ids[5], ids[0]},  // backward to the first, which is answered though disabled
        {ids[5], -1, ids[4]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        if (c.focused < 0) {
            f.view->focusItem(nullptr);
        } else {
            f.view->focusItem(f.Item(c.focused).get());
        }
        const auto next = f.view->nextEnabled();
        const auto prev = f.view->prevEnabled();
        EXPECT_EQ(next.atEnd() ? -1 : IdOf((*next)->getItem()), c.next);
        EXPECT_EQ(prev.atEnd() ? -1 : IdOf((*prev)->getItem()), c.prev);
    }
    auto* group = f.view->groupAt(1);
    // The second group is items 3, 4 and 5. A null start means from the group's own edge: forward
    // passes the disabled 3 and finds 4, backward finds 5 at once.
    EXPECT_EQ(IdOf(f.view->nextEnabledInGroup(group, nullptr)->getItem()), ids[4]);
    // Only the disabled 3 lies before 4. Within a group the answer is then null, unlike the
    // view-wide step, which falls back to the first item.
    EXPECT_EQ(f.view->prevEnabledInGroup(group, f.Item(ids[4]).get()), nullptr);
    EXPECT_EQ(IdOf(f.view->prevEnabledInGroup(group, nullptr)->getItem()), ids[5]);
}

// The view after random changes of the model, each followed by its notification and an update
// pass, against a new view built from the same model.
TEST(FXQBrowserView, AfterRandomChangesTheViewEqualsAFreshRebuild) {
    // One generator serves all rounds, so each continues the sequence and makes different changes.
    std::mt19937 random(117);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ViewFixture f;
        const int folder = f.browser->add(0, true);
        std::vector<int> live;
        for (int i = 0; i < 12; ++i) {
            // Groups 0 to 3 at the start; the insertions below draw from 0 to 4, so group 4 can
            // only come in through a notification.
            live.push_back(f.browser->add(folder, false, random() % 4));
        }
        f.Show(folder);
        for (int step = 0; step < 60; ++step) {
            const int what = static_cast<int>(random() % 5);
            // An empty list forces an insertion, whatever was drawn. The other branches take a
            // remainder by live.size(), which must not be zero.
            if (what == 0 || live.empty()) {
                const int id = f.browser->add(folder, random() % 5 == 0, random() % 5);
                live.push_back(id);
                f.browser->notifyViews(SEL_INSERTED, f.Item(id).get());
            } else if (what == 1) {
                const size_t at = random() % live.size();
                // Read before the entry is erased from live, as the position then names another
                // item or none.
                const int id = live[at];
                live.erase(live.begin() + static_cast<long>(at));
                const auto item = f.Item(id);
                // The model loses the item first and the views are told afterwards, the same order
                // as in the other deletion tests.
                f.browser->erase(id);
                delete f.browser->removeItem(item.get(), true);
            } else if (what == 2) {
                (void)f.browser->selectItem(f.Item(live[random() % live.size()]).get(), 0, 0, true);
            } else if (what == 3) {
                (void)f.browser->setItemCheck(f.Item(live[random() % live.size()]).get(), 0, true,
                                              2);
            } else {
                f.browser->setItemEnabled(f.Item(live[random() % live.size()]).get(),
                                          random() % 2 == 0, true);
            }
            // Runs the pending update after each step, so that the comparison at the end sees no
            // work still waiting.
            f.Settle();
            // The focus may be nothing, an item the view can still find, or a group. A group is no
            // leaf and has no position among the items, hence the third condition. This is checked
            // at every step, to catch a stale focus close to its cause.
            ASSERT_TRUE(f.view->getFocusObject() == nullptr ||
                        f.view->findPosition(f.view->getFocusObject()) != f.view->end() ||
                        !f.view->getFocusObject()->isLeaf());
        }
        // Built from the final model alone, it has seen none of the notifications; any difference
        // is an error in how the other view kept up.
        auto* fresh = new ViewsTesting::GridView(f.shell, f.browser, 0, 4, 20, 20);
        fresh->create();
        fresh->sendUpdate(0x11);
        EXPECT_EQ(f.view->groups(), fresh->groups());
        // Deleting it also takes it out of the browser's set of views, so the next round starts
        // with its own view only.
        delete fresh;
    }
}

TEST(FXQBrowserView, CheckAndActivationCommands) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    f.Show(folder);
    auto* group = f.view->groupAt(0);  // the single group has no key
    // The table below keeps raw pointers from it, so it has to live as long as the cases do.
    const auto item = f.Item(a);
    struct Case {
        const char* name;
        uint32_t type, id;
        void* data;
        int32_t answer;
        int checkAfter;
    };
    // The rows share one item and run in order: the check goes from 0 to 1 and back to 0, and the
    // later rows rely on that 0. An answer of 0 means unhandled, and then the check must not have
    // changed either.
    const Case cases[] = {
        {"toggle an item's check", SEL_COMMAND, FXQBrowserView::ID_TOGGLE_CHECK, item.get(), 1, 1},
        {"toggle again", SEL_COMMAND, FXQBrowserView::ID_TOGGLE_CHECK, item.get(), 1, 0},
        {"a keyless group's check: unhandled", SEL_COMMAND, FXQBrowserView::ID_TOGGLE_GROUP_CHECK,
         group, 0, 0},
        {"activating a keyless group: unhandled", SEL_COMMAND, FXQBrowserView::ID_ACTIVATE_GROUP,
         group, 0, 0},
        {"double click without a target: handled", SEL_DOUBLE_CLICKED, 0, item.get(), 1, 0},
        {"click without a target, no check option: unhandled", SEL_CLICKED, 0, item.get(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.view->handle(f.view, FXSEL(c.type, c.id), c.data), c.answer);
        EXPECT_EQ(f.browser->getItemCheck(item.get()), c.checkAfter);
    }
    // Activating an item selects it through the model, which the focus then follows.
    EXPECT_EQ(
        f.view->handle(f.view, FXSEL(SEL_COMMAND, FXQBrowserView::ID_ACTIVATE_ITEM), item.get()),
        1);
    EXPECT_TRUE(f.browser->isItemSelected(item.get()));
    // A check notification repaints the item.
    f.Settle();
    (void)f.browser->setItemCheck(item.get(), 0, true, 1);
    // The valid region is what needs no repainting. The item's cell is 0, 0 to 20, 20; if
    // subtracting the valid region leaves something, part of the cell is waiting to be painted.
    FXRegion valid;
    valid.region = GrValidRegion();
    EXPECT_FALSE((FXRegion(0, 0, 20, 20) - valid).empty());
}

// Work on the application's worker that takes its time, so that the GUI thread runs update
// passes meanwhile.
int32_t SlowWork(void*) {
    // Long enough for update passes to come while it runs; without one in that time the test would
    // pass without proving anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 1;
}

TEST(FXQBrowserView, ARefreshWaitsWhileTheApplicationsWorkerRuns) {
    ViewFixture f;
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false);
    f.Show(folder);
    // The model changes and the view is due for a rebuild just as work starts on the worker,
    // which owns the model while it runs: the GUI's update passes must not read it.
    const int b = f.browser->add(folder, false);
    // Only notes that a rebuild is due; doing it now would read the model before the work starts.
    f.view->addPendingRefresh(0x11);
    f.screen.app.core()->refresh();
    // The browser counts how often its content is enumerated, so an equal count later proves that
    // no rebuild read it.
    const int enumerations = f.browser->enumerations;
    // Returns the work's own answer, 1, so the work has finished by the time the checks below run.
    EXPECT_EQ(f.screen.app.runInWorker(&SlowWork, nullptr), 1);
    EXPECT_EQ(f.browser->enumerations, enumerations);
    // Reads the view's objects and not the model, which already holds b: the old content stays on
    // show meanwhile.
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{a}));
    // The next pass after the work has the rebuild.
    f.Settle();
    // The refresh was put off and not dropped: the count rises and b appears without a new
    // request.
    EXPECT_GT(f.browser->enumerations, enumerations);
    EXPECT_EQ(ItemIds(*f.view), (std::vector<int>{a, b}));
}
}  // namespace CORVALEN_UNIT
}  // namespace
