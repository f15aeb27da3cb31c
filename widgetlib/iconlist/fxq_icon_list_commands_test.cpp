// The icon list's menu commands and their marks, header clicks, select and deselect all, the
// refresh, the column chooser (a scripted stand-in) and the looks of a new group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"
#include "widgetlib/iconlist/testing/scripted_chooser.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;
using IconListTesting::Utf8;

constexpr int32_t kName = FXQIconList::COLUMN_KEY_NAME;
constexpr int32_t kDetails = FXQIconList::COLUMN_KEY_DETAILS;

int32_t Command(FXQIconList* list, int32_t id, void* data = nullptr) {
    return list->handle(nullptr, FXSEL(SEL_COMMAND, static_cast<uint32_t>(id)), data);
}

// Every command of the menu and its sub-menus asks the list for its mark as the update pass
// does; one line per command: "#id" followed by " (o)" for a radio mark, " [x]" for a check.
void Marks(FXQIconList* list, const FXWindow* pane, std::vector<std::string>& lines) {
    for (FXWindow* child = pane->getFirst(); child != nullptr; child = child->getNext()) {
        if (auto* cascade = dynamic_cast<FXMenuCascade*>(child)) {
            Marks(list, cascade->getMenu(), lines);
        } else if (auto* command = dynamic_cast<FXMenuCommand*>(child)) {
            // The column chooser and the refresh have no update of their own.
            const uint32_t id = command->getSelector();
            const bool own = id != FXQIconList::ID_CHOOSE_COLUMNS && id != FXQIconList::ID_REFRESH;
            EXPECT_EQ(list->handle(command, FXSEL(SEL_UPDATE, id), nullptr), own ? 1 : 0) << id;
            lines.push_back("#" + std::to_string(command->getSelector()) +
                            (command->isRadioChecked() ? " (o)" : "") +
                            (command->isChecked() ? " [x]" : ""));
        }
    }
}

// A DETAILS list of a folder with n items, NAME and DETAILS sortable.
struct Listed {
    explicit Listed(int n, uint32_t options = ICONLIST_DEFAULT_COLUMNS) : f(32, 320, 240, options) {
        folder = f.browser->add(0, true);
        for (int i = 0; i < n; ++i) {
            ids.push_back(f.browser->add(folder, false));
        }
    }
    void Show() {
        f.Show(folder, FXQIconList::VIEW_DETAILS);
        FXQHeader* header = f.list->getHeader();
        header->getItemColumn(header->findColumn(kDetails))->flags |= COLUMN_SORTABLE;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto it = f.list->begin(); !it.atEnd(); ++it) {
            names.push_back(Utf8(static_cast<FXQIconItem*>(*it)->getText(kName)));
        }
        return names;
    }
    std::vector<std::string> Columns(bool shownOnly) const {
        std::vector<std::string> names;
        FXQHeader* header = f.list->getHeader();
        for (int32_t i = 0; i < header->getNumItems(); ++i) {
            const FXQIconList::Column* column = header->getItemColumn(i);
            if (!shownOnly || (column->flags & COLUMN_HIDDEN) == 0) {
                names.push_back(Utf8(column->name));
            }
        }
        return names;
    }

    ListFixture f;
    int folder = 0;
    std::vector<int> ids;
};

// (allowed styles, the style chosen by its command) → the marks of the background menu: the
// style's radio mark, the sort column's radio mark and the group column's check mark.
TEST(FXQIconListCommands, MenuMarksForOneTwoAndSixStyles) {
    const struct {
        std::vector<int32_t> styles;
        int32_t chosen;
        std::vector<std::string> marks;
    } kCases[] = {
        // Without DETAILS among the styles there is no column chooser.
        {{1}, 1, {"#1078 [x]", "#77 (o)", "#2083"}},
        {{2}, 2, {"#1078 [x]", "#77 (o)", "#2080", "#2083"}},
        {{1, 2}, 2, {"#71", "#72 (o)", "#1078 [x]", "#77 (o)", "#2080", "#2083"}},
        {{2, 1}, 1, {"#72", "#71 (o)", "#1078 [x]", "#77 (o)", "#2080", "#2083"}},
        {{1, 2, 3, 4, 5, 6},
         5,
         {"#71", "#72", "#73", "#74", "#75 (o)", "#76", "#1078 [x]", "#77 (o)", "#2080", "#2083"}},
        {{1, 2, 3, 4, 5, 6},
         6,
         {"#71", "#72", "#73", "#74", "#75", "#76 (o)", "#1078 [x]", "#77 (o)", "#2080", "#2083"}},
    };
    for (const auto& c : kCases) {
        Listed s(2);
        s.f.list->setGroupingEnabled(true);
        s.f.Show(s.folder, c.styles[0]);
        s.f.list->clearViewStyles();
        for (const int32_t style : c.styles) {
            s.f.list->addViewStyle(style);
        }
        FXQHeader* header = s.f.list->getHeader();
        header->getItemColumn(header->findColumn(kName))->flags |= COLUMN_GROUPABLE;
        EXPECT_EQ(Command(s.f.list, FXQIconList::ID_VIEW_FIRST - 1 + c.chosen), 1);
        EXPECT_EQ(s.f.list->getViewStyle(), c.chosen);
        Command(s.f.list, FXQIconList::ID_GROUP_FIRST + kName);
        ASSERT_EQ(s.f.list->getGroupColumn(), kName);
        FXMenuPane menu(s.f.shell);
        ASSERT_TRUE(s.f.list->fillContextMenu(&menu, nullptr, 1));
        std::vector<std::string> marks;
        Marks(s.f.list, &menu, marks);
        EXPECT_EQ(marks, c.marks) << c.styles.size() << " styles, chosen " << c.chosen;

        // The marks follow: sorted by DETAILS, no longer grouped.
        s.f.list->setSortColumn(kDetails, 1);
        Command(s.f.list, FXQIconList::ID_GROUP_FIRST + kName);
        auto sortByName = std::make_unique<FXMenuCommand>(&menu, FXString(u"n"), nullptr, nullptr,
                                                          FXQIconList::ID_SORT_FIRST + kName);
        auto groupByName = std::make_unique<FXMenuCommand>(&menu, FXString(u"g"), nullptr, nullptr,
                                                           FXQIconList::ID_GROUP_FIRST + kName);
        groupByName->check();
        sortByName->checkRadio();
        for (FXMenuCommand* command : {sortByName.get(), groupByName.get()}) {
            s.f.list->handle(command, FXSEL(SEL_UPDATE, command->getSelector()), nullptr);
        }
        EXPECT_FALSE(sortByName->isRadioChecked());
        EXPECT_FALSE(groupByName->isChecked());
    }
}

// Select all and deselect all are always available, whatever the list's state.
TEST(FXQIconListCommands, SelectAndDeselectAllAnswerTheirUpdates) {
    Listed s(0);
    s.Show();
    for (const uint32_t id : {FXQIconList::ID_SELECT_ALL, FXQIconList::ID_DESELECT_ALL}) {
        EXPECT_EQ(s.f.list->handle(nullptr, FXSEL(SEL_UPDATE, id), nullptr), 1);
    }
}

// A left press and release on a header button reach the list as its command 70 with the
// column's index: the sort column turns its direction, another column keeps its last one, a
// column that is not sortable changes nothing.
TEST(FXQIconListCommands, HeaderClicksSortAndTurnTheDirection) {
    Listed s(3);
    s.f.browser->titles[s.ids[0]] = FXString(u"banana");
    s.f.browser->titles[s.ids[1]] = FXString(u"Apple");
    s.f.browser->titles[s.ids[2]] = FXString(u"cherry");
    s.Show();
    FXQHeader* header = s.f.list->getHeader();
    ASSERT_TRUE(header->shown());
    const auto click = [&](int32_t key) {
        const int32_t index = header->findColumn(key);
        FXEvent event;
        event.win_x =
            static_cast<int16_t>(header->getItemOffset(index) + header->getItemSize(index) / 2);
        event.win_y = static_cast<int16_t>(header->getHeight() / 2);
        event.code = 1;
        event.type = SEL_LEFT_BUTTON_PRESS;
        header->handle(&s.f.screen.app, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
        event.type = SEL_LEFT_BUTTON_RELEASE;
        header->handle(&s.f.screen.app, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    };
    s.f.list->setSortColumn(kDetails, 1);
    click(kName);
    EXPECT_EQ(s.f.list->getSortColumn(), kName);
    EXPECT_EQ(s.f.list->getSortOrder(), 1);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Apple", "banana", "cherry"}));
    click(kName);
    EXPECT_EQ(s.f.list->getSortOrder(), -1);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"cherry", "banana", "Apple"}));
    // The sort menu's command comes to the same place: ascending again.
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_SORT_FIRST + kName), 1);
    EXPECT_EQ(s.f.list->getSortOrder(), 1);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Apple", "banana", "cherry"}));
    // DETAILS was last sorted descending: it starts so.
    header->getItemColumn(header->findColumn(kDetails))->sortDirection = -1;
    click(kDetails);
    EXPECT_EQ(s.f.list->getSortColumn(), kDetails);
    EXPECT_EQ(s.f.list->getSortOrder(), -1);
    // DETAILS sorts from its header, but its key has no sort command id: the sort menu leaves
    // it out rather than give it another command's id.
    {
        FXMenuPane pane(s.f.shell);
        s.f.list->fillSortMenu(&pane);
        std::vector<uint32_t> ids;
        for (FXWindow* w = pane.getFirst(); w != nullptr; w = w->getNext()) {
            ids.push_back(static_cast<FXMenuCommand*>(w)->getSelector());
        }
        EXPECT_EQ(ids, std::vector<uint32_t>{FXQIconList::ID_SORT_FIRST + kName});
    }
    // Not sortable: nothing changes.
    header->getItemColumn(header->findColumn(kName))->flags &= ~COLUMN_SORTABLE;
    click(kName);
    EXPECT_EQ(s.f.list->getSortColumn(), kDetails);
    EXPECT_EQ(s.f.list->getSortOrder(), -1);
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_SORT_FIRST + kName), 1);
    EXPECT_EQ(s.f.list->getSortColumn(), kDetails);
    // An index the header does not have.
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_HEADER, reinterpret_cast<void*>(intptr_t{7})), 0);
}

// Select all takes every enabled item into the browser's selection; deselect all empties it.
TEST(FXQIconListCommands, SelectAllTakesTheEnabledItemsAndDeselectAllDropsEveryOne) {
    Listed s(4);
    s.Show();
    FXQBrowser::ItemSet& selected = s.f.browser->getSet(FXQBrowser::SET_SELECTED);
    s.f.browser->setItemEnabled(s.f.Item(s.ids[2]).get(), false, false);
    // An item that is not listed stays selected through select all, and goes with nothing.
    const int other = s.f.browser->add(0, false);
    selected.add(s.f.Item(other).get(), false);
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_SELECT_ALL), 1);
    EXPECT_EQ(selected.size(), 4u);
    for (const size_t i : {0u, 1u, 3u}) {
        EXPECT_TRUE(selected.contains(s.f.Item(s.ids[i]).get())) << i;
    }
    EXPECT_FALSE(selected.contains(s.f.Item(s.ids[2]).get()));
    // Selected while disabled: deselect all drops it as well.
    selected.add(s.f.Item(s.ids[2]).get(), false);
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_DESELECT_ALL), 1);
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected.contains(s.f.Item(other).get()));
    // The list heard of it (its selected items repaint): nothing is shown selected.
    s.f.Settle();
    for (auto it = s.f.list->begin(); !it.atEnd(); ++it) {
        EXPECT_FALSE(s.f.list->isSelected(*it));
    }
}

// Refresh asks the browser to rebuild its views: the folder is enumerated again and an item
// added since appears.
TEST(FXQIconListCommands, RefreshRebuildsFromTheBrowser) {
    Listed s(2);
    s.Show();
    const int before = s.f.browser->enumerations;
    s.f.browser->add(s.folder, false);
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_REFRESH), 1);
    s.f.Settle();
    EXPECT_GT(s.f.browser->enumerations, before);
    EXPECT_EQ(s.Names().size(), 3u);
}

// The chooser is made for the list's shell and header, run centred on the screen and deleted;
// what it changed in the header (a hidden column, a new order) is what the list shows and saves.
TEST(FXQIconListCommands, ColumnChooserHidesAndReordersInPlace) {
    Listed s(2, ICONLIST_DEFAULT_COLUMNS);
    s.f.list->addColumn(FXQIconList::COLUMN_KEY_CHECK);
    s.f.list->setSettingsKey(u"chooser");
    s.Show();
    // Without a chooser nothing is shown.
    EXPECT_EQ(Command(s.f.list, FXQIconList::ID_CHOOSE_COLUMNS), 0);

    IconListTesting::ChooserScript script;
    script.hide = {"NAME"};
    script.show = {"CHECK"};
    script.order = {"DETAILS", "CHECK"};
    {
        IconListTesting::ScopedScriptedChooser chooser(script);
        EXPECT_EQ(s.Columns(true), (std::vector<std::string>{"NAME", "DETAILS"}));
        EXPECT_GT(s.f.list->getColumnWidth(kName), 0);
        EXPECT_EQ(Command(s.f.list, FXQIconList::ID_CHOOSE_COLUMNS), 1);
    }
    ASSERT_EQ(script.made.size(), 1u);
    EXPECT_EQ(script.made[0].owner, s.f.shell);
    EXPECT_EQ(script.made[0].header, s.f.list->getHeader());
    EXPECT_EQ(script.made[0].placements, std::vector<uint32_t>{4});
    EXPECT_EQ(script.deleted, 1);
    EXPECT_EQ(s.Columns(false), (std::vector<std::string>{"DETAILS", "CHECK", "NAME"}));
    EXPECT_EQ(s.Columns(true), (std::vector<std::string>{"DETAILS", "CHECK"}));
    s.f.Settle();
    EXPECT_EQ(s.f.list->getColumnWidth(kName), 0);
    EXPECT_EQ(s.f.list->getColumnOffset(kDetails), 0);
    EXPECT_GT(s.f.list->getColumnOffset(FXQIconList::COLUMN_KEY_CHECK), 0);
    // Every item has a cell for the column shown.
    for (auto it = s.f.list->begin(); !it.atEnd(); ++it) {
        EXPECT_NE(static_cast<FXQIconItem*>(*it)->getCell(FXQIconList::COLUMN_KEY_CHECK), nullptr);
    }
    s.f.list->saveSettings();
    FXRegistry* reg = s.f.screen.app.reg();
    EXPECT_EQ(Utf8(reg->readStringEntry(u"chooser", u"ColOrd", u"")), "DETAILS,CHECK,NAME,");
    EXPECT_EQ(Utf8(reg->readStringEntry(u"chooser", u"ColVis", u"")), "DETAILS,CHECK,");
    reg->deleteSection(u"chooser");
}

// A new group of the browser view stands for its items' folder: (group check boxes, folder
// checked) → its box; the caption is the folder's title and the icon its small icon; an
// expandable group starts expanded.
TEST(FXQIconListCommands, AddedGroupTakesTheFoldersTitleIconAndCheck) {
    const struct {
        uint32_t options;
        bool folderChecked;
        int32_t check;      // -1: no box
        int32_t expansion;  // 2: no expander
    } kCases[] = {
        {0, true, -1, 2},
        {ICONLIST_GROUP_CHECKS, true, 1, 2},
        {ICONLIST_GROUP_CHECKS, false, 0, 2},
        {ICONLIST_GROUP_CHECKS | ICONLIST_EXPANDABLE_GROUPS, true, 1, 0},
        {ICONLIST_EXPANDABLE_GROUPS, false, -1, 0},
    };
    for (const auto& c : kCases) {
        Listed s(0, ICONLIST_DEFAULT_COLUMNS | c.options);
        s.f.browser->add(s.folder, false, 3);
        s.f.browser->titles[s.folder] = FXString(u"Disk 1");
        FXIcon icon(&s.f.screen.app, nullptr, 0, 0, 1, 1);
        s.f.browser->nodeIcons[s.folder] = &icon;
        if (c.folderChecked) {
            s.f.browser->setItemChecked(s.f.Item(s.folder).get(), true, false);
        }
        s.f.list->grouped = true;
        s.f.list->folderGroups = true;
        s.Show();
        // A rebuild recomputes the boxes from the items afterwards: the group is looked at
        // as the browser view made it.
        const int added = s.f.browser->add(s.folder, false, 5);
        ASSERT_NE(s.f.list->addItem(s.f.Item(added).release()), nullptr);
        ASSERT_EQ(s.f.list->numGroups(), 2u);
        FXQIconGroup* group = s.f.Group(1);
        ASSERT_EQ(group->getGroupId(), 5);
        EXPECT_EQ(ViewsTesting::IdOf(group->getKey()), s.folder);
        EXPECT_EQ(Utf8(group->getCaption()), "Disk 1");
        EXPECT_EQ(group->getIcon(), &icon);
        EXPECT_EQ((group->getState() & ICONGROUP_CHECKBOX) != 0, c.check >= 0) << c.options;
        if (c.check >= 0) {
            EXPECT_EQ(group->getCheck(), c.check) << c.options;
        }
        EXPECT_EQ(group->getExpansion(), c.expansion) << c.options;
        s.f.list->clearItems();
    }
}

// A group made for a key stands for the item's parent; the single group only when grouping by
// parent. While grouped by a column, a keyed group is captioned by its key.
TEST(FXQIconListCommands, CreatedGroupsCloneTheParentAndShowTheirKey) {
    const struct {
        bool byParent;
        bool grouped;
        int32_t key;
        int parent;  // the node the group stands for, -1 none
        std::string caption;
    } kCases[] = {
        {false, false, FXQIconList::NO_GROUP_KEY, -1, ""},
        {true, false, FXQIconList::NO_GROUP_KEY, 1, ""},
        {false, false, 4, 1, ""},
        {false, true, 4, 1, "4"},
        {true, true, 12, 1, "12"},
        {false, true, FXQIconList::NO_GROUP_KEY, -1, ""},
    };
    for (const auto& c : kCases) {
        Listed s(1);
        s.f.list->setGroupingEnabled(true);
        s.Show();
        ASSERT_EQ(s.folder, 1);
        s.f.list->setGroupByParent(c.byParent);
        if (c.grouped) {
            s.f.list->setGroupKey(kName);
        }
        FXQBrowserViewGroup* made =
            s.f.list->FXQIconList::createGroup(c.key, s.f.Item(s.ids[0]).get());
        auto* group = static_cast<FXQIconGroup*>(made);
        EXPECT_EQ(ViewsTesting::IdOf(group->getKey()), c.parent) << c.key;
        EXPECT_EQ(Utf8(group->getCaption()), c.caption) << c.key;
        // No item, no parent.
        FXQBrowserViewGroup* bare = s.f.list->FXQIconList::createGroup(c.key, nullptr);
        EXPECT_EQ(bare->getKey(), nullptr);
        delete made;
        delete bare;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
