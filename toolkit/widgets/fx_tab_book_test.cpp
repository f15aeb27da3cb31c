// Tab bars and tab books: the layouts for tabs on every side, uniform sizes, a hidden current tab
// and a trailing tab without a page as tables of rectangles; the default sizes; setCurrent; the
// commands and update queries by id; the tab style; the stream form; the tab frame's paddings
// in the plain and the skinned look.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// A child with a chosen default size.
class Sized : public FXWindow {
public:
    Sized(FXComposite* parent, int32_t dw, int32_t dh, uint32_t options = 0)
        : FXWindow(parent, options), dw(dw), dh(dh) {
        // Layouts leave hidden tabs out and Rects marks them with "h", so a child has to count as
        // shown from the start, before any window is created on the screen.
        setFlags(FLAG_SHOWN | FLAG_ENABLED);
    }
    int32_t getDefaultWidth() override { return dw; }
    // The offered width is ignored, so the height is the same however wide the parent makes the
    // child. WidthPage below overrides this where the width matters.
    int32_t getDefaultHeight(int32_t) override { return dh; }
    int32_t dw;
    int32_t dh;
};

// Messages a target or an update sender got: type, id and the data as a number.
class Log : public FXObject {
public:
    // A message that finds no handler of its own ends up here, so one override records commands
    // sent to a target as well as the answers an update sender gets. Returning 1 reports it as
    // handled.
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        // The argument is taken as a number carried in the pointer itself, the way a tab index is
        // sent. It is not followed, so a null simply logs 0.
        got.push_back({FXSELTYPE(selector), FXSELID(selector),
                       static_cast<int64_t>(reinterpret_cast<intptr_t>(argument))});
        return 1;
    }
    struct Message {
        uint32_t type;
        uint32_t id;
        int64_t data;
        // Lets EXPECT_EQ compare a whole message, so type, id and data must all match at once.
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> got;
};

// One "x,y,w,h" group for each window, with "h" added when it is hidden and a space after every
// group. The expected strings therefore end in a space too.
std::string Rects(const std::vector<FXWindow*>& windows) {
    std::string out;
    for (const FXWindow* w : windows) {
        out += std::to_string(w->getX()) + "," + std::to_string(w->getY()) + "," +
               std::to_string(w->getWidth()) + "," + std::to_string(w->getHeight()) +
               (w->shown() ? "" : "h") + " ";
    }
    return out;
}

// The bar (or book) with the current tab set and one of its tabs hidden (none for -1), laid out
// at w x h.
void LayOut(FXTabBar* bar, const std::vector<FXWindow*>& tabs, int32_t current, int32_t hidden,
            int32_t w, int32_t h) {
    // The index is set before the tab is hidden, so the bar holds a current tab that then
    // disappears, and it is the layout that has to find another. No notification is asked for,
    // which lets callers expect an empty target log.
    bar->setCurrent(current);
    if (hidden >= 0) {
        tabs[hidden]->hide();
    }
    // The size must be in place before the layout runs, since bottom and right tabs are measured
    // back from the far edges. Calling layout directly avoids waiting for the event loop.
    bar->position(0, 0, w, h);
    bar->layout();
}

// Three tabs of 30 x 10, 40 x 12 and 20 x 8 in a bar of 200 x 60 with a border of 2 and the
// paddings 1, 2, 3, 4 (left, right, top, bottom); tab 1 current unless the case hides one.
TEST(FXTabBar, LayoutOnEverySide) {
    // Worked case "top": the row starts 2 inside border and padding, at x 2 + 1 + 2 = 5 and y 2 +
    // 3 + 2 = 7, and every tab gets the tallest height, 12. The current tab would sit at 35,7 with
    // 40 x 12; it moves 2 left and 2 up and grows by 3 and 2 to 33,5,43,14. Its neighbour still
    // starts at 75, so the growth overlaps the row instead of pushing it.
    const struct {
        const char* name;
        uint32_t options;
        int32_t current;
        int32_t hidden;  // the tab hidden, or -1
        const char* rects;
        // What getCurrent answers after the layout; it differs from `current` where the layout had
        // to choose another tab.
        int32_t currentAfter;
    } cases[] = {
        {"top", TABBOOK_TOPTABS, 1, -1, "5,7,30,12 33,5,43,14 75,7,20,12 ", 1},
        {"bottom", TABBOOK_BOTTOMTABS, 1, -1, "5,40,30,12 33,40,43,14 75,40,20,12 ", 1},
        {"top, uniform width", PACK_UNIFORM_WIDTH, 1, -1, "5,7,40,12 43,5,43,14 85,7,40,12 ", 1},
        {"left", TABBOOK_LEFTTABS, 1, -1, "5,7,40,10 3,15,42,15 5,29,40,8 ", 1},
        {"right", TABBOOK_RIGHTTABS, 1, -1, "154,7,40,10 154,15,42,15 154,29,40,8 ", 1},
        {"left, uniform height", TABBOOK_LEFTTABS | PACK_UNIFORM_HEIGHT, 1, -1,
         "5,7,40,12 3,17,42,15 5,31,40,12 ", 1},
        {"hidden current tab gives way to the one before", 0, 1, 1,
         "3,5,33,12 0,0,1,1h 35,7,20,10 ", 0},
        {"hidden first tab gives way to the first shown", 0, 0, 0, "0,0,1,1h 3,5,43,14 45,7,20,12 ",
         1},
        {"current past the last tab goes to the last", 0, 7, -1, "5,7,30,12 35,7,40,12 73,5,23,14 ",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        Log target;
        auto* bar = new FXTabBar(shell, &target, 5, c.options | FRAME_DOUBLE_RAISED, 0, 0, 0, 0, 1,
                                 2, 3, 4);
        // All the expected rectangles include this border, so a different width stops the case
        // here instead of failing on every number.
        ASSERT_EQ(bar->getBorderWidth(), 2);
        // The order of creation gives the tabs their indices, and a braced list is evaluated from
        // left to right, so tabs[k] is tab k of the bar.
        std::vector<FXWindow*> tabs = {new Sized(bar, 30, 10), new Sized(bar, 40, 12),
                                       new Sized(bar, 20, 8)};
        LayOut(bar, tabs, c.current, c.hidden, 200, 60);
        EXPECT_EQ(Rects(tabs), c.rects);
        EXPECT_EQ(bar->getCurrent(), c.currentAfter);
        EXPECT_TRUE(target.got.empty()) << "the layout moves the current tab silently";
        // Nothing is left pending even in the last three cases, where the layout itself changed
        // the current index. A layout that marked the bar dirty again would ask for another one.
        EXPECT_EQ(bar->flags() & FLAG_DIRTY, 0u);
        // Takes the bar and its tabs along. It has to happen while the target and the application,
        // both locals of this round, still exist.
        delete shell;
    }
}

// The same tabs with pages of 50 x 20, 70 x 30 and 60 x 25 in a book of 200 x 100.
TEST(FXTabBook, LayoutOnEverySide) {
    // Worked case "top": the page starts below the 12 high row at y 5 + 12 = 17 and reaches the
    // inner edge at 100 - 2 - 4 = 94, which gives 77; its width is 200 - 3 - 4 = 193. The current
    // tab spans y 5 to 19 and so overlaps the page by 2. Pages that are not current get the same
    // rectangle but are hidden.
    const struct {
        const char* name;
        uint32_t options;
        int32_t current;
        int32_t hidden;
        bool trailing;  // a fourth tab without a page
        const char* tabs;
        const char* pages;
        int32_t currentAfter;
    } cases[] = {
        {"top", TABBOOK_TOPTABS, 1, -1, false, "5,7,30,12 33,5,43,14 75,7,20,12 ",
         "3,17,193,77h 3,17,193,77 3,17,193,77h ", 1},
        {"bottom", TABBOOK_BOTTOMTABS, 1, -1, false, "5,80,30,12 33,80,43,14 75,80,20,12 ",
         "3,5,193,77h 3,5,193,77 3,5,193,77h ", 1},
        {"left", TABBOOK_LEFTTABS, 1, -1, false, "5,7,40,10 3,15,42,15 5,29,40,8 ",
         "43,5,153,89h 43,5,153,89 43,5,153,89h ", 1},
        {"right", TABBOOK_RIGHTTABS, 1, -1, false, "154,7,40,10 154,15,42,15 154,29,40,8 ",
         "3,5,153,89h 3,5,153,89 3,5,153,89h ", 1},
        {"top, uniform width", PACK_UNIFORM_WIDTH, 1, -1, false, "5,7,40,12 43,5,43,14 85,7,40,12 ",
         "3,17,193,77h 3,17,193,77 3,17,193,77h ", 1},
        {"right, uniform height", TABBOOK_RIGHTTABS | PACK_UNIFORM_HEIGHT, 1, -1, false,
         "154,7,40,12 154,17,42,15 154,31,40,12 ", "3,5,153,89h 3,5,153,89 3,5,153,89h ", 1},
        {"a hidden tab hides its page", 0, 0, 2, false, "3,5,33,14 35,7,40,12 0,0,1,1h ",
         "3,17,193,77 3,17,193,77h 3,17,193,77h ", 0},
        {"a hidden current tab gives way to the one before", 0, 1, 1, false,
         "3,5,33,12 0,0,1,1h 35,7,20,10 ", "3,15,193,79 3,15,193,79h 3,15,193,79h ", 0},
        {"a trailing tab without a page takes no room", 0, 2, -1, true,
         "5,7,30,12 35,7,40,12 73,5,23,14 9,9,0,0 ", "3,17,193,77h 3,17,193,77h 3,17,193,77 ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        Log target;
        auto* book = new FXTabBook(shell, &target, 5, c.options | FRAME_DOUBLE_RAISED, 0, 0, 0, 0,
                                   1, 2, 3, 4);
        std::vector<FXWindow*> tabs;
        std::vector<FXWindow*> pages;
        const int32_t sizes[3][4] = {{30, 10, 50, 20}, {40, 12, 70, 30}, {20, 8, 60, 25}};
        // Children are added in pairs, so tab k is child 2k and its page child 2k + 1. The book
        // finds a tab's page by this order alone, and the pairs must not be broken up.
        for (const auto& s : sizes) {
            tabs.push_back(new Sized(book, s[0], s[1]));
            pages.push_back(new Sized(book, s[2], s[3]));
        }
        if (c.trailing) {
            // At 90 x 90 this tab would raise the row from 12 to 90 if it were measured, and every
            // rectangle of the case would change.
            tabs.push_back(new Sized(book, 90, 90));
            // A size other than zero beforehand shows that the layout acts on the tab: the
            // expected 9,9,0,0 keeps the place and takes the size away.
            tabs.back()->position(9, 9, 9, 9);
        }
        LayOut(book, tabs, c.current, c.hidden, 200, 100);
        EXPECT_EQ(Rects(tabs), c.tabs);
        EXPECT_EQ(Rects(pages), c.pages);
        EXPECT_EQ(book->getCurrent(), c.currentAfter);
        EXPECT_TRUE(target.got.empty());
        delete shell;
    }
}

// Default sizes with the border of 2 and paddings 1, 2, 3, 4: 7 across and 11 down.
TEST(FXTabBarAndBook, DefaultSizes) {
    // The 5 in the sums is room along the row beside the tabs, 2 of it before the first one as in
    // the layouts above. For the plain top bar that is 30 + 40 + 20 = 90, plus 5, plus 7 for
    // border and padding, so 102 wide, and 12 + 11 = 23 high.
    const struct {
        const char* name;
        bool book;
        uint32_t options;
        // Hides the last tab, 20 x 8. In the sideways book the column shrinks to 10 + 12 + 5 = 27,
        // so the page height of 30 decides, where with all tabs shown the column of 35 did.
        bool hideLast;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"bar, top: sum of widths and 5, the tallest", false, 0, false, 90 + 5 + 7, 12 + 11},
        {"bar, uniform width", false, PACK_UNIFORM_WIDTH, false, 3 * 40 + 5 + 7, 12 + 11},
        {"bar, hidden tabs do not count", false, 0, true, 70 + 5 + 7, 12 + 11},
        {"bar, sideways: the widest, sum of heights and 5", false, TABBOOK_RIGHTTABS, false, 40 + 7,
         30 + 5 + 11},
        {"bar, sideways, uniform height", false, TABBOOK_LEFTTABS | PACK_UNIFORM_HEIGHT, false,
         40 + 7, 3 * 12 + 5 + 11},
        {"book, top: the row or the widest page; tallest tab and page", true, 0, false, 95 + 7,
         12 + 30 + 11},
        {"book, uniform width", true, PACK_UNIFORM_WIDTH, false, 125 + 7, 42 + 11},
        {"book, sideways: widest tab and page; the column or the tallest page", true,
         TABBOOK_LEFTTABS, false, 40 + 70 + 7, 35 + 11},
        {"book, sideways, hidden pair", true, TABBOOK_RIGHTTABS, true, 40 + 70 + 7, 30 + 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        const uint32_t options = c.options | FRAME_DOUBLE_RAISED;
        // Both kinds are used through FXTabBar, so the size queries below reach the book's
        // versions by virtual calls.
        FXTabBar* bar = c.book ? new FXTabBook(shell, nullptr, 0, options, 0, 0, 0, 0, 1, 2, 3, 4)
                               : new FXTabBar(shell, nullptr, 0, options, 0, 0, 0, 0, 1, 2, 3, 4);
        const int32_t sizes[3][4] = {{30, 10, 50, 20}, {40, 12, 70, 30}, {20, 8, 60, 25}};
        FXWindow* last = nullptr;
        for (const auto& s : sizes) {
            // `last` is assigned for tabs only. The page created after it is left out, so that
            // hideLast hides a tab in a book as well.
            last = new Sized(bar, s[0], s[1]);
            if (c.book) {
                new Sized(bar, s[2], s[3]);
            }
        }
        if (c.hideLast) {
            last->hide();
        }
        EXPECT_EQ(bar->getDefaultWidth(), c.width);
        EXPECT_EQ(bar->getDefaultHeight(), c.height);
        delete shell;
    }
}

// Fixed widths and heights of tabs count as they are; pages are asked at the width given.
TEST(FXTabBook, FixedSizesAndPageHeightAtTheWidth) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    // With no frame and no padding, the expected sizes consist of tab, page and the 5 along the
    // row alone.
    auto* book = new FXTabBook(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* tab = new Sized(book, 30, 10, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    // The fixed size is the window's present one, so it has to be set by hand. 44 x 17 differs
    // from the default 30 x 10, which shows which of the two is counted.
    tab->position(0, 0, 44, 17);
    class WidthPage : public Sized {
    public:
        using Sized::Sized;
        // Makes the height depend on the width and remembers the question, so the test can see
        // what width the book passed on.
        int32_t getDefaultHeight(int32_t width) override {
            asked = width;
            return width / 2;
        }
        // -2 is no width the test expects, so a page that was not asked at all fails the
        // comparison.
        int32_t asked = -2;
    };
    auto* page = new WidthPage(book, 10, 10);
    EXPECT_EQ(book->getDefaultWidth(), 44 + 5);
    // The page below the row gets the full 120 and answers 60, which is added to the tab's fixed
    // 17.
    EXPECT_EQ(book->getDefaultHeight(120), 17 + 60);
    EXPECT_EQ(page->asked, 120);
    // With the tabs on the left, 44 of the 120 go to the tab and the page is asked at 76. It
    // answers 38, which is more than the column of a single tab needs.
    book->setTabStyle(TABBOOK_LEFTTABS);
    EXPECT_EQ(book->getDefaultHeight(120), std::max(38, 10 + 5)) << "page at 120 - 44";
    EXPECT_EQ(page->asked, 76);
    delete shell;
}

// A change stores the index and marks the bar dirty; the target is told only when the second
// argument asks for it. An index that is negative or already current returns before any of this.
TEST(FXTabBar, SetCurrentNotifiesOnlyAChange) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    Log target;
    auto* bar = new FXTabBar(shell, &target, 41);
    for (int i = 0; i < 3; ++i) {
        new Sized(bar, 10, 10);
    }
    bar->position(0, 0, 100, 30);
    // Clears the dirty flag left from adding the tabs, so the checks below depend on setCurrent
    // alone.
    bar->layout();
    bar->setCurrent(-1, true);
    bar->setCurrent(0, true);
    EXPECT_TRUE(target.got.empty()) << "a negative index and the current one change nothing";
    EXPECT_EQ(bar->getCurrent(), 0);
    EXPECT_EQ(bar->flags() & FLAG_DIRTY, 0u);
    bar->setCurrent(2, false);
    EXPECT_TRUE(target.got.empty());
    EXPECT_EQ(bar->getCurrent(), 2);
    EXPECT_NE(bar->flags() & FLAG_DIRTY, 0u) << "a change asks for a layout";
    bar->setCurrent(1, true);
    ASSERT_EQ(target.got.size(), 1u);
    // The command carries the bar's own id, 41, and the new index as its data.
    EXPECT_EQ(target.got[0], (Log::Message{SEL_COMMAND, 41, 1}));
    // Past the last tab is stored as it is; the layout brings it back.
    bar->setCurrent(9, false);
    EXPECT_EQ(bar->getCurrent(), 9);
    delete shell;
}

// Ids 19, 20, 25, 62 and 63 to 163; the update queries check only the sender whose id names
// the current tab.
TEST(FXTabBarAndBook, CommandsAndUpdatesById) {
    for (const bool isBook : {false, true}) {
        SCOPED_TRACE(isBook ? "book" : "bar");
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        Log target;
        FXTabBar* bar = isBook ? new FXTabBook(shell, &target, 7) : new FXTabBar(shell, &target, 7);
        std::vector<FXWindow*> children;
        // Eight children are eight tabs to a bar but four pairs to a book, which is what separates
        // the two in the open request below.
        for (int i = 0; i < 8; ++i) {
            children.push_back(new Sized(bar, 10, 10));
        }
        // Set value carries the number in the pointer itself, while set int value below passes the
        // address of an integer. Mixing them up would make the bar read from address 3.
        EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETVALUE), reinterpret_cast<void*>(3)),
                  1);
        EXPECT_EQ(bar->getCurrent(), 3);
        int32_t value = 2;
        EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value), 1);
        EXPECT_EQ(bar->getCurrent(), 2);
        EXPECT_TRUE(target.got.empty()) << "set value and set int value do not notify";
        // A value the bar does not hold, so the 2 read afterwards must have been written by the
        // query.
        value = -5;
        EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value), 1);
        EXPECT_EQ(value, 2);
        // A sender that is no child opens nothing.
        EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM), nullptr), 1);
        EXPECT_EQ(bar->getCurrent(), 2);
        EXPECT_TRUE(target.got.empty());
        // A tab asks to open: in a bar its own index, in a book its pair's.
        EXPECT_EQ(bar->handle(children[6], FXSEL(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM), nullptr), 1);
        // Child 6 is tab 6 of the bar. In the book it is the tab of pair 6 / 2 = 3.
        const int32_t opened = isBook ? 3 : 6;
        EXPECT_EQ(bar->getCurrent(), opened);
        ASSERT_EQ(target.got.size(), 1u);
        EXPECT_EQ(target.got[0], (Log::Message{SEL_COMMAND, 7, opened}));
        target.got.clear();
        // 63 + k opens tab k with notification; up to 163.
        for (const uint32_t id : {63u, 64u, 163u}) {
            EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr), 1);
            EXPECT_EQ(bar->getCurrent(), static_cast<int32_t>(id - 63));
        }
        ASSERT_EQ(target.got.size(), 3u);
        EXPECT_EQ(target.got[2], (Log::Message{SEL_COMMAND, 7, 100}));
        EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, 164), nullptr), 0) << "past the range";
        // Index 4 belongs to id 63 + 4 = 67, the one id that must be checked in the loop. The book
        // has only the pairs 0 to 3, but the queries compare the stored number and not a tab.
        bar->setCurrent(4);
        for (uint32_t id = 63; id <= 163; ++id) {
            // A fresh log for each id, so exactly one answer is expected and none is carried over
            // from the id before.
            Log sender;
            EXPECT_EQ(bar->handle(&sender, FXSEL(SEL_UPDATE, id), nullptr), 1);
            ASSERT_EQ(sender.got.size(), 1u);
            // The answer to an update query comes back to the sender as a command, with the check
            // or uncheck as its id.
            EXPECT_EQ(sender.got[0].type, SEL_COMMAND);
            EXPECT_EQ(sender.got[0].id, id == 67 ? ID_CHECK : ID_UNCHECK) << id;
        }
        delete shell;
    }
}

// The style shares the option word with packing and frame bits. setTabStyle must clear its own
// bits first, then take only those from the argument, and leave the others alone.
TEST(FXTabBar, TabStyleReplacesOnlyItsBits) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    auto* bar = new FXTabBar(shell, nullptr, 0, PACK_UNIFORM_WIDTH | FRAME_SUNKEN);
    bar->position(0, 0, 50, 20);
    // Starts from a clean dirty flag, so that finding it set below is the work of setTabStyle.
    bar->layout();
    // With all bits given, only the style bits may get through, and together they read as
    // TABBOOK_RIGHTTABS.
    bar->setTabStyle(0xFFFFFFFF);
    EXPECT_EQ(bar->getTabStyle(), TABBOOK_RIGHTTABS);
    EXPECT_EQ(bar->getOptions(), PACK_UNIFORM_WIDTH | FRAME_SUNKEN | TABBOOK_RIGHTTABS);
    EXPECT_NE(bar->flags() & FLAG_DIRTY, 0u);
    // Going from all style bits to fewer works only if the old ones are cleared; merely adding the
    // new ones would still read as right tabs.
    bar->setTabStyle(TABBOOK_BOTTOMTABS);
    EXPECT_EQ(bar->getTabStyle(), TABBOOK_BOTTOMTABS);
    delete shell;
}

// The same rule as for the bar's tab style, for the orientation bits that lie beside the icon and
// text placement in a tab's options.
TEST(FXTabItem, OrientationReplacesOnlyItsBits) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    auto* bar = new FXTabBar(shell);
    auto* item = new FXTabItem(bar, u"Tab", nullptr, ICON_BEFORE_TEXT | JUSTIFY_LEFT);
    EXPECT_EQ(item->getTabOrientation(), TAB_TOP);
    EXPECT_EQ(item->getBorderWidth(), 2);
    EXPECT_TRUE(item->canFocus());
    // All orientation bits together read as TAB_BOTTOM, and the bits outside the orientation are
    // dropped.
    item->setTabOrientation(0xFFFFFFFF);
    EXPECT_EQ(item->getTabOrientation(), TAB_BOTTOM);
    EXPECT_EQ(item->getOptions(), ICON_BEFORE_TEXT | JUSTIFY_LEFT | TAB_BOTTOM);
    item->setTabOrientation(TAB_LEFT);
    EXPECT_EQ(item->getTabOrientation(), TAB_LEFT);
    delete shell;
}

// Saves a bar, loads it as a new object and saves that again. Equal bytes cover the fields for
// which there is no separate check here.
TEST(FXTabBar, StreamFormKeepsTheCurrentIndex) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* top = new FXComposite(&screen.app, nullptr);
    for (const bool isBook : {false, true}) {
        SCOPED_TRACE(isBook);
        FXTabBar* bar =
            isBook ? new FXTabBook(top, nullptr, 3, TABBOOK_BOTTOMTABS, 0, 0, 0, 0, 5, 6, 7, 8)
                   : new FXTabBar(top, nullptr, 3, TABBOOK_LEFTTABS, 0, 0, 0, 0, 5, 6, 7, 8);
        // There are no tabs at all, so 4 is just a stored number. No layout runs before saving,
        // which would replace it.
        bar->setCurrent(4);
        const std::string first = ToolkitTesting::Saved(bar, &screen.app);
        FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
        ASSERT_NE(loaded, nullptr);
        // The class is confirmed before the cast below, and it shows that a book does not come
        // back as a plain bar.
        ASSERT_TRUE(loaded->isMemberOf(isBook ? &FXTabBook::metaClass : &FXTabBar::metaClass));
        auto* copy = static_cast<FXTabBar*>(loaded);
        EXPECT_EQ(copy->getCurrent(), 4);
        EXPECT_EQ(copy->getTabStyle(), bar->getTabStyle());
        EXPECT_EQ(copy->getPadLeft(), 5);
        EXPECT_EQ(copy->getPadBottom(), 8);
        EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
        // The copy came out of the stream with a parent of its own, not `top`. Deleting that
        // parent removes both, where deleting only the copy would leave the parent behind.
        delete copy->getParent();
        delete bar;
    }
    delete top;
}

// The tab frame: paddings and spacings 4; under the skinned theme its layout uses 6 at the right
// and bottom and keeps the top and left, in the plain look 4 all round.
TEST(FXTabFrame, PaddingsByTheme) {
    for (const bool skinned : {true, false}) {
        SCOPED_TRACE(skinned);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32), {"-theme", skinned ? "1" : "2"});
        // The expectations depend on the look actually in use, so the round stops if the theme
        // argument did not select it.
        ASSERT_EQ(fxpaintentry() == FXPaintEntry::kDraw, skinned);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        auto* frame = new FXTabFrame(shell);
        EXPECT_EQ(frame->getPadTop(), 4);
        EXPECT_EQ(frame->getHSpacing(), 4);
        EXPECT_EQ(frame->getVSpacing(), 4);
        // Values other than 4 at the top and left show whether the layout keeps or overwrites what
        // a caller has set.
        frame->setPadTop(1);
        frame->setPadLeft(2);
        auto* child = new Sized(frame, 10, 10, LAYOUT_FILL_X | LAYOUT_FILL_Y);
        frame->position(0, 0, 100, 50);
        frame->layout();
        // The child fills what the paddings leave of 100 x 50: skinned 100 - 2 - 6 = 92 by 50 - 1
        // - 6 = 43, plain 100 - 8 = 92 by 50 - 8 = 42. In the plain look the caller's 1 and 2 are
        // lost, because the layout writes 4 back on all sides.
        if (skinned) {
            EXPECT_EQ(frame->getPadTop(), 1);
            EXPECT_EQ(frame->getPadLeft(), 2);
            EXPECT_EQ(frame->getPadRight(), 6);
            EXPECT_EQ(frame->getPadBottom(), 6);
            EXPECT_EQ(Rects({child}), "2,1,92,43 ");
        } else {
            EXPECT_EQ(frame->getPadTop(), 4);
            EXPECT_EQ(frame->getPadLeft(), 4);
            EXPECT_EQ(frame->getPadRight(), 4);
            EXPECT_EQ(frame->getPadBottom(), 4);
            EXPECT_EQ(Rects({child}), "4,4,92,42 ");
        }
        delete shell;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A tab of fixed size keeps it through any number of layouts and changes of the current tab:
// the growth of the current tab is not read back as its fixed size.
TEST(FXTabBar, FixedSizeTabsDoNotGrowWithLayouts) {
    for (const uint32_t style : {TABBOOK_TOPTABS, TABBOOK_LEFTTABS}) {
        SCOPED_TRACE(style);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        auto* bar = new FXTabBar(shell, nullptr, 0, style, 0, 0, 0, 0, 0, 0, 0, 0);
        auto* first = new Sized(bar, 5, 5, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
        auto* second = new Sized(bar, 5, 5, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
        // A fixed size is whatever the window measures now, and the layout writes the grown size
        // of the current tab to the same place. The bar therefore has to keep the size without the
        // growth apart from it.
        first->position(0, 0, 15, 16);
        second->position(0, 0, 15, 16);
        bar->position(0, 0, 100, 60);
        // The current tab grows by 3 along the row and by 2 across it: 15 + 3 by 16 + 2 with tabs
        // on top, 15 + 2 by 16 + 3 on the left.
        const std::string current = style == TABBOOK_TOPTABS ? "0,0,18,18 " : "0,0,17,19 ";
        const std::string other = style == TABBOOK_TOPTABS ? "2,2,15,16 " : "2,2,15,16 ";
        // One layout would not show the error. If the growth were read back, a width of 15 would
        // become 18, then 21, then 24.
        for (int round = 0; round < 3; ++round) {
            bar->layout();
        }
        EXPECT_EQ(Rects({first}), current);
        bar->setCurrent(1);
        bar->layout();
        bar->layout();
        EXPECT_EQ(Rects({first}), other) << "back to its own size";
        // Width and height packed into one number, so 1818 is 18 x 18 and 1719 is 17 x 19.
        EXPECT_EQ(second->getWidth() * 100 + second->getHeight(),
                  style == TABBOOK_TOPTABS ? 1818 : 1719);
        bar->setCurrent(0);
        bar->layout();
        EXPECT_EQ(Rects({first}), current);
        delete shell;
    }
}

// The skin frame of a tab: in a book the pair's index is compared with the current one, in a
// plain bar the tab's own index.
TEST(FXTabItem, SkinFrameByState) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    auto* bar = new FXTabBar(shell);
    FXTabItem* barTabs[3];
    for (auto& tab : barTabs) {
        tab = new FXTabItem(bar, u"T");
    }
    auto* book = new FXTabBook(shell);
    FXTabItem* bookTabs[3];
    for (auto& tab : bookTabs) {
        tab = new FXTabItem(book, u"T");
        // Each item needs its page right behind it, which places item k at child 2k. This makes
        // the child number and the pair number differ from the second tab on.
        new FXTabFrame(book);
    }
    bar->setCurrent(2);
    book->setCurrent(2);
    EXPECT_EQ(barTabs[0]->skinFrame(), 0);
    EXPECT_EQ(barTabs[2]->skinFrame(), 2) << "own index 2";
    // This tab is child number 2, the same as the current index. Comparing the child number
    // without halving it would wrongly show it as the current tab.
    EXPECT_EQ(bookTabs[1]->skinFrame(), 0) << "child 2, pair 1";
    EXPECT_EQ(bookTabs[2]->skinFrame(), 2) << "child 4, pair 2";
    // The tab is still the current one, so the 3 shows that being disabled takes precedence over
    // being current.
    bookTabs[2]->disable();
    EXPECT_EQ(bookTabs[2]->skinFrame(), 3);
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A plain bar's focus moves: along the tabs next and previous over shown tabs (none past the
// ends), across them nothing; the tab reached becomes current with notification.
TEST(FXTabBar, FocusMovesAlongTheTabs) {
    const struct {
        const char* name;
        uint32_t style;
        uint32_t type;
        int from;  // the focus child, -1 none
        // What handle returns: 1 when a tab was reached, 0 when the move leads nowhere and is left
        // for others to deal with.
        int32_t answer;
        int32_t current;
    } cases[] = {
        {"next from none: the first shown", 0, SEL_FOCUS_NEXT, -1, 1, 0},
        {"previous from none: the last", 0, SEL_FOCUS_PREVIOUS, -1, 1, 3},
        {"next skips a hidden tab", 0, SEL_FOCUS_NEXT, 0, 1, 2},
        {"previous skips a hidden tab", 0, SEL_FOCUS_PREVIOUS, 2, 1, 0},
        {"next past the last: none", 0, SEL_FOCUS_NEXT, 3, 0, 1},
        {"right is next", 0, SEL_FOCUS_RIGHT, 2, 1, 3},
        {"left is previous", 0, SEL_FOCUS_LEFT, 3, 1, 2},
        {"down across a row: nothing", 0, SEL_FOCUS_DOWN, 2, 0, 1},
        {"sideways: down is next", TABBOOK_LEFTTABS, SEL_FOCUS_DOWN, 2, 1, 3},
        {"sideways: up is previous", TABBOOK_RIGHTTABS, SEL_FOCUS_UP, 3, 1, 2},
        {"sideways: right across the column: nothing", TABBOOK_LEFTTABS, SEL_FOCUS_RIGHT, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        Log target;
        auto* bar = new FXTabBar(shell, &target, 8, c.style);
        FXTabItem* tabs[4];
        for (auto& tab : tabs) {
            tab = new FXTabItem(bar, u"T");
        }
        // Tab 1 is hidden and then made current, so a tab that is reached is a change and must
        // notify, while an unchanged 1 proves that a refused move left the current tab alone.
        tabs[1]->hide();
        bar->setCurrent(1);
        shell->create();
        if (c.from >= 0) {
            tabs[c.from]->setFocus();
        } else if (bar->getFocusChild() != nullptr) {
            // Some child may already hold the focus at this point; the cases that start from none
            // need it given up first.
            bar->getFocusChild()->killFocus();
        }
        ASSERT_EQ(bar->getFocusChild(), c.from >= 0 ? tabs[c.from] : nullptr);
        // Drops whatever the setup above sent, so that the single message expected below comes
        // from the move itself.
        target.got.clear();
        // The direction is the message type and the id is 0. In "next skips a hidden tab" the
        // search starts at tab 0, passes the hidden tab 1 and ends at 2, which gets the focus and
        // becomes current.
        EXPECT_EQ(bar->handle(nullptr, FXSEL(c.type, 0), nullptr), c.answer);
        EXPECT_EQ(bar->getCurrent(), c.current);

        if (c.answer == 1) {
            ASSERT_EQ(target.got.size(), 1u);
            EXPECT_EQ(target.got[0], (Log::Message{SEL_COMMAND, 8, c.current}));
            EXPECT_EQ(bar->getFocusChild(), tabs[c.current]);
        } else {
            EXPECT_TRUE(target.got.empty());
        }
        delete shell;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
