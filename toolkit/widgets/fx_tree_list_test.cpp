// Tree lists on the application over the graphics layer's stand-ins: item state and links,
// metrics and layout as tables from the formulas, selection by mode through the scripted mouse
// and the recorded console, keys over random trees against a pre-order model, type-ahead on the
// clock seam, sorting against Python, the stream form, and the mended faults (a check image
// given to the list, expansion without notification, a range without an anchor, the check-box
// switch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_tree_list.h"
#include "toolkit/widgets/testing/list_scene.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

// The list the scenes make: options can be added after construction.
class SceneTree : public FXTreeList {
public:
    using FXTreeList::FXTreeList;
    // Options are or-ed into those already set, so earlier ones stay; the recalc follows because a
    // new option such as the check boxes changes the item sizes.
    void addOptions(uint32_t options) {
        setOptions(getOptions() | options);
        recalc();
    }
};

// A tree list in a shell over the screen, with the focus and a recording target that takes
// nothing. Items are named; `Tree` holds (name, parent name) pairs in order.
struct TreeScene : ToolkitTesting::ListSceneBase {
    // Parents must come before their children in the pairs: items.at throws on a name not yet
    // added. An empty parent name means a top-level item, while an empty item name is allowed and
    // makes an item without a label, filed under "".
    TreeScene(AppOnScreen& screen, uint32_t options,
              const std::vector<std::pair<std::string, std::string>>& tree = {})
        : ListSceneBase(screen) {
        // Both scroll bars are kept away, so the content does not lose room to them.
        list = new SceneTree(shell, 0, target, 7, options | VSCROLLER_NEVER | HSCROLLER_NEVER);
        for (const auto& [name, parent] : tree) {
            FXTreeItem* p = parent.empty() ? nullptr : items.at(parent);
            items[name] = list->addItemLast(p, FXString(name.c_str(), "UTF-8"));
        }
        Show(list);
    }
    // Uses at, so a mistyped or already erased name throws instead of quietly adding a null entry
    // to the map.
    FXTreeItem* operator[](const std::string& name) const { return items.at(name); }
    // Compares addresses and never looks into the item, so it also takes pointers that are no tree
    // item at all. Null gives "-", a pointer missing from the map gives "?".
    std::string Name(const FXTreeItem* item) const {
        for (const auto& [name, at] : items) {
            if (at == item) {
                return name;
            }
        }
        return item == nullptr ? "-" : "?";
    }
    // The selected items in pre-order, by name.
    std::string Selected() const {
        std::string out;
        // getBelow walks into collapsed branches too, so a selected item is listed even when no
        // row shows it.
        for (FXTreeItem* at = list->getFirstItem(); at != nullptr; at = at->getBelow()) {
            if (at->isSelected()) {
                out += (out.empty() ? "" : " ") + Name(at);
            }
        }
        return out;
    }
    // The messages the target got of the given types, as "type:name" words.
    std::string Told(std::initializer_list<uint32_t> types) const {
        // Words come in the order the messages were sent, whatever the order of the types asked
        // for. The log keeps growing until a test clears it, so repeated calls give the earlier
        // words again.
        std::string out;
        for (const Received* r : Heard(types)) {
            out += (out.empty() ? "" : " ") + std::to_string(r->type) + ":" +
                   Name(static_cast<FXTreeItem*>(r->argument));
        }
        return out;
    }
    SceneTree* list;
    // The map does not own the items. A test that removes items must erase their names first, or
    // Name would compare against addresses that no longer belong to them.
    std::map<std::string, FXTreeItem*> items;
};

// Fully expanded, the pre-order is A A1 A2 B B1 C, six rows; with both branches closed it is A B
// C.
const std::vector<std::pair<std::string, std::string>> kSmallTree = {
    {"A", ""}, {"A1", "A"}, {"A2", "A"}, {"B", ""}, {"B1", "B"}, {"C", ""}};

// Opens just A and B, where present; a deeper item such as A1 with children of its own stays
// collapsed and has to be expanded by the test.
void ExpandAll(TreeScene& s) {
    for (const char* name : {"A", "B"}) {
        if (s.items.count(name) != 0) {
            s.list->expandTree(s[name]);
        }
    }
    // Settling comes before the clearing, so that messages still on their way land in the log
    // first and are wiped with the rest.
    s.screen.Settle();
    s.screen.log.clear();
}

// ---- Items ----

TEST(FXTreeItem, CheckStateAndFlagSetters) {
    // State 2 is both bits together, and a value outside 0 to 2 counts as checked: 7 sets CHECKED
    // and reads back as 1.
    const struct {
        int32_t value;
        uint32_t bits;
        int32_t reads;
    } cases[] = {{0, FXTreeItem::UNCHECKED, 0},
                 {1, FXTreeItem::CHECKED, 1},
                 {2, FXTreeItem::CHECKED | FXTreeItem::UNCHECKED, 2},
                 {7, FXTreeItem::CHECKED, 1}};
    for (const auto& c : cases) {
        FXTreeItem item(u"x");
        // Starting from both bits shows that setCheck also clears: for 0 the CHECKED bit must go,
        // for 1 the UNCHECKED bit.
        item.setCheck(2);
        item.setCheck(c.value);
        EXPECT_EQ(item.getState() & (FXTreeItem::CHECKED | FXTreeItem::UNCHECKED), c.bits);
        EXPECT_EQ(item.getCheck(), c.reads);
        EXPECT_TRUE(item.isCheckable());
        item.setCheckReadOnly(true);
        // The check state is still there at this point; the read-only mark alone makes the item
        // not checkable.
        EXPECT_FALSE(item.isCheckable());
    }
    FXTreeItem plain(u"y");
    EXPECT_EQ(plain.getCheck(), 0) << "no check state reads unchecked";
    EXPECT_FALSE(plain.isCheckable());
    // Each flag setter writes its bit alone; setIconOwned keeps only the two owned bits.
    plain.setLoading(true);
    plain.setDraggable(true);
    plain.setEnabled(false);
    plain.setIconOwned(0xFFFFFFFF);
    // The whole state word is compared, so a stray bit from any of the setters, or from the 32
    // ones given to setIconOwned, would fail here.
    EXPECT_EQ(plain.getState(), FXTreeItem::LOADING | FXTreeItem::DRAGGABLE | FXTreeItem::DISABLED |
                                    FXTreeItem::OPENICONOWNED | FXTreeItem::CLOSEDICONOWNED);
    plain.setIconOwned(0);
    plain.setText(u"z");
    EXPECT_EQ(plain.getText(), FXString(u"z"));
    // The item was disabled above and still answers that it can be activated.
    EXPECT_TRUE(plain.canActivate());
}

TEST(FXTreeItem, BelowAndAboveWalkThePreOrder) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    // No branch is expanded here, so both walks show that getBelow and getAbove follow the tree's
    // links and not the visible rows. Going up from A2 must first reach A1a, the deepest last item
    // under its previous sibling A1.
    TreeScene s(screen, TREELIST_SELECT_EXTENDED,
                {{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}, {"B", ""}});
    std::string down;
    for (FXTreeItem* at = s["A"]; at != nullptr; at = at->getBelow()) {
        down += s.Name(at) + " ";
    }
    EXPECT_EQ(down, "A A1 A1a A2 B ");
    std::string up;
    for (FXTreeItem* at = s["B"]; at != nullptr; at = at->getAbove()) {
        up += s.Name(at) + " ";
    }
    EXPECT_EQ(up, "B A2 A1a A1 A ");
    EXPECT_EQ(s["A"]->getNumChildren(), 2);
    EXPECT_EQ(s.list->getNumItems(), 2) << "top-level items only";
    EXPECT_TRUE(s["A"]->hasItems());
    EXPECT_FALSE(s["B"]->hasItems());
}

// ---- Metrics and layout ----

TEST(FXTreeList, ItemMetricsFromTheFormulas) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED);
    FXFont* font = s.list->getFont();
    // The expected sizes are built from the measured font, so the table holds whatever font the
    // screen supplies.
    const int32_t th = font->getFontHeight();
    const int32_t tw = font->getTextWidth(FXString(u"Label"));
    FXIcon wide(&screen.app, nullptr, 0, 0, 20, 6);
    FXIcon tall(&screen.app, nullptr, 0, 0, 10, 40);
    // A width is a margin of 2 on each side, the wider icon, the label with 4 added, and a gap of
    // 8 between icon and label when both exist. With icons 20 and 10 wide that is 2 + 20 + 8 + (tw
    // + 4) + 2. The height is the largest of the icon heights and th + 4, here 40 from the tall
    // icon; with neither icon nor label it is 0.
    const struct {
        const char* name;
        const char16_t* label;
        FXIcon* open;
        FXIcon* closed;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"bare", u"", nullptr, nullptr, 4, 0},
        {"label", u"Label", nullptr, nullptr, tw + 8, th + 4},
        {"icons take the larger of each", u"Label", &wide, &tall, 20 + 8 + tw + 4 + 4, 40},
        {"icon only: its height", u"", &wide, nullptr, 24, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The item belongs to no list; the list is passed in for its font and options.
        FXTreeItem item(c.label, c.open, c.closed);
        EXPECT_EQ(item.getWidth(s.list), c.width);
        EXPECT_EQ(item.getHeight(s.list), c.height);
    }
    // With check boxes shown: the check image width + 2 wider, at least a frame high.
    // The check-box option lies outside the list style's bits: it is set with the options.
    s.list->addOptions(TREELIST_CHECKBOXES);
    ASSERT_TRUE(s.list->hasCheckBoxes());
    FXImage* check = s.list->getCheckImage();
    // The image is a column of 12 square frames: 13 pixels each gives 156, 16 pixels each gives
    // 192. The font height picks the size, with 16 still taking the smaller one.
    EXPECT_EQ(check->getWidth(), th <= 16 ? 13 : 16);
    EXPECT_EQ(check->getHeight(), th <= 16 ? 156 : 192);
    FXTreeItem checked(u"Label");
    EXPECT_EQ(checked.getWidth(s.list), tw + 8 + check->getWidth() + 2);
    // Dividing by 12 gives the height of one frame, 13 or 16, which is the least height of a row
    // with a check box.
    EXPECT_EQ(checked.getHeight(s.list), std::max(th + 4, check->getHeight() / 12));
    FXTreeItem empty(u"");
    EXPECT_EQ(empty.getHeight(s.list), 0) << "a zero height stays zero";
}

// x and y of every item per level, with and without root connectors; the tree's size; a first
// top-level item of height 0 still takes a row of one pixel.
TEST(FXTreeList, LayoutPerLevel) {
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        TreeScene s(screen, TREELIST_SELECT_EXTENDED | (root ? TREELIST_ROOT_CONNECTORS : 0),
                    {{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}, {"B", ""}});
        ExpandAll(s);
        // A1 is opened by hand because ExpandAll knows only A and B; without this A1a would have
        // no row and the five-row table would not hold.
        s.list->expandTree(s["A1"]);
        const int32_t rh = s.list->getFont()->getFontHeight() + 4;
        // One level moves an item right by 8 plus half the row height, the latter taken as at
        // least 8. With a font height of 16 the row is 20 and the step 8 + 10 = 18, so A1a on
        // level 2 sits at 36.
        const int32_t step = 8 + std::max(8, rh) / 2;
        // Root connectors shift the whole tree, top-level items included, by 12; in the example
        // above A1a moves from 36 to 48.
        const int32_t x0 = root ? 8 + 4 : 0;
        // The answer is dropped: the call is here so that the positions read below come from an
        // up-to-date layout.
        s.list->getContentHeight();
        const struct {
            const char* name;
            int32_t level;
            int32_t row;
        } rows[] = {{"A", 0, 0}, {"A1", 1, 1}, {"A1a", 2, 2}, {"A2", 1, 3}, {"B", 0, 4}};
        int32_t widest = 0;
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(s[r.name]->getX(), x0 + r.level * step);
            EXPECT_EQ(s[r.name]->getY(), r.row * rh);
            // The tree is as wide as its farthest right edge, which depends on indentation and
            // label together, so each row is looked at and not just the deepest one.
            widest = std::max(widest, s[r.name]->getX() + s[r.name]->getWidth(s.list));
        }
        EXPECT_EQ(s.list->getTreeHeight(), 5 * rh);
        EXPECT_EQ(s.list->getTreeWidth(), widest);
        // Closing A hides three rows, A1, A1a and A2, so B moves up from row 4 to row 1.
        s.list->collapseTree(s["A"]);
        EXPECT_EQ(s.list->getContentHeight(), 2 * rh) << "a collapsed subtree takes no rows";
        EXPECT_EQ(s["B"]->getY(), rh);
        // A is still collapsed here; its three hidden items count again merely because the style
        // changed.
        s.list->setListStyle(s.list->getListStyle() | TREELIST_HOT_TRACK);
        EXPECT_EQ(s.list->getContentHeight(), 5 * rh) << "hot tracking lays out every subtree";
    }
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    // The first item has an empty label and no icon, so its own height is 0; B at y 1 shows the
    // pixel the layout gives it.
    TreeScene s(screen, TREELIST_SELECT_EXTENDED, {{"", ""}, {"B", ""}});
    s.list->getContentHeight();
    EXPECT_EQ(s.list->getFirstItem()->getY(), 0);
    EXPECT_EQ(s["B"]->getY(), 1);
}

// getItemPart probes: the box left of the item within 4 pixels of the row's middle, the icon,
// the label, and nothing outside; the box only with the option and for items with children.
TEST(FXTreeList, ItemPartProbes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED | TREELIST_BOXES,
                {{"A", ""}, {"A1", "A"}, {"A1a", "A1"}});
    FXIcon icon(&screen.app, nullptr, 0, 0, 16, 16);
    icon.create();
    // A1 is the item to probe: it has a child, so it can have a box, and it lies one level in,
    // which leaves room for the box at its left.
    s.list->setItemOpenIcon(s["A1"], &icon);
    ExpandAll(s);
    s.list->getContentHeight();
    FXTreeItem* a1 = s["A1"];
    const int32_t h = a1->getHeight(s.list);
    const int32_t x = a1->getX();
    const int32_t y = a1->getY();
    // Unlike the plain font sizes, th and tw here include the 4 pixels added around the label, so
    // they are the size of the area that answers a hit.
    const int32_t th = s.list->getFont()->getFontHeight() + 4;
    const int32_t tw = s.list->getFont()->getTextWidth(FXString(u"A1")) + 4;
    // The parts are 0 for nothing, 1 for the icon, 2 for the label and 3 for the box. The box
    // reaches from x - 10 to x - 2, the 16-pixel icon covers x + 2 to x + 17, and the label starts
    // at x + 26, that is 2 + 16 + 8. Probes come in pairs around most edges, so an edge off by one
    // pixel shows up.
    const struct {
        const char* name;
        int32_t px;
        int32_t py;
        int32_t part;
    } probes[] = {
        {"box left edge", x - 8 - 2, y + h / 2, 3},
        {"box right edge", x - 8 + 6, y + h / 2, 3},
        {"box 4 above the middle", x - 8, y + h / 2 - 4, 3},
        {"5 above the middle: no box", x - 8, y + h / 2 - 5, 0},
        {"left of the box", x - 8 - 3, y + h / 2, 0},
        {"icon first column", x + 2, y + (h - 16) / 2, 1},
        {"icon last column", x + 17, y + (h - 16) / 2 + 15, 1},
        {"x 1 is never the icon", x + 1, y + h / 2, 0},
        {"label start", x + 16 + 10, y + (h - th) / 2, 2},
        {"label end", x + 16 + 10 + tw - 1, y + (h - th) / 2 + th - 1, 2},
        {"past the label", x + 16 + 10 + tw, y + h / 2, 0},
        {"above the row", x + 30, y - 1, 0},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(s.list->getItemPart(a1, p.px, p.py), p.part);
    }
    EXPECT_EQ(s.list->getItemPart(s["A1a"], s["A1a"]->getX() - 8, s["A1a"]->getY() + 2), 0)
        << "a leaf has no box";
    // A null item is a valid question and is answered as nothing hit.
    EXPECT_EQ(s.list->getItemPart(nullptr, 0, 0), 0);
    // The style is replaced, not added to, which drops TREELIST_BOXES; the same point that hit the
    // box above must now hit nothing.
    s.list->setListStyle(TREELIST_SELECT_EXTENDED);
    s.list->getContentHeight();
    EXPECT_EQ(s.list->getItemPart(a1, x - 8, y + h / 2), 0) << "no box without the option";
}

// ---- State by calls ----

TEST(FXTreeList, SelectionCallsByMode) {
    // The calls of a case build on each other: select A, select B, deselect B, toggle C. In single
    // and browse mode selecting B drops A. In browse mode deselecting B answers true and B is
    // still selected afterwards; it gives way when C is toggled on.
    const struct {
        const char* name;
        uint32_t mode;
        std::string afterSelectAB;  // select A, then B
        bool deselectAnswer;        // deselect B
        std::string afterDeselect;
        std::string afterToggleC;
    } cases[] = {
        {"extended", TREELIST_SELECT_EXTENDED, "A B", true, "A", "A C"},
        {"multiple", TREELIST_SELECT_MULTIPLE, "A B", true, "A", "A C"},
        {"single", TREELIST_SELECT_SINGLE, "B", true, "", "C"},
        {"browse", TREELIST_SELECT_BROWSE, "B", true, "B", "C"},
        {"none: deselecting a deselected item answers 0", 0, "", false, "", ""},
        {"value 5 acts as none", 0x00500000, "", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen and list for each case keeps selections and messages of one mode out of the
        // next.
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        TreeScene s(screen, c.mode, kSmallTree);
        s.list->selectItem(s["A"], true);
        s.list->selectItem(s["B"], true);
        EXPECT_EQ(s.Selected(), c.afterSelectAB);
        EXPECT_EQ(s.list->deselectItem(s["B"], true), c.deselectAnswer);
        EXPECT_EQ(s.Selected(), c.afterDeselect);
        s.list->toggleItem(s["C"], true);
        EXPECT_EQ(s.Selected(), c.afterToggleC);
    }
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED, kSmallTree);
    EXPECT_TRUE(s.list->selectItem(s["A"]));
    EXPECT_FALSE(s.list->selectItem(s["A"])) << "already selected";
    EXPECT_FALSE(s.list->deselectItem(s["B"])) << "already deselected";
    // A is collapsed, so A1 is selected without being visible; killSelection must reach it all the
    // same.
    s.list->selectItem(s["A1"]);
    s.screen.log.clear();
    EXPECT_TRUE(s.list->killSelection(true));
    EXPECT_EQ(s.Told({SEL_DESELECTED}), "40:A 40:A1") << "deselected in pre-order";
    // The second call finds nothing selected and answers false, which tells the caller that
    // nothing changed.
    EXPECT_FALSE(s.list->killSelection(true));
}

// Expansion, opening and the current item's messages; the expandTree fault mended.
TEST(FXTreeList, ExpandCollapseOpenAndCurrent) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED, kSmallTree);
    EXPECT_EQ(s.list->getCurrentItem(), s["A"]) << "the first top-level item becomes current";
    EXPECT_TRUE(s.list->expandTree(s["A"], true));
    EXPECT_TRUE(s["A"]->isExpanded());
    // 47 is the expanded message and 48 the collapsed one. The log is not cleared between the next
    // checks, so the later expectation repeats this first word.
    EXPECT_EQ(s.Told({SEL_EXPANDED, SEL_COLLAPSED}), "47:A");
    EXPECT_FALSE(s.list->expandTree(s["A"], true)) << "already expanded: 0, nothing sent";
    EXPECT_TRUE(s.list->collapseTree(s["A"], true));
    EXPECT_FALSE(s.list->collapseTree(s["A"], true));
    EXPECT_EQ(s.Told({SEL_EXPANDED, SEL_COLLAPSED}), "47:A 48:A");
    s.screen.log.clear();
    // Without notification the item is expanded all the same, and nothing is sent.
    EXPECT_TRUE(s.list->expandTree(s["B"], false));
    EXPECT_TRUE(s["B"]->isExpanded());
    // Four rows: A, B, B1 and C, with A closed again and B open.
    EXPECT_EQ(s.list->getContentHeight(), 4 * s["A"]->getHeight(s.list));
    EXPECT_EQ(s.Told({SEL_EXPANDED}), "");

    // A was current until now, but no closed message is expected for it; the move from B1 to C
    // below does give one, for B1.
    s.list->setCurrentItem(s["B1"], true);
    EXPECT_TRUE(s["B1"]->isOpened());
    // Compared with the list's own focus and not with true, so the check holds whether or not the
    // list has the focus at this moment.
    EXPECT_EQ(s["B1"]->hasFocus(), s.list->hasFocus()) << "the focus mark goes with the focus";
    EXPECT_EQ(s.Told({SEL_OPENED, SEL_CLOSED, SEL_CHANGED}), "45:B1 38:B1");
    s.screen.log.clear();
    s.list->setCurrentItem(s["C"], true);
    EXPECT_FALSE(s["B1"]->isOpened());
    EXPECT_FALSE(s["B1"]->hasFocus());
    // The order is fixed: the old item closes, the new one opens, and the change of the current
    // item is told last.
    EXPECT_EQ(s.Told({SEL_OPENED, SEL_CLOSED, SEL_CHANGED}), "46:B1 45:C 38:C");
    // makeItemVisible opens the collapsed ancestors without messages.
    s.screen.log.clear();
    s.list->collapseTree(s["A"]);
    // A2 lies under the closed A, so A has to be opened to show it; the log was cleared above,
    // which makes the empty answer below count.
    s.list->makeItemVisible(s["A2"]);
    EXPECT_TRUE(s["A"]->isExpanded());
    EXPECT_EQ(s.Told({SEL_EXPANDED}), "");
}

// A derived list that declines expansion while it loads: no expansion, the loading mark.
class LoadingTree : public FXTreeList {
public:
    using FXTreeList::FXTreeList;
    // expandTree asks this before it changes anything, so answering false leaves the item
    // collapsed. The loading mark set here shows that the question was really asked.
    bool canExpandItem(FXTreeItem* item, bool) override {
        item->setLoading(true);
        return false;
    }
};

TEST(FXTreeList, DeclinedExpansionKeepsTheItemCollapsed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    auto* list = new LoadingTree(shell);
    FXTreeItem* a = list->addItemLast(nullptr, u"a");
    list->addItemLast(a, u"b");
    EXPECT_FALSE(list->expandTree(a, true));
    EXPECT_FALSE(a->isExpanded());
    EXPECT_TRUE(a->isLoading());
    // Deleting the shell takes the list inside it along, and with the list its items.
    delete shell;
}

TEST(FXTreeList, RemovingMovesTheMarks) {
    // The marks move only when the marked item itself is removed: the next sibling gets them, or
    // the previous one when there is no next. In the last case A1 is current and goes along with
    // its parent A, and then both marks end up empty although B would be there.
    const struct {
        const char* name;
        const char* removed;
        const char* current;  // before
        const char* after;
    } cases[] = {
        {"to the next sibling", "A", "A", "B"},
        {"else the previous sibling", "C", "C", "B"},
        {"a child's removal through its parent", "A", "A1", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        TreeScene s(screen, TREELIST_SELECT_BROWSE, kSmallTree);
        s.list->setCurrentItem(s[c.current]);
        s.list->setAnchorItem(s[c.current]);
        s.screen.log.clear();
        // The pointer is fetched before the name is erased, since looking up an erased name
        // throws.
        FXTreeItem* gone = s[c.removed];
        s.items.erase(c.removed);
        // Removing A deletes its children too, so their names have to leave the map with it. In
        // the case that removes C they are dropped as well, which does no harm because nothing
        // asks for them later.
        s.items.erase("A1");
        s.items.erase("A2");
        s.list->removeItem(gone, true);
        EXPECT_EQ(s.Name(s.list->getCurrentItem()), c.after);
        EXPECT_EQ(s.Name(s.list->getAnchorItem()), c.after);
        // The case that ends without a current item has nothing to check for selection.
        if (s.list->getCurrentItem() != nullptr) {
            EXPECT_TRUE(s.list->getCurrentItem()->isSelected()) << "browse mode selects it";
        }
    }
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED, {{"only", ""}});
    s.list->removeItem(s["only"]);
    s.items.clear();
    EXPECT_EQ(s.list->getCurrentItem(), nullptr) << "else none";
}

// findItem keeps to the start item's sibling list, forwards, backwards, wrapping, by prefix.
TEST(FXTreeList, FindStaysAmongTheSiblings) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED,
                {{"bat", ""}, {"apple", "bat"}, {"Ball", ""}, {"band", ""}, {"cat", ""}});
    // The start item is itself the first candidate: from "Ball", a search for "ba" ignoring case
    // finds "Ball", while the exact-case one goes on to "band". Without a start the search covers
    // the top-level items, from the first one forwards or from the last one backwards, so "apple"
    // under "bat" is not found. Without SEARCH_PREFIX the whole label must match, and no label is
    // just "ban".
    const struct {
        const char16_t* text;
        const char* start;
        uint32_t flags;
        const char* found;
    } cases[] = {
        {u"ba", "", SEARCH_PREFIX, "bat"},
        {u"ba", "Ball", SEARCH_PREFIX, "band"},
        {u"ba", "Ball", SEARCH_PREFIX | SEARCH_IGNORECASE, "Ball"},
        {u"ba", "cat", SEARCH_PREFIX, "-"},
        {u"ba", "cat", SEARCH_PREFIX | SEARCH_WRAP, "bat"},
        {u"ba", "cat", SEARCH_PREFIX | SEARCH_BACKWARD, "band"},
        {u"ba", "", SEARCH_PREFIX | SEARCH_BACKWARD, "band"},
        {u"apple", "", SEARCH_WRAP, "-"},
        {u"apple", "apple", SEARCH_WRAP, "apple"},
        {u"ban", "", 0, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.flags));
        // An empty start name stands for a null start item.
        FXTreeItem* start = *c.start != 0 ? s[c.start] : nullptr;
        EXPECT_EQ(s.Name(s.list->findItem(FXString(c.text), start, c.flags)), c.found);
    }
}

// A range needs an anchor and an extent: without them nothing changes.
TEST(FXTreeList, ExtendSelectionWithoutAnAnchorChangesNothing) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED, kSmallTree);
    // The anchor is cleared by hand so that the call below has nothing to measure a range from,
    // whatever the list set when the items were added.
    s.list->setAnchorItem(nullptr);
    EXPECT_FALSE(s.list->extendSelection(s["C"], true));
    EXPECT_EQ(s.Selected(), "");
    EXPECT_EQ(s.list->getExtentItem(), nullptr);
    // With an anchor: the span to the item, then back towards the anchor.
    ExpandAll(s);
    // From here the range always has one end at A1. Extending to B1 selects A1 A2 B B1; going back
    // to A2 drops B and B1; going on to A drops A2 and adds A.
    s.list->setAnchorItem(s["A1"]);
    s.list->selectItem(s["A1"]);
    EXPECT_TRUE(s.list->extendSelection(s["B1"]));
    EXPECT_EQ(s.Selected(), "A1 A2 B B1");
    EXPECT_TRUE(s.list->extendSelection(s["A2"]));
    EXPECT_EQ(s.Selected(), "A1 A2");
    EXPECT_TRUE(s.list->extendSelection(s["A"]));
    EXPECT_EQ(s.Selected(), "A A1") << "the anchor stays, the range flips over it";
    EXPECT_EQ(s.list->getExtentItem(), s["A"]);
}

// The check boxes come with the option, not with window flag 0x8 (which a list may carry for
// another reason); and the check image must exist.
TEST(FXTreeList, CheckBoxesByOptionAndImage) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED, kSmallTree);
    // The image is there even while the option is off, so in the checks below the option alone
    // decides until the image is taken away.
    ASSERT_NE(s.list->getCheckImage(), nullptr);
    s.list->setFlags(0x8);
    EXPECT_FALSE(s.list->hasCheckBoxes());
    s.list->clearFlags(0x8);
    s.list->addOptions(TREELIST_CHECKBOXES);
    EXPECT_TRUE(s.list->hasCheckBoxes());
    // The option is still set; without an image to draw, the list reports no check boxes.
    s.list->setCheckImage(nullptr);
    EXPECT_FALSE(s.list->hasCheckBoxes());
}

// An image given to the list is the list's: replaced, it is deleted; the application's own goes
// back through the application (a double release shows under the sanitizers).
class CountedImage : public FXImage {
public:
    // The size matches a check image of 12 frames, each 13 by 13; no pixel data is given.
    CountedImage(FXApp* app, int* deleted) : FXImage(app, nullptr, 0, 13, 156), deleted(deleted) {}
    ~CountedImage() override { ++*deleted; }
    // Belongs to the test, and must outlive every image that counts into it.
    int* deleted;
};

TEST(FXTreeList, GivenCheckImagesAreDeletedTheSharedOneReleased) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    // Declared outside the inner block, because the list deletes its last image when the scene
    // ends there and the counter has to be alive then.
    int deleted = 0;
    {
        TreeScene s(screen, TREELIST_SELECT_EXTENDED | TREELIST_CHECKBOXES, kSmallTree);
        auto* first = new CountedImage(&screen.app, &deleted);
        // This replaces the shared image the list started with, which is not a CountedImage, so
        // the counter stays 0.
        s.list->setCheckImage(first);
        EXPECT_EQ(s.list->getCheckImage(), first);
        EXPECT_EQ(deleted, 0);
        // The list holds the sole claim to the first image, so replacing it deletes it at once;
        // the second one lives until the scene ends and brings the count to 2.
        s.list->setCheckImage(new CountedImage(&screen.app, &deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2) << "the list takes its image with it";
}

// ---- Sorting against Python ----

TEST(FXTreeList, SortsAsPythonsStableSortedByLowerCase) {
    CORVALEN_REQUIRE_TOOL("python3");
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED);
    // The fixed seed makes each run of the test build the same trees.
    std::mt19937 random(10008);
    // The underscore lies between the upper-case and the lower-case letters in ASCII, so a
    // comparison that folded to upper case would place it after the letters and differ from
    // Python's lower(). The tilde comes after both.
    const std::string alphabet = "aAbBc _~Zz09";
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        s.list->clearItems();
        // Even runs sort this item's children. In odd runs the labels go beside it at the top
        // level, so it is sorted among them and has to be left out of the result.
        FXTreeItem* parent = s.list->addItemLast(nullptr, u"parent");
        std::vector<std::string> labels;
        const int n = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) {
            std::string label;
            // Labels of at most two characters, some of them empty, make equal keys likely, and
            // equal keys are what tells a stable sort from an unstable one.
            const int len = static_cast<int>(random() % 3);
            for (int j = 0; j < len; ++j) {
                label += alphabet[random() % alphabet.size()];
            }
            labels.push_back(label);
            FXTreeItem* item = s.list->addItemLast(run % 2 == 0 ? parent : nullptr,
                                                   FXString(label.c_str(), "UTF-8"));
            // The data holds the insertion index, the same number Python prints, so the two orders
            // can be compared as text.
            item->setData(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        }
        TestSupport::Sandbox files;
        FILE* file = std::fopen(files.File("labels").c_str(), "w");
        ASSERT_NE(file, nullptr);
        for (const auto& label : labels) {
            // The brackets keep an empty label or one made of spaces visible as a line of its own;
            // the script cuts them off again with [1:-1].
            std::fprintf(file, "[%s]\n", label.c_str());
        }
        // Closed before the script runs, so that the buffered lines are in the file when Python
        // opens it.
        std::fclose(file);
        for (const bool reverse : {false, true}) {
            // The backslash and n reach Python as two characters, since the shell leaves them
            // alone inside double quotes. With reverse=True Python still keeps equal keys in
            // insertion order, so descendingCase must do the same and not simply mirror the list:
            // labels a, b, A give 0 2 1 forward and 1 0 2 in reverse.
            const std::string expected = TestSupport::ShellChecked(
                "python3 -c \"import sys\nrows=[l.rstrip('\\n')[1:-1] for l in open(sys.argv[1])]\n"
                "order=sorted(range(len(rows)), key=lambda i: rows[i].lower(), reverse=" +
                std::string(reverse ? "True" : "False") +
                ")\nprint(' '.join(map(str, order)))\" '" + files.File("labels") + "'");
            s.list->setSortFunc(reverse ? &FXTreeList::descendingCase : &FXTreeList::ascendingCase);
            if (run % 2 == 0) {
                s.list->sortChildItems(parent);
            } else {
                s.list->sortRootItems();
            }
            std::string ours;
            FXTreeItem* head = run % 2 == 0 ? parent->getFirst() : s.list->getFirstItem();
            int counted = 0;
            FXTreeItem* previous = nullptr;
            for (FXTreeItem* at = head; at != nullptr; at = at->getNext()) {
                // Applies to odd runs, where the extra top-level item sits somewhere in the sorted
                // list; it has no counterpart in the label file.
                if (at == parent) {
                    continue;
                }
                // Sorting relinks the siblings and must leave the parent link as it was.
                EXPECT_EQ(at->getParent(), run % 2 == 0 ? parent : nullptr);
                ours += (ours.empty() ? "" : " ") +
                        std::to_string(reinterpret_cast<intptr_t>(at->getData()));
                ++counted;
                previous = at;
            }
            // The newline is added because Python's print ends its line with one.
            EXPECT_EQ(ours + "\n", expected) << (reverse ? "reverse" : "forward");
            // The count is checked apart from the order, and an item lost while relinking fails
            // here as well.
            EXPECT_EQ(counted, n);
            if (run % 2 == 0) {
                EXPECT_EQ(parent->getLast(), previous) << "the tail link follows the sort";
            }
            // Undo the order for the other direction: back to the insertion order.
            s.list->setSortFunc([](const FXTreeItem* a, const FXTreeItem* b, void*) -> int32_t {
                // The indices are compared rather than the labels, and since they differ among the
                // added items, this order has no ties between them.
                const auto x = reinterpret_cast<intptr_t>(a->getData());
                const auto y = reinterpret_cast<intptr_t>(b->getData());
                return x < y ? -1 : x > y ? 1 : 0;
            });
            if (run % 2 == 0) {
                s.list->sortChildItems(parent);
            } else {
                s.list->sortRootItems();
            }
        }
    }
}

// ---- Input through the scripted mouse and the recorded console ----

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

// Presses and releases over an item's label through the scripted mouse (the list at 10, 10).
struct Clicker {
    // Both are references, so a Clicker must not outlive the screen and the scene it was made
    // from.
    AppOnScreen& screen;
    TreeScene& s;
    void PointAt(const FXTreeItem* item) {
        // Called for the layout it brings up to date: after an expansion the item's old x and y
        // could point at another row.
        s.list->getContentHeight();
        int32_t px = 0;
        int32_t py = 0;
        s.list->getPosition(px, py);
        // Item positions are relative to the content, so the list's offset of 10 and the scroll
        // position are added. The 8 pixels to the right land on the label of an item without an
        // icon. An item at 18, 20 with a height of 20 in an unscrolled list is pointed at in 36,
        // 40.
        screen.PointerTo(10 + px + item->getX() + 8,
                         10 + py + item->getY() + item->getHeight(s.list) / 2);
    }
    void Press(const FXTreeItem* item, uint8_t modifier = 0) {
        PointAt(item);
        screen.PressLeft(modifier);
    }
    void Release(uint8_t modifier = 0) { screen.ReleaseLeft(modifier); }
    void Click(const FXTreeItem* item, uint8_t modifier = 0) {
        // The modifier is given to both halves, so the key counts as held for the whole click.
        Press(item, modifier);
        Release(modifier);
    }
};

// Mode x event over the small tree, all expanded: the selected items, current, anchor and
// extent after a sequence of clicks (item, modifier) and keys.
TEST(FXTreeListInput, SelectionByModeAndEvent) {
    // If item is null the step is a tap of key, otherwise key is ignored; the modifier applies to
    // either.
    struct Step {
        const char* item;  // a click on it, or null for the key
        uint8_t modifier;
        uint8_t key;
    };
    // Anchor and extent tell apart steps that select the same items. After Shift+click the anchor
    // has moved to the clicked item, while Shift+Down leaves it at A2 and moves only the extent.
    // In browse mode a plain Down moves the current item to B1 and leaves anchor and extent at B,
    // whereas a plain Up in extended mode takes all three along.
    const struct {
        const char* name;
        uint32_t mode;
        std::vector<Step> steps;
        const char* selected;
        const char* current;
        const char* anchor;
        const char* extent;
    } cases[] = {
        {"extended: a click selects one",
         TREELIST_SELECT_EXTENDED,
         {{"A2", 0, 0}, {"B", 0, 0}},
         "B",
         "B",
         "B",
         "B"},
        {"extended: Shift+click extends from the anchor",
         TREELIST_SELECT_EXTENDED,
         {{"A1", 0, 0}, {"B1", kShiftL, 0}},
         "A1 A2 B B1",
         "B1",
         "B1",
         "B1"},
        {"extended: Control+click adds",
         TREELIST_SELECT_EXTENDED,
         {{"A1", 0, 0}, {"B", kCtrlL, 0}},
         "A1 B",
         "B",
         "B",
         "B"},
        {"extended: Control+click on a selected item removes it",
         TREELIST_SELECT_EXTENDED,
         {{"A1", 0, 0}, {"B", kCtrlL, 0}, {"A1", kCtrlL, 0}},
         "B",
         "A1",
         "A1",
         "A1"},
        {"extended: a plain click in a selection keeps it to the release, then only it",
         TREELIST_SELECT_EXTENDED,
         {{"A1", 0, 0}, {"B1", kShiftL, 0}, {"A2", 0, 0}},
         "A2",
         "A2",
         "A2",
         "A2"},
        {"extended: Shift+Down extends",
         TREELIST_SELECT_EXTENDED,
         {{"A2", 0, 0}, {nullptr, kShiftL, kDown}, {nullptr, kShiftL, kDown}},
         "A2 B B1",
         "B1",
         "A2",
         "B1"},
        {"extended: Control+Down moves alone, Control+Space toggles",
         TREELIST_SELECT_EXTENDED,
         {{"A", 0, 0}, {nullptr, kCtrlL, kDown}, {nullptr, kCtrlL, kSpace}},
         "A A1",
         "A1",
         "A1",
         "A1"},
        {"extended: Up selects the item above",
         TREELIST_SELECT_EXTENDED,
         {{"B", 0, 0}, {nullptr, 0, kUp}},
         "A2",
         "A2",
         "A2",
         "A2"},
        {"single: a click selects, a second deselects",
         TREELIST_SELECT_SINGLE,
         {{"A1", 0, 0}, {"B", 0, 0}, {"B", 0, 0}},
         "",
         "B",
         "B",
         "B"},
        {"single: Space toggles",
         TREELIST_SELECT_SINGLE,
         {{"C", 0, 0}, {nullptr, 0, kSpace}},
         "",
         "C",
         "C",
         "C"},
        {"browse: the current item is the selected one",
         TREELIST_SELECT_BROWSE,
         {{"A1", 0, 0}, {"B", 0, 0}, {"B", 0, 0}, {nullptr, 0, kDown}},
         "B1",
         "B1",
         "B",
         "B"},
        {"multiple: clicks toggle each",
         TREELIST_SELECT_MULTIPLE,
         {{"A1", 0, 0}, {"B", 0, 0}, {"C", 0, 0}, {"B", 0, 0}},
         "A1 C",
         "B",
         "B",
         "B"},
        {"none: nothing is selected",
         0,
         {{"A1", 0, 0}, {nullptr, 0, kSpace}},
         "",
         "A1",
         "A1",
         "A1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        // Keys reach the list through a pseudo-terminal; without one the skip leaves the whole
        // test, not just this case.
        if (!screen.display.console.ready()) {
            GTEST_SKIP() << "no pseudo-terminal for the console";
        }
        TreeScene s(screen, c.mode, kSmallTree);
        // With both branches open the rows are A A1 A2 B B1 C, which is what the Up and Down steps
        // in the table count on.
        ExpandAll(s);
        Clicker clicker{screen, s};
        for (const Step& step : c.steps) {
            if (step.item != nullptr) {
                clicker.Click(s[step.item], step.modifier);
            } else {
                screen.Tap(step.key, step.modifier);
            }
        }
        EXPECT_EQ(s.Selected(), c.selected);
        EXPECT_EQ(s.Name(s.list->getCurrentItem()), c.current);
        EXPECT_EQ(s.Name(s.list->getAnchorItem()), c.anchor);
        EXPECT_EQ(s.Name(s.list->getExtentItem()), c.extent);
    }
}

// The messages of one click in extended mode, in order, with the item as data; and a click on
// an expander box expands without selecting.
TEST(FXTreeListInput, ClickMessagesAndTheBox) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    TreeScene s(screen, TREELIST_SELECT_EXTENDED | TREELIST_BOXES | TREELIST_ROOT_CONNECTORS,
                kSmallTree);
    Clicker clicker{screen, s};
    clicker.Click(s["B"]);
    // In order: button press, B opened, B current, B selected, button release, and at the end the
    // clicked and command messages with B. The two button messages carry no item, hence the
    // question marks. Nothing is deselected or closed, as no item was selected or open before.
    EXPECT_EQ(s.Told({SEL_LEFT_BUTTON_PRESS, SEL_LEFT_BUTTON_RELEASE, SEL_CHANGED, SEL_SELECTED,
                      SEL_DESELECTED, SEL_OPENED, SEL_CLOSED, SEL_CLICKED, SEL_COMMAND}),
              "3:? 45:B 38:B 41:B 4:? 34:B 33:B");
    screen.log.clear();
    // The box of B: 8 left of the item, at the row's middle.
    s.list->getContentHeight();
    // Aimed by hand because PointAt hits the label. The box spans from 10 to 2 pixels left of the
    // item, so 8 to the left lies inside it.
    screen.PointerTo(10 + s["B"]->getX() - 8, 10 + s["B"]->getY() + s["B"]->getHeight(s.list) / 2);
    // One packet with the left button down and one with no button make the click.
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    screen.Settle();
    EXPECT_TRUE(s["B"]->isExpanded());
    EXPECT_EQ(s.Told({SEL_EXPANDED, SEL_SELECTED, SEL_CLICKED}), "47:B");
    // B is still selected from the first click; the click on the box neither added to the
    // selection nor removed from it.
    EXPECT_EQ(s.Selected(), "B");
}

// A pre-order model of the visible items, with its own expansion marks: the key table's moves.
struct Model {
    // Nodes are known by their index in nodes, and -1 stands for no node, here and in the answers
    // of the sibling functions.
    struct Node {
        int parent = -1;
        std::vector<int> children;
        bool expanded = false;
    };
    std::vector<Node> nodes;
    std::vector<int> roots;
    std::vector<int> Visible() const {
        std::vector<int> out;
        // Filled backwards so that the first root is on top of the stack. With roots 0 and 3, and
        // 0 expanded over 1 and 2, the stack gives 0, then 1 and 2, then 3.
        std::vector<int> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            out.push_back(n);
            if (nodes[n].expanded) {
                // Children go on top of what is left, in reverse, so a whole branch comes out
                // before the next sibling. Those of a collapsed node are not pushed, even if the
                // node below them is marked expanded.
                stack.insert(stack.end(), nodes[n].children.rbegin(), nodes[n].children.rend());
            }
        }
        return out;
    }
    // The list returned contains n itself, which is why the searches in NextSibling and
    // PrevSibling always find it and may step from the place found.
    const std::vector<int>& Siblings(int n) const {
        return nodes[n].parent < 0 ? roots : nodes[nodes[n].parent].children;
    }
    int NextSibling(int n) const {
        const auto& s = Siblings(n);
        const auto at = std::find(s.begin(), s.end(), n);
        return at + 1 == s.end() ? -1 : *(at + 1);
    }
    int PrevSibling(int n) const {
        const auto& s = Siblings(n);
        const auto at = std::find(s.begin(), s.end(), n);
        return at == s.begin() ? -1 : *(at - 1);
    }
    // The current item after the key (the current item `n`), changing expansion as it goes.
    int Key(int n, uint8_t key) {
        // Taken before the key changes any expansion, so Up, Down and End work on the rows as they
        // are shown when the key arrives.
        const std::vector<int> v = Visible();
        // The current node must be visible, or this would be the size of the list. That holds
        // because a key collapses only the current node itself and the moves lead to visible
        // nodes.
        const auto at = std::find(v.begin(), v.end(), n) - v.begin();
        switch (key) {
            case kHome:
                return v.front();
            case kEnd:
                return v.back();
            case kUp:
                return at > 0 ? v[at - 1] : n;
            case kDown:
                return at + 1 < static_cast<long>(v.size()) ? v[at + 1] : n;
            case kLeft:
                // Left has three stages: close an open node and stay, else go to the parent, else
                // at the top level go to the previous root, or stay on the first one.
                if (nodes[n].expanded && !nodes[n].children.empty()) {
                    nodes[n].expanded = false;
                    return n;
                }
                if (nodes[n].parent >= 0) {
                    return nodes[n].parent;
                }
                return PrevSibling(n) >= 0 ? PrevSibling(n) : n;
            case kRight: {
                // Right opens a closed node and stays, and a second Right then enters the first
                // child. A node without children is not opened and goes on to the loop below.
                if (!nodes[n].expanded && !nodes[n].children.empty()) {
                    nodes[n].expanded = true;
                    return n;
                }
                if (!nodes[n].children.empty()) {
                    return nodes[n].children.front();
                }
                // A leaf moves to the next sibling of itself or of the nearest ancestor that has
                // one. With 0 over 1 over 2 and a second root 3, Right on 2 finds no sibling for 2
                // or 1 and goes from 0 to 3. On the last leaf no ancestor has one, and the key
                // does nothing.
                for (int p = n; p >= 0; p = nodes[p].parent) {
                    if (NextSibling(p) >= 0) {
                        return NextSibling(p);
                    }
                }
                return n;
            }
            default:
                return n;
        }
    }
};

TEST(FXTreeListInput, KeysOverRandomTreesFollowThePreOrderModel) {
    std::mt19937 random(1080);
    const uint8_t keys[] = {kUp, kDown, kLeft, kRight, kHome, kEnd};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        if (!screen.display.console.ready()) {
            GTEST_SKIP() << "no pseudo-terminal for the console";
        }
        TreeScene s(screen, TREELIST_SELECT_BROWSE);
        Model model;
        std::vector<FXTreeItem*> items;
        // Between 4 and 11 items.
        const int count = 4 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            // The parent is -1 or an earlier index: for i = 3 the draw is 0 to 3 and the parent -1
            // to 2. So the parent's item already exists when the child is added, and item 0 is
            // always top-level.
            const int parent = i == 0 ? -1 : static_cast<int>(random() % (i + 1)) - 1;
            model.nodes.push_back({parent, {}, false});
            (parent < 0 ? model.roots : model.nodes[parent].children).push_back(i);
            items.push_back(s.list->addItemLast(parent < 0 ? nullptr : items[parent],
                                                FXString(std::to_string(i).c_str(), "UTF-8")));
        }
        for (int i = 0; i < count; ++i) {
            // A node under a closed parent can be marked expanded as well; its children then
            // appear as soon as a key opens the parent. Model and list are marked together, or the
            // two would start apart.
            if (random() % 2 == 0 && !model.nodes[i].children.empty()) {
                model.nodes[i].expanded = true;
                s.list->expandTree(items[i]);
            }
        }
        // Item 0 is a root and therefore visible, which the model needs for its current node from
        // the first key on.
        s.list->setCurrentItem(items[0]);
        screen.Settle();
        int current = 0;
        for (int step = 0; step < 25; ++step) {
            const uint8_t key = keys[random() % 6];
            SCOPED_TRACE(std::to_string(step) + " key " + std::to_string(key));
            current = model.Key(current, key);
            screen.Tap(key);
            // Stops the test at the first difference, because after it the model and the list
            // would be walking from different items and later failures would say nothing.
            ASSERT_EQ(s.list->getCurrentItem(), items[current]);
            for (int i = 0; i < count; ++i) {
                // The whole tree is compared after each key, so a key that opened or closed some
                // other branch is caught too.
                ASSERT_EQ(items[i]->isExpanded(), model.nodes[i].expanded) << i;
            }
            // In browse mode the selection follows the current item, also when a key moves it.
            EXPECT_TRUE(items[current]->isSelected());
        }
    }
}

// The keypad forms through the handler: they move as the main keys do; +, - and * expand and
// collapse.
TEST(FXTreeListInput, KeypadKeys) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    TreeScene s(screen, TREELIST_SELECT_EXTENDED,
                {{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"B", ""}});
    // The events go straight to the list's handler, so this test needs no console and is not
    // skipped without one.
    const auto press = [&](uint32_t code) {
        FXEvent event;
        event.type = SEL_KEY_PRESS;
        event.code = code;
        s.list->handle(&screen.app, FXSEL(SEL_KEY_PRESS, 0), &event);
        screen.Settle();
    };
    s.list->setCurrentItem(s["A"]);
    press(0x7FAB);  // keypad +
    EXPECT_TRUE(s["A"]->isExpanded());
    press(0x7F99);  // keypad Down
    EXPECT_EQ(s.list->getCurrentItem(), s["A1"]);
    // The star is pressed on A1, which is closed until now; A1a becomes a row, and that is why Up
    // from B reaches A1a further down and not A1.
    press(0x7FAA);  // keypad *
    EXPECT_TRUE(s["A1"]->isExpanded());
    press(0x7F9C);  // keypad End
    EXPECT_EQ(s.list->getCurrentItem(), s["B"]);
    press(0x7F97);  // keypad Up
    EXPECT_EQ(s.list->getCurrentItem(), s["A1a"]);
    press(0x7F96);  // keypad Left: to the parent
    EXPECT_EQ(s.list->getCurrentItem(), s["A1"]);
    press(0x7FAD);  // keypad -
    EXPECT_FALSE(s["A1"]->isExpanded());
    // The item is closed again at this point, so Right opens it and does not yet move to the
    // child.
    press(0x7F98);  // keypad Right: expands again
    EXPECT_TRUE(s["A1"]->isExpanded());
    press(0x7F95);  // keypad Home
    EXPECT_EQ(s.list->getCurrentItem(), s["A"]);
    // Each plain move replaced the selection, so just the last item reached is left.
    EXPECT_EQ(s.Selected(), "A");
}

// Type-ahead on the clock seam: two letters within the typing speed search the two-letter
// prefix among the current item's siblings; after the pause a letter starts anew.
TEST(FXTreeListInput, TypeAheadWithinAndAfterTheTypingSpeed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    TreeScene s(screen, TREELIST_SELECT_EXTENDED,
                {{"alpha", ""},
                 {"beta", ""},
                 {"banana", ""},
                 {"gamma", ""},
                 {"bat", ""},
                 {"ball", "gamma"}});
    // The start matters: looking forwards from gamma, bat is the next sibling with a b, while beta
    // and banana would come only after wrapping. The child ball sits directly under gamma and must
    // be passed over.
    s.list->setCurrentItem(s["gamma"]);
    screen.Tap(kB);
    EXPECT_EQ(s.list->getCurrentItem(), s["bat"]) << "b from gamma, its siblings only";
    // Shorter than the typing speed, so the b already typed is still kept when the next letter
    // comes.
    screen.clock.Advance(300);
    screen.Settle();
    // The search for "ba" begins at the current item, and bat still matches, so it stays. Starting
    // one item later would have wrapped round to banana.
    screen.Tap(kA);
    EXPECT_EQ(s.list->getCurrentItem(), s["bat"]) << "ba within the typing speed";
    EXPECT_EQ(s.list->getLookup(), FXString(u"ba"));
    // A full typing speed without a key empties the text typed so far, which the next check reads
    // directly; otherwise the following a would search for "baa".
    screen.clock.Advance(screen.app.getTypingSpeed());
    screen.Settle();
    EXPECT_TRUE(s.list->getLookup().empty());
    screen.Tap(kA);
    EXPECT_EQ(s.list->getCurrentItem(), s["alpha"]) << "a after the pause, wrapping";
    EXPECT_EQ(s.Selected(), "alpha");
}

// ---- Stream form ----

// Fonts have no stream form of their own to load back: the list saved here carries none, and
// the loaded copy has its (application) font dropped before it is saved again.
class FontlessTree : public FXTreeList {
    FXDECLARE(FontlessTree)
public:
    using FXTreeList::FXTreeList;
    // Loading creates an empty object first and then fills it from the stream, which takes a
    // constructor without arguments.
    FontlessTree() = default;
    // Only forgets the pointer. After this the list has no font to measure its labels with, so it
    // should just be saved or deleted.
    void dropFont() { font = nullptr; }
};

FXIMPLEMENT(FontlessTree, FXTreeList, nullptr, 0)

TEST(FXTreeListStream, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* top = new FXComposite(&screen.app, nullptr);
    // The 5 is the number of visible items, which the loaded copy has to give back below.
    auto* list = new FontlessTree(top, 5, nullptr, 0, TREELIST_SELECT_MULTIPLE | TREELIST_LINES);
    FXTreeItem* a = list->addItemLast(nullptr, u"alpha");
    FXTreeItem* a1 = list->addItemLast(a, u"child");
    list->addItemLast(a1, u"grandchild");
    FXTreeItem* b = list->addItemLast(nullptr, u"beta");
    list->expandTree(a);
    list->selectItem(b);
    b->setCheck(2);
    list->disableItem(a1);
    // A disabled item can still be made current. Current item and anchor are set to different
    // items, so a stream that mixed up the two links would be noticed.
    list->setCurrentItem(a1);
    list->setAnchorItem(b);
    list->setTextColor(0xFF102030);
    list->setLineColor(0xFF405060);
    list->setIndent(12);
    list->setHelpText(u"Tree");
    // Lays the list out while it still has its font, before dropFont takes the font away.
    list->getContentHeight();
    list->dropFont();
    const std::string first = ToolkitTesting::Saved(list, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    // Asserted before the cast below, which would be wrong for an object of another class.
    ASSERT_TRUE(loaded->isMemberOf(&FontlessTree::metaClass));
    auto* copy = static_cast<FontlessTree*>(loaded);
    EXPECT_NE(copy->getFont(), nullptr) << "a loaded list without a font takes the application's";
    ASSERT_NE(copy->getFirstItem(), nullptr);
    EXPECT_EQ(copy->getFirstItem()->getText(), FXString(u"alpha"));
    // Reaches three levels down, so nested children are shown to come back in their places and not
    // only the top-level items.
    EXPECT_EQ(copy->getFirstItem()->getFirst()->getFirst()->getText(), FXString(u"grandchild"));
    EXPECT_EQ(copy->getLastItem()->getCheck(), 2);
    EXPECT_TRUE(copy->getLastItem()->isSelected());
    // The links must lead to the copy's own items, so they are compared with items reached through
    // the copy.
    EXPECT_EQ(copy->getCurrentItem(), copy->getFirstItem()->getFirst());
    EXPECT_EQ(copy->getAnchorItem(), copy->getLastItem());
    EXPECT_EQ(copy->getTextColor(), 0xFF102030u);
    EXPECT_EQ(copy->getLineColor(), 0xFF405060u);
    EXPECT_EQ(copy->getIndent(), 12);
    EXPECT_EQ(copy->getNumVisible(), 5);
    EXPECT_EQ(copy->getHelpText(), FXString(u"Tree"));
    // Loading gave the copy a font, which the first save did not have; without dropping it the two
    // byte strings could not be equal.
    copy->dropFont();
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
    // The list's parent was loaded along with it; deleting that parent deletes the copy too, so
    // the copy must not be deleted on its own.
    delete copy->getParent();
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
