// The icon list's background menu for one, two and six allowed styles, flat and with the styles
// in a sub-menu, and the browser's menu for an item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

std::string Utf8(const FXString& text) {
    std::string utf8;
    text.unicodeString().toUTF8String(utf8);
    return utf8;
}

// One line per entry (the caption's text, without the accelerator mark and help): "text #id" for a
// command, "---" for a separator, "text >" for a cascade followed by its pane's entries indented.
void Dump(const FXWindow* pane, const std::string& indent, std::vector<std::string>& lines) {
    for (const FXWindow* child = pane->getFirst(); child != nullptr; child = child->getNext()) {
        if (const auto* cascade = dynamic_cast<const FXMenuCascade*>(child)) {
            lines.push_back(indent + Utf8(cascade->getText()) + " >");
            Dump(cascade->getMenu(), indent + "  ", lines);
        } else if (const auto* command = dynamic_cast<const FXMenuCommand*>(child)) {
            lines.push_back(indent + Utf8(command->getText()) + " #" +
                            std::to_string(command->getSelector()));
        } else if (dynamic_cast<const FXMenuSeparator*>(child) != nullptr) {
            lines.push_back(indent + "---");
        }
    }
}

TEST(FXQIconListMenu, BackgroundMenuForOneTwoAndSixStyles) {
    const std::string kName = "Name";
    const struct {
        std::vector<int32_t> styles;
        uint32_t flags;
        bool grouping;
        std::vector<std::string> lines;
    } kCases[] = {
        {{1}, 0, false, {"Arrange Icons by >", "  NAME #77", "Refresh #2083"}},
        {{2},
         1,
         false,
         {"Arrange Icons by >", "  NAME #77", "Choose Columns... #2080", "Refresh #2083"}},
        {{1, 2},
         0,
         false,
         {"List #71", "Details #72", "---", "Arrange Icons by >", "  NAME #77",
          "Choose Columns... #2080", "Refresh #2083"}},
        {{2, 1},
         1,
         true,
         {"View >", "  Details #72", "  List #71", "---", "Group by >", "  NAME #1078",
          "Arrange Icons by >", "  NAME #77", "Choose Columns... #2080", "Refresh #2083"}},
        {{1, 2, 3, 4, 5, 6},
         1,
         false,
         {"View >", "  List #71", "  Details #72", "  Icons #73", "  Tiles #74", "  Tiles #75",
          "  Tiles #76", "---", "Arrange Icons by >", "  NAME #77", "Choose Columns... #2080",
          "Refresh #2083"}},
    };
    for (const auto& c : kCases) {
        ListFixture f(32, 200, 150, ICONLIST_DEFAULT_COLUMNS);
        const int folder = f.browser->add(0, true);
        f.browser->add(folder, false);
        f.list->setGroupingEnabled(c.grouping);
        f.Show(folder, c.styles[0]);
        f.list->clearViewStyles();
        for (const int32_t s : c.styles) {
            f.list->addViewStyle(s);
        }
        FXQHeader* header = f.list->getHeader();
        // Plain titles, so that the table reads the same in every catalog.
        header->getItemColumn(0)->title = FXString(u"NAME");
        header->getItemColumn(0)->flags |= COLUMN_GROUPABLE;
        const auto panes = [&] {
            int count = 0;
            for (FXWindow* w = f.shell->getRoot()->getFirst(); w != nullptr; w = w->getNext()) {
                count += dynamic_cast<FXMenuPane*>(w) != nullptr ? 1 : 0;
            }
            return count;
        };
        const int before = panes();
        {
            FXMenuPane menu(f.shell);
            EXPECT_TRUE(f.list->fillContextMenu(&menu, nullptr, c.flags));
            std::vector<std::string> lines;
            Dump(&menu, "", lines);
            EXPECT_EQ(lines, c.lines) << c.styles.size() << " styles, flags " << c.flags;
        }
        // The menu took its sub-menus along.
        EXPECT_EQ(panes(), before);
    }
}

// A style's own caption replaces the default text; without a sortable column there is no sort
// cascade, and with only fixed or hidden-and-marked columns no column chooser.
TEST(FXQIconListMenu, CaptionsAndEntriesThatAreLeftOut) {
    ListFixture f(32, 200, 150, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    FXQIconList::Style tiles = f.list->getStyle(FXQIconList::VIEW_TILES);
    tiles.caption = FXString(u"Cards");
    f.list->setStyle(FXQIconList::VIEW_TILES, tiles);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    f.list->addViewStyle(FXQIconList::VIEW_TILES);
    FXQHeader* header = f.list->getHeader();
    header->getItemColumn(0)->flags = COLUMN_NOT_LISTED;
    header->getItemColumn(1)->flags = COLUMN_HIDDEN | COLUMN_FIXED_VISIBILITY;
    FXMenuPane menu(f.shell);
    EXPECT_TRUE(f.list->fillContextMenu(&menu, nullptr, 0));
    std::vector<std::string> lines;
    Dump(&menu, "", lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Details #72", "Cards #75", "---", "Refresh #2083"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The menu commands: sorting by a column turns its direction; grouping by the current group
// column again ends the grouping; a column that does not allow grouping is refused.
TEST(FXQIconListMenu, SortAndGroupCommands) {
    ListFixture f(32, 200, 150, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.list->setGroupingEnabled(true);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQHeader* header = f.list->getHeader();
    const auto command = [&](int32_t id) {
        return f.list->handle(nullptr, FXSEL(SEL_COMMAND, static_cast<uint32_t>(id)), nullptr);
    };
    EXPECT_EQ(command(FXQIconList::ID_SORT_FIRST + FXQIconList::COLUMN_KEY_NAME), 1);
    EXPECT_EQ(f.list->getSortOrder(), -1);
    EXPECT_EQ(command(FXQIconList::ID_SORT_FIRST + FXQIconList::COLUMN_KEY_NAME), 1);
    EXPECT_EQ(f.list->getSortOrder(), 1);
    // NAME is not groupable until marked.
    command(FXQIconList::ID_GROUP_FIRST + FXQIconList::COLUMN_KEY_NAME);
    EXPECT_FALSE(f.list->isGrouped());
    header->getItemColumn(0)->flags |= COLUMN_GROUPABLE;
    command(FXQIconList::ID_GROUP_FIRST + FXQIconList::COLUMN_KEY_NAME);
    EXPECT_TRUE(f.list->isGrouped());
    EXPECT_EQ(f.list->getGroupColumn(), FXQIconList::COLUMN_KEY_NAME);
    command(FXQIconList::ID_GROUP_FIRST + FXQIconList::COLUMN_KEY_NAME);
    EXPECT_FALSE(f.list->isGrouped());
    EXPECT_EQ(header->getItemColumn(0)->flags & COLUMN_HIDDEN, 0u);  // shown again
    // A key without a column.
    command(FXQIconList::ID_GROUP_FIRST + 5);
    EXPECT_FALSE(f.list->isGrouped());
}

// The sort pop-up: shown below the sender with the sortable columns; none shown without one.
TEST(FXQIconListMenu, SortPopupUnderTheSender) {
    ListFixture f(32, 200, 150, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQHeader* header = f.list->getHeader();
    EXPECT_EQ(f.list->handle(header, FXSEL(SEL_COMMAND, FXQIconList::ID_SORT_POPUP), nullptr), 1);
    std::vector<std::string> lines;
    FXWindow* shown = nullptr;
    for (FXWindow* w = f.shell->getRoot()->getFirst(); w != nullptr; w = w->getNext()) {
        if (dynamic_cast<FXMenuPane*>(w) != nullptr && w->shown()) {
            shown = w;
        }
    }
    ASSERT_NE(shown, nullptr);
    Dump(shown, "", lines);
    EXPECT_EQ(lines.size(), 1u);
    int32_t x = 0;
    int32_t y = 0;
    f.shell->getRoot()->translateCoordinatesFrom(x, y, header, 0, header->getHeight());
    EXPECT_EQ(shown->getX(), x);
    EXPECT_EQ(shown->getY(), y);
    static_cast<FXMenuPane*>(shown)->popdown();
    header->getItemColumn(0)->flags &= ~COLUMN_SORTABLE;
    EXPECT_EQ(f.list->handle(header, FXSEL(SEL_COMMAND, FXQIconList::ID_SORT_POPUP), nullptr), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
