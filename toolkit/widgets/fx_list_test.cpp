// Lists on the application over the graphics layer's stand-ins: the edge cases of items,
// selection and removal as tables, the index faults (a start past the last row, an index below
// -1, an extent past the last row, a replaced item's icon-owned bit), sorting and case-blind
// search against Python, and keys, type-ahead and clicks through the recorded console and the
// scripted mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/testing/list_scene.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

intptr_t Arg(const Received& r) {
    return reinterpret_cast<intptr_t>(r.argument);
}

// A list in a shell over the screen, the focus, with a recording target that takes nothing.
struct ListScene : ToolkitTesting::ListSceneBase {
    explicit ListScene(AppOnScreen& screen, uint32_t mode, int32_t n = 0) : ListSceneBase(screen) {
        list = new FXList(shell, 0, target, 7, mode | VSCROLLER_NEVER | HSCROLLER_NEVER);
        for (int32_t i = 0; i < n; ++i) {
            list->appendItem(FXString(Label(i).c_str(), "UTF-8"));
        }
        Show(list);
    }
    static std::string Label(int32_t i) {
        static const char* const kNames[] = {"alpha", "beta", "banana", "gamma", "bravo",
                                             "delta", "bat",  "echo",   "ball",  "zulu"};
        return kNames[i % 10];
    }
    // The messages the target got, as (type, index) pairs.
    std::vector<std::pair<uint32_t, intptr_t>> Notified(std::initializer_list<uint32_t> types) {
        std::vector<std::pair<uint32_t, intptr_t>> out;
        for (const Received* r : Heard(types)) {
            out.emplace_back(r->type, Arg(*r));
        }
        return out;
    }
    std::vector<int32_t> Selected() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list->getNumItems(); ++i) {
            if (list->isItemSelected(i)) {
                out.push_back(i);
            }
        }
        return out;
    }
    FXList* list;
};

TEST(FXList, EmptyListAndItemSizes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_EXTENDEDSELECT);
    EXPECT_EQ(s.list->findItem(u"a"), -1);
    EXPECT_EQ(s.list->getContentHeight(), 0);
    EXPECT_EQ(s.list->getContentWidth(), 1);
    // An item without label or icon is 6 x 4; with a label, label + 6 by font height + 4; with
    // a 16 x 12 icon too, icon + label + 10 by the larger height + 4.
    FXListItem bare;
    EXPECT_EQ(bare.getWidth(s.list), 6);
    EXPECT_EQ(bare.getHeight(s.list), 4);
    FXFont* font = s.list->getFont();
    FXListItem text(u"Label");
    EXPECT_EQ(text.getWidth(s.list), font->getTextWidth(FXString(u"Label")) + 6);
    EXPECT_EQ(text.getHeight(s.list), font->getFontHeight() + 4);
    FXIcon icon(&screen.app, nullptr, 0, 0, 16, 40);
    FXListItem both(u"Label", &icon);
    EXPECT_EQ(both.getWidth(s.list), 16 + font->getTextWidth(FXString(u"Label")) + 10);
    EXPECT_EQ(both.getHeight(s.list), 44);
    FXListItem iconOnly(u"", &icon);
    EXPECT_EQ(iconOnly.getWidth(s.list), 22);
}

// Insertion, removal and the current, anchor and extent indexes.
TEST(FXList, InsertAndRemoveKeepTheIndexes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_EXTENDEDSELECT);
    s.list->appendItem(u"one", nullptr, nullptr, true);
    EXPECT_EQ(s.list->getCurrentItem(), -1) << "an insertion into an empty list sets no current";
    EXPECT_EQ(s.Notified({SEL_INSERTED, SEL_CHANGED}),
              (std::vector<std::pair<uint32_t, intptr_t>>{{SEL_INSERTED, 0}}));
    s.list->appendItem(u"two");
    s.list->appendItem(u"three");
    s.list->setCurrentItem(1);
    s.list->setAnchorItem(1);
    s.screen.log.clear();
    s.list->prependItem(u"zero", nullptr, nullptr, true);
    EXPECT_EQ(s.list->getCurrentItem(), 2);
    EXPECT_EQ(s.list->getAnchorItem(), 2);
    EXPECT_EQ(s.Notified({SEL_INSERTED, SEL_CHANGED}),
              (std::vector<std::pair<uint32_t, intptr_t>>{{SEL_INSERTED, 0}, {SEL_CHANGED, 2}}));
    // Removing the current last item moves current to the new last item.
    s.list->setCurrentItem(3);
    s.list->removeItem(3);
    EXPECT_EQ(s.list->getCurrentItem(), 2);
    // Removing an item before current moves it down by one.
    s.list->removeItem(0);
    EXPECT_EQ(s.list->getCurrentItem(), 1);
    s.list->removeItem(0);
    s.list->removeItem(0);
    EXPECT_EQ(s.list->getNumItems(), 0);
    EXPECT_EQ(s.list->getCurrentItem(), -1);
    EXPECT_EQ(s.list->getAnchorItem(), -1);
    EXPECT_EQ(s.list->getExtentItem(), -1);
}

// The selection calls in each mode, as a table of (call, index) steps and the selection after.
TEST(FXList, SelectionCallsByMode) {
    enum Call { kSelect, kDeselect, kToggle, kCurrent, kKill };
    const struct {
        const char* name;
        uint32_t mode;
        std::vector<std::pair<Call, int32_t>> calls;
        std::vector<bool> answers;
        std::vector<int32_t> selected;
    } cases[] = {
        {"extended keeps several",
         LIST_EXTENDEDSELECT,
         {{kSelect, 1}, {kSelect, 3}, {kSelect, 3}},
         {true, true, false},
         {1, 3}},
        {"single keeps one", LIST_SINGLESELECT, {{kSelect, 1}, {kSelect, 3}}, {true, true}, {3}},
        {"single toggles a selected item off",
         LIST_SINGLESELECT,
         {{kSelect, 2}, {kToggle, 2}},
         {true, true},
         {}},
        {"browse: deselect answers true and keeps it",
         LIST_BROWSESELECT,
         {{kSelect, 2}, {kDeselect, 2}},
         {true, true},
         {2}},
        {"browse: the current item is selected",
         LIST_BROWSESELECT,
         {{kCurrent, 4}, {kCurrent, 1}},
         {true, true},
         {1}},
        {"browse: toggling the selected item keeps it",
         LIST_BROWSESELECT,
         {{kSelect, 0}, {kToggle, 0}, {kToggle, 3}},
         {true, true, true},
         {3}},
        {"multiple toggles independently",
         LIST_MULTIPLESELECT,
         {{kToggle, 0}, {kToggle, 4}, {kToggle, 0}},
         {true, true, true},
         {4}},
        {"deselecting an unselected item answers false",
         LIST_EXTENDEDSELECT,
         {{kDeselect, 2}},
         {false},
         {}},
        {"kill answers whether anything changed",
         LIST_MULTIPLESELECT,
         {{kSelect, 1}, {kKill, 0}, {kKill, 0}},
         {true, true, false},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        ListScene s(screen, c.mode, 6);
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const auto [call, index] = c.calls[i];
            bool answer = true;
            switch (call) {
                case kSelect:
                    answer = s.list->selectItem(index, true);
                    break;
                case kDeselect:
                    answer = s.list->deselectItem(index, true);
                    break;
                case kToggle:
                    answer = s.list->toggleItem(index, true);
                    break;
                case kCurrent:
                    s.list->setCurrentItem(index, true);
                    break;
                case kKill:
                    answer = s.list->killSelection(true);
                    break;
            }
            EXPECT_EQ(answer, c.answers[i]) << "call " << i;
        }
        EXPECT_EQ(s.Selected(), c.selected);
    }
}

TEST(FXList, ExtendSelectionBackTowardsTheAnchor) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_EXTENDEDSELECT, 8);
    s.list->selectItem(2);
    s.list->setAnchorItem(2);
    EXPECT_TRUE(s.list->extendSelection(6, true));
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{2, 3, 4, 5, 6}));
    s.screen.log.clear();
    // Back to 4: rows 5 and 6 (between the new index and the old extent) go, the anchor stays.
    EXPECT_TRUE(s.list->extendSelection(4, true));
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(
        s.Notified({SEL_SELECTED, SEL_DESELECTED}),
        (std::vector<std::pair<uint32_t, intptr_t>>{{SEL_DESELECTED, 5}, {SEL_DESELECTED, 6}}));
    // Past the anchor: the rows above it are selected, those below deselected.
    EXPECT_TRUE(s.list->extendSelection(0, true));
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(s.list->getExtentItem(), 0);
    // An index past the last row is refused, nothing read beyond the items.
    EXPECT_FALSE(s.list->extendSelection(8, true));
    EXPECT_FALSE(s.list->extendSelection(1000, true));
    EXPECT_EQ(s.list->getExtentItem(), 0);
}

// A current item below the viewport is scrolled into view, by setCurrentItem and by layout.
TEST(FXList, CurrentItemMadeVisible) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_BROWSESELECT, 50);
    s.list->position(10, 10, 200, 60);
    s.screen.Settle();
    s.list->setCurrentItem(40);
    EXPECT_TRUE(s.list->isItemVisible(40));
    int32_t x = 0;
    int32_t y = 0;
    s.list->getPosition(x, y);
    EXPECT_EQ(y, 60 - 41 * s.list->getListHeight()) << "the row's bottom at the viewport's";
    s.list->setPosition(0, 0);
    EXPECT_FALSE(s.list->isItemVisible(40));
    s.list->layout();
    EXPECT_TRUE(s.list->isItemVisible(40));
}

// The index faults: out-of-range starts and indexes are clamped or refused.
TEST(FXList, IndexesPastTheItemsAreClampedOrRefused) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_MULTIPLESELECT, 5);
    EXPECT_EQ(s.list->findItem(u"zulu", 1000, SEARCH_FORWARD), -1);
    EXPECT_EQ(s.list->findItem(u"zulu", 1000, SEARCH_FORWARD | SEARCH_WRAP), -1);
    EXPECT_EQ(s.list->findItem(u"bravo", 1000, SEARCH_BACKWARD), 4);
    EXPECT_EQ(s.list->findItem(u"alpha", 1000, SEARCH_FORWARD | SEARCH_WRAP), 0);
    s.list->selectItem(0);
    s.list->selectItem(3);
    EXPECT_EQ(s.list->getNextSelectedItem(-5), 0);
    EXPECT_EQ(s.list->getNextSelectedItem(-1), 0);
    EXPECT_EQ(s.list->getNextSelectedItem(0), 3);
    EXPECT_EQ(s.list->getNextSelectedItem(3), -1);
}

// A replaced item takes the old one's selection, focus, disabled and draggable bits, but not
// its icon-owned bit: the new item must not delete an icon it was never given.
TEST(FXList, ReplaceCarriesTheStateButNotTheIconOwnership) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_MULTIPLESELECT, 3);
    auto* owned = new FXIcon(&screen.app, nullptr, 0, 0, 16, 16);
    FXIcon kept(&screen.app, nullptr, 0, 0, 16, 16);
    auto* old = new FXListItem(u"old", owned);
    s.list->replaceItem(1, old);
    old->setIconOwned(FXListItem::ICONOWNED);
    old->setSelected(true);
    old->setDraggable(true);
    old->setEnabled(false);
    s.list->replaceItem(1, new FXListItem(u"new", &kept), true);
    const uint32_t state = s.list->retrieveItem(1)->getState();
    EXPECT_EQ(state, FXListItem::SELECTED | FXListItem::DISABLED | FXListItem::DRAGGABLE);
    EXPECT_EQ(s.Notified({SEL_REPLACED}),
              (std::vector<std::pair<uint32_t, intptr_t>>{{SEL_REPLACED, 1}}));
    // Under the address sanitizer, deleting the list would free `kept` here if the bit came over.
}

// sortItems with compareAscending over random labels (mixed planes and cases) against Python's
// sorted by UTF-16 code units; findItem ignoring case against Python's casefold.
TEST(FXList, SortAndCaseBlindSearchAgainstPython) {
    CORVALEN_REQUIRE_TOOL("python3");
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_EXTENDEDSELECT);
    std::mt19937 random(8100);
    const std::vector<std::u16string> pieces = {u"a",      u"B",      u"z",      u"\u00e9",
                                                u"\u00c9", u"\u00df", u"\uff21", u"\U0001F600",
                                                u"\u0130", u"\u00f8", u"\u00d8", u"Q"};
    std::vector<std::u16string> labels;
    for (int i = 0; i < 60; ++i) {
        std::u16string label;
        const int n = 1 + static_cast<int>(random() % 4);
        for (int j = 0; j < n; ++j) {
            label += pieces[random() % pieces.size()];
        }
        labels.push_back(label);
        s.list->appendItem(FXString(label.c_str()));
    }
    s.list->setSortFunc(FXList::compareAscending);
    s.list->sortItems();
    TestSupport::Sandbox files;
    files.WriteFile("labels", ToolkitTesting::HexLines(labels));
    // Python reads the code units, sorts by them and answers the sorted rows in the same form.
    const std::string sorted = TestSupport::ShellChecked(
        "python3 -c \"import sys\nrows=[l.strip() for l in open(sys.argv[1]) if l.strip()]\n"
        "units=lambda r: [int(r[i:i+4],16) for i in range(0,len(r),4)]\n"
        "print('\\n'.join(sorted(rows, key=units)))\" '" +
        files.File("labels") + "'");
    std::string ours;
    for (int32_t i = 0; i < s.list->getNumItems(); ++i) {
        const FXString text = s.list->getItemText(i);
        for (int32_t k = 0; k < text.length(); ++k) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", text.text()[k]);
            ours += hex;
        }
        if (i + 1 < s.list->getNumItems()) {
            ours += "\n";
        }
    }
    EXPECT_EQ(ours + "\n", sorted);

    // Case-blind search over Latin labels: the first row whose casefold equals the query's.
    s.list->clearItems();
    const std::vector<std::string> latin = {"Stra\u00dfe", "STRASSE",     "\u00c9cole",
                                            "\u00e9COLE",  "Ma\u00f1ana", "MA\u00d1ANA",
                                            "Zoo",         "zoo",         "\u00d8l"};
    for (const auto& label : latin) {
        s.list->appendItem(FXString(label.c_str(), "UTF-8"));
    }
    const std::vector<std::string> queries = {"strasse", "STRA\u00dfE", "\u00e9cole", "ma\u00f1ana",
                                              "ZOO",     "\u00f8L",     "missing"};
    for (const auto& query : queries) {
        SCOPED_TRACE(query);
        std::string expected = TestSupport::ShellChecked(
            "python3 -c \"import sys\nl=sys.argv[1].split('|')\nq=sys.argv[2].casefold()\n"
            "print(next((i for i,x in enumerate(l) if x.casefold()==q), -1))\" '" +
            [&] {
                std::string joined;
                for (const auto& label : latin) {
                    joined += (joined.empty() ? "" : "|") + label;
                }
                return joined;
            }() +
            "' '" + query + "'");
        while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' ')) {
            expected.pop_back();
        }
        EXPECT_EQ(std::to_string(s.list->findItem(FXString(query.c_str(), "UTF-8"), 0,
                                                  SEARCH_FORWARD | SEARCH_IGNORECASE)),
                  expected);
    }
}

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

// Keys through the recorded console: moves with and without Shift and Control, Space, Home and
// End, in extended mode, as a table of key sequences and the state after.
TEST(FXListInput, KeysMoveAndSelect) {
    const struct {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> keys;  // key, modifier
        int32_t current;
        std::vector<int32_t> selected;
    } cases[] = {
        {"Down from no current makes the first item current and selected", {{kDown, 0}}, 0, {0}},
        {"Down twice moves the selection", {{kDown, 0}, {kDown, 0}}, 1, {1}},
        {"Shift+Down extends from the anchor",
         {{kDown, 0}, {kDown, kShiftL}, {kDown, kShiftL}},
         2,
         {0, 1, 2}},
        {"Control+Down moves without selecting",
         {{kDown, 0}, {kDown, kCtrlL}, {kDown, kCtrlL}},
         2,
         {0}},
        {"Control+Space toggles the current item",
         {{kDown, 0}, {kDown, kCtrlL}, {kSpace, kCtrlL}},
         1,
         {0, 1}},
        {"End then Up", {{kEnd, 0}, {kUp, 0}}, 4, {4}},
        {"Up at the first item stays", {{kHome, 0}, {kUp, 0}}, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        if (!screen.display.console.ready()) {
            GTEST_SKIP() << "no pseudo-terminal for the console";
        }
        ListScene s(screen, LIST_EXTENDEDSELECT, 6);
        for (const auto& [key, modifier] : c.keys) {
            screen.Tap(key, modifier);
        }
        EXPECT_EQ(s.list->getCurrentItem(), c.current);
        EXPECT_EQ(s.Selected(), c.selected);
    }
}

// Type-ahead on the clock seam: two letters within the typing speed search the two-letter
// prefix from the current item, wrapping; after the pause a letter starts a new prefix.
TEST(FXListInput, TypeAheadWithinAndAfterTheTypingSpeed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    // alpha beta banana gamma bravo delta bat echo ball zulu
    ListScene s(screen, LIST_BROWSESELECT, 10);
    s.list->setCurrentItem(5);
    screen.Tap(kB);
    EXPECT_EQ(s.list->getCurrentItem(), 6) << "b from delta: bat";
    screen.clock.Advance(300);
    screen.Settle();
    screen.Tap(kA);
    EXPECT_EQ(s.list->getCurrentItem(), 6) << "ba within the typing speed: bat itself";
    EXPECT_EQ(s.list->getLookup(), FXString(u"ba"));
    screen.clock.Advance(800);
    screen.Settle();
    EXPECT_TRUE(s.list->getLookup().empty());
    screen.Tap(kA);
    EXPECT_EQ(s.list->getCurrentItem(), 0) << "a after the pause: a new prefix, wrapping to alpha";
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{0}));
}

// The pointer onto a row of the scene's list and clicks there through the scripted mouse.
struct Clicker {
    AppOnScreen& screen;
    ListScene& s;
    void PointTo(int32_t index) {
        const int32_t row = s.list->getListHeight();
        screen.PointerTo(50, 10 + index * row + row / 2);
    }
    void Click(int32_t index, uint8_t modifier = 0) {
        PointTo(index);
        screen.PressLeft(modifier);
        screen.ReleaseLeft(modifier);
    }
};

// Plain clicks in the other three modes, as a table of clicked rows and the selection after.
TEST(FXListInput, ClicksByMode) {
    const struct {
        const char* name;
        uint32_t mode;
        std::vector<int32_t> clicks;
        std::vector<int32_t> selected;
    } cases[] = {
        {"single: a click selects one", LIST_SINGLESELECT, {2, 4}, {4}},
        {"single: a click on the selected item deselects it", LIST_SINGLESELECT, {2, 2}, {}},
        {"browse: the clicked item is selected and stays", LIST_BROWSESELECT, {2, 4, 4}, {4}},
        {"multiple: clicks toggle independently", LIST_MULTIPLESELECT, {1, 3, 5, 3}, {1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        if (!screen.display.console.ready()) {
            GTEST_SKIP() << "no pseudo-terminal for the console";
        }
        ListScene s(screen, c.mode, 8);
        Clicker clicker{screen, s};
        for (const int32_t row : c.clicks) {
            clicker.Click(row);
        }
        EXPECT_EQ(s.Selected(), c.selected);
        EXPECT_EQ(s.list->getCurrentItem(), c.clicks.back());
    }
}

// Clicks through the scripted mouse in extended mode: plain, Shift and Control clicks, and a
// plain click on an item of a several-item selection that keeps it until the release.
TEST(FXListInput, ClicksSelectByModifiers) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    ListScene s(screen, LIST_EXTENDEDSELECT, 8);
    Clicker clicker{screen, s};
    const auto pointTo = [&](int32_t index) { clicker.PointTo(index); };
    const auto click = [&](int32_t index, uint8_t modifier = 0) { clicker.Click(index, modifier); };
    click(2);
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{2}));
    click(5, kShiftL);
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{2, 3, 4, 5}));
    click(0, kCtrlL);
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{0, 2, 3, 4, 5}));
    // A plain press on 3 keeps the selection; the release reduces it to 3.
    pointTo(3);
    screen.SendPacket(Platform::kMouseLeft);
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{0, 2, 3, 4, 5}));
    screen.log.clear();
    screen.SendPacket(0);
    EXPECT_EQ(s.Selected(), (std::vector<int32_t>{3}));
    EXPECT_EQ(s.list->getCurrentItem(), 3);
    const auto told = s.Notified({SEL_CLICKED, SEL_COMMAND});
    EXPECT_EQ(told,
              (std::vector<std::pair<uint32_t, intptr_t>>{{SEL_CLICKED, 3}, {SEL_COMMAND, 3}}));
}

int32_t PosY(FXList* list) {
    int32_t x = 0;
    int32_t y = 0;
    list->getPosition(x, y);
    return y;
}

// The screen point over the label of a row of the scene's list (the list at 10, 10).
struct RowPoint {
    int32_t x;
    int32_t y;
};
RowPoint OverLabel(const ListScene& s, int32_t index) {
    const int32_t row = s.list->getListHeight();
    return {10 + 3 + 4, 10 + PosY(s.list) + index * row + row / 2};
}

// A press on a selected draggable item and a move start a drag the target takes: the target
// hears begin drag, dragged while the pointer moves and end drag at the release, and the whole
// selection stays. On an item that is not draggable the same gesture selects by tracking.
TEST(FXListInput, DragStartsOnASelectedDraggableItem) {
    for (const bool draggable : {true, false}) {
        SCOPED_TRACE(draggable);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        if (!screen.display.console.ready()) {
            GTEST_SKIP() << "no pseudo-terminal for the console";
        }
        ListScene s(screen, LIST_EXTENDEDSELECT, 8);
        // The target takes the drag messages and nothing else.
        s.target->hook = [&](uint32_t type) {
            s.target->answer =
                type == SEL_BEGIN_DRAG || type == SEL_DRAGGED || type == SEL_END_DRAG;
        };
        s.list->retrieveItem(2)->setDraggable(draggable);
        Clicker clicker{screen, s};
        clicker.Click(1);
        clicker.Click(3, kShiftL);
        ASSERT_EQ(s.Selected(), (std::vector<int32_t>{1, 2, 3}));
        const RowPoint at = OverLabel(s, 2);
        screen.PointerTo(at.x, at.y);
        screen.log.clear();
        screen.SendPacket(Platform::kMouseLeft);
        const int32_t row = s.list->getListHeight();
        // The move starts the drag; the moves after it drag.
        screen.PointerTo(at.x + 3, at.y + row, Platform::kMouseLeft);
        screen.PointerTo(at.x + 3, at.y + 2 * row, Platform::kMouseLeft);
        screen.SendPacket(0);
        screen.Settle();
        std::vector<uint32_t> drags;
        for (const Received& r : screen.log) {
            if (r.window == s.target &&
                (r.type == SEL_BEGIN_DRAG || r.type == SEL_DRAGGED || r.type == SEL_END_DRAG) &&
                (drags.empty() || drags.back() != r.type)) {
                drags.push_back(r.type);
            }
        }
        if (draggable) {
            EXPECT_EQ(drags, (std::vector<uint32_t>{SEL_BEGIN_DRAG, SEL_DRAGGED, SEL_END_DRAG}));
            EXPECT_EQ(s.Selected(), (std::vector<int32_t>{1, 2, 3}))
                << "the drag keeps the selection";
            EXPECT_TRUE(s.Notified({SEL_CLICKED, SEL_COMMAND}).empty()) << "a drag is no click";
        } else {
            EXPECT_TRUE(drags.empty());
            EXPECT_EQ(s.list->getCurrentItem(), 4) << "the current item followed the pointer";
            EXPECT_EQ(s.Selected(), (std::vector<int32_t>{1, 2, 3, 4}))
                << "extended from the anchor at 1";
        }
    }
}

// The right button drags the content: a press on a row makes it current and starts scrolling,
// the content follows the pointer, and after the release a move scrolls no more.
TEST(FXListInput, RightButtonDragScrolls) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_BROWSESELECT, 30);
    const int32_t row = s.list->getListHeight();
    ASSERT_GT(s.list->getContentHeight(), s.list->getViewportHeight() + 40);
    const RowPoint at = OverLabel(s, 6);
    screen.PointerTo(at.x, at.y);
    screen.SendPacket(Platform::kMouseRight);
    EXPECT_EQ(s.list->getCurrentItem(), 6);
    EXPECT_TRUE(s.Selected().empty() || s.Selected() == std::vector<int32_t>{6});
    screen.PointerTo(at.x, at.y - 40, Platform::kMouseRight);
    EXPECT_EQ(PosY(s.list), -40) << "the content moved up with the pointer";
    screen.PointerTo(at.x, at.y - 25, Platform::kMouseRight);
    EXPECT_EQ(PosY(s.list), -25);
    screen.SendPacket(0);
    screen.PointerTo(at.x, at.y - 2 * row);
    EXPECT_EQ(PosY(s.list), -25) << "no scrolling after the release";
    // Past the top the content stops at its start.
    screen.SendPacket(Platform::kMouseRight);
    screen.PointerTo(at.x, at.y - 2 * row + 60, Platform::kMouseRight);
    EXPECT_EQ(PosY(s.list), 0);
    screen.SendPacket(0);
}

// The left button held near the bottom edge of the viewport scrolls on the scroll-speed timer
// and the current item and the extended selection follow; the release stops it.
TEST(FXListInput, AutoscrollExtendsTheSelection) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ListScene s(screen, LIST_EXTENDEDSELECT, 30);
    const int32_t row = s.list->getListHeight();
    const RowPoint at = OverLabel(s, 1);
    screen.PointerTo(at.x, at.y);
    screen.SendPacket(Platform::kMouseLeft);
    ASSERT_EQ(s.Selected(), (std::vector<int32_t>{1}));
    // Inside the viewport, 3 pixels above its bottom edge.
    screen.PointerTo(at.x, 10 + s.list->getViewportHeight() - 3, Platform::kMouseLeft);
    const int32_t before = PosY(s.list);
    EXPECT_EQ(before, 0) << "the motion alone does not scroll";
    for (int i = 0; i < 5; ++i) {
        screen.clock.Advance(screen.app.getScrollSpeed());
        screen.Settle();
    }
    const int32_t scrolled = PosY(s.list);
    EXPECT_LT(scrolled, before) << "the timer scrolled the content";
    const int32_t last = (s.list->getViewportHeight() - 1 - scrolled) / row;
    EXPECT_EQ(s.list->getCurrentItem(), last) << "the current item is the last row in view";
    std::vector<int32_t> range;
    for (int32_t i = 1; i <= last; ++i) {
        range.push_back(i);
    }
    EXPECT_EQ(s.Selected(), range);
    screen.SendPacket(0);
    screen.clock.Advance(10 * screen.app.getScrollSpeed());
    screen.Settle();
    EXPECT_EQ(PosY(s.list), scrolled) << "the release stopped the autoscroll";
}

// The window that asks for the tip text.
class TipAsker : public FXFrame {
public:
    explicit TipAsker(FXComposite* parent) : FXFrame(parent, 0) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND && FXSELID(selector) == ID_SETSTRINGVALUE) {
            answered = *static_cast<FXString*>(argument);
        }
        return 1;
    }
    FXString answered;
};

// A tip is offered after the pointer rested on a row for the menu pause: the label under the
// pointer; not before, not after a move, and never in tracking mode.
TEST(FXListInput, TooltipAfterThePauseWithTheLabelUnderThePointer) {
    for (const bool tracking : {false, true}) {
        SCOPED_TRACE(tracking);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        ListScene s(screen, LIST_BROWSESELECT | (tracking ? LIST_TRACKING : 0u), 8);
        auto* asker = new TipAsker(s.shell);
        const RowPoint at = OverLabel(s, 3);
        screen.PointerTo(at.x, at.y);
        const auto query = [&] {
            asker->answered.clear();
            return s.list->handle(asker, FXSEL(SEL_UPDATE, ID_QUERY_TIP), nullptr);
        };
        EXPECT_EQ(query(), 0) << "no tip before the pause";
        screen.clock.Advance(screen.app.getMenuPause());
        screen.Settle();
        if (tracking) {
            EXPECT_EQ(query(), 0);
            continue;
        }
        ASSERT_EQ(query(), 1);
        EXPECT_EQ(asker->answered, FXString(u"gamma"));
        // A move takes the tip away until the pointer rests again, now on row 5.
        const int32_t row = s.list->getListHeight();
        screen.PointerTo(at.x, at.y + 2 * row);
        EXPECT_EQ(query(), 0);
        screen.clock.Advance(screen.app.getMenuPause());
        screen.Settle();
        ASSERT_EQ(query(), 1);
        EXPECT_EQ(asker->answered, FXString(u"delta"));
    }
}

// A list whose font can be dropped before saving: fonts are not objects a stream can make.
class FontlessList : public FXList {
public:
    using FXList::FXList;
    void dropFont() { font = nullptr; }
};

// The stream form: a list saved and loaded gives a copy with the items and their states, the
// indexes, colours, sizes and help text, and the application's font for the one not saved;
// saved again it gives the same bytes up to the font.
TEST(FXListStream, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* list = new FontlessList(top, 6, nullptr, 0, LIST_MULTIPLESELECT);
    for (const char16_t* label : {u"one", u"two", u"three"}) {
        list->appendItem(FXString(label));
    }
    list->selectItem(0);
    list->selectItem(2);
    list->disableItem(1);
    list->setCurrentItem(2);
    list->setAnchorItem(0);
    list->setTextColor(0xFF102030);
    list->setSelBackColor(0xFF405060);
    list->setHelpText(u"Pick");
    list->dropFont();
    const std::string first = ToolkitTesting::Saved(list, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXList*>(loaded);
    ASSERT_EQ(copy->getNumItems(), 3);
    EXPECT_EQ(copy->getItemText(1), FXString(u"two"));
    EXPECT_TRUE(copy->isItemSelected(0));
    EXPECT_FALSE(copy->isItemSelected(1));
    EXPECT_FALSE(copy->isItemEnabled(1));
    EXPECT_TRUE(copy->isItemSelected(2));
    EXPECT_EQ(copy->getCurrentItem(), 2);
    EXPECT_EQ(copy->getAnchorItem(), 0);
    EXPECT_EQ(copy->getTextColor(), 0xFF102030u);
    EXPECT_EQ(copy->getSelBackColor(), 0xFF405060u);
    EXPECT_EQ(copy->getNumVisible(), 6);
    EXPECT_EQ(copy->getHelpText(), FXString(u"Pick"));
    EXPECT_EQ(copy->getFont(), reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()));
    const size_t help = first.rfind(ToolkitTesting::Word(4) + std::string("P\0i\0c\0k\0", 8));
    ASSERT_NE(help, std::string::npos);
    const size_t fontAt = help - 4;
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app).substr(0, fontAt), first.substr(0, fontAt));
    delete copy->getParent();
    delete top;
}

// A damaged item count fails the load as a stream error and gives a list of only the items
// read, without reserving room for the count (which once took all the memory there was).
TEST(FXListStream, DamagedItemCountLoadsOnlyWhatIsThere) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* list = new FontlessList(top, 6, nullptr, 0, 0);
    for (const char16_t* label : {u"one", u"two"}) {
        list->appendItem(FXString(label));
    }
    list->setCurrentItem(1);
    list->dropFont();
    const std::string bytes = ToolkitTesting::Saved(list, &screen.app);
    // The count stands right before the first item's class record.
    const size_t name = bytes.find(ToolkitTesting::ClassHeader("FXListItem"));
    ASSERT_NE(name, std::string::npos);
    const size_t count = name - 4;
    ASSERT_EQ(bytes.substr(count, 4), ToolkitTesting::Word(2));
    for (const uint32_t damaged : {0x7FFFFFF0u, 0x80000000u, 0xFFFFFFFFu, 3u}) {
        SCOPED_TRACE(damaged);
        std::string copyBytes = bytes;
        copyBytes.replace(count, 4, ToolkitTesting::Word(damaged));
        FXObject* loaded = nullptr;
        {
            ToolkitTesting::LoadStream load(copyBytes, &screen.app);
            load->loadObject(loaded);
            EXPECT_NE(load->status(), FXStreamOK);
        }
        if (loaded == nullptr) {
            continue;
        }
        auto* copy = static_cast<FXList*>(loaded);
        EXPECT_LE(copy->getNumItems(), 2);
        for (int32_t i = 0; i < copy->getNumItems(); ++i) {
            EXPECT_FALSE(copy->getItemText(i).empty());
        }
        EXPECT_LT(copy->getCurrentItem(), copy->getNumItems());
        delete copy->getParent();
    }
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
