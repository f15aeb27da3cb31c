// The column header: items made from column descriptors, hidden columns, the lookups, the
// natural width, and the column menu driven by a right click of the scripted mouse: which
// columns it lists, their states in the update pass, and the messages a toggle sends.
#include "widgetlib/iconlist/fxq_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testing/waiters.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;

FXString Wide(const std::string& text) {
    std::u16string units(text.begin(), text.end());
    return FXString(units.c_str());
}

FXQIconListColumn Column(int32_t key, const std::string& title, uint32_t flags,
                         int32_t width = 40) {
    FXQIconListColumn column;
    column.key = key;
    column.title = Wide(title);
    column.name = Wide("N" + title);
    column.flags = flags;
    column.defaultWidth = width;
    column.userData = 0x1000 + static_cast<uintptr_t>(key);
    return column;
}

struct HeaderScene {
    explicit HeaderScene(AppOnScreen& screen, const std::vector<FXQIconListColumn>& columns)
        : screen(screen) {
        GrSetCursor(nullptr);
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        header = new FXQHeader(shell, target, 70, 0x28400, 0, 0, 0, 0, 2, 2, 2, 2);
        for (const FXQIconListColumn& column : columns) {
            header->appendColumn(column, false);
        }
        shell->create();
        shell->show();
        header->position(20, 20, 280, 20);
        screen.Settle();
        screen.log.clear();
    }
    ~HeaderScene() { delete shell; }

    // A right click in the header's middle through the scripted mouse.
    void RightClick() {
        screen.PointerTo(60, 30);
        ASSERT_TRUE(screen.mouse().SendPs2(Platform::kMouseRight, 0, 0));
        screen.RunQueued();
        ASSERT_TRUE(screen.mouse().SendPs2(0, 0, 0));
        screen.RunQueued();
        screen.Settle();
    }
    std::vector<FXMenuCommand*> Entries() const {
        std::vector<FXMenuCommand*> out;
        FXMenuPane* pane = header->getColumnMenu();
        for (FXWindow* w = pane != nullptr ? pane->getFirst() : nullptr; w != nullptr;
             w = w->getNext()) {
            out.push_back(dynamic_cast<FXMenuCommand*>(w));
        }
        return out;
    }
    // What the target heard of one type: the data as indexes.
    std::vector<int> Heard(uint32_t type) const {
        std::vector<int> out;
        for (const Received& r : screen.log) {
            if (r.window == target && r.type == type && r.id == 70) {
                out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(r.argument)));
            }
        }
        return out;
    }

    AppOnScreen& screen;
    ToolkitTesting::RecordingWindow* target;
    FXShell* shell;
    FXQHeader* header;
};

FramebufferMode Screen() {
    return FramebufferMode::Standard(32, 320, 200);
}

TEST(FXQHeader, ItemsAreMadeFromCopiesOfTheirDescriptors) {
    AppOnScreen screen(Screen());
    FXQIconListColumn name = Column(0, "Name", 0x10920, 120);
    HeaderScene scene(screen, {name, Column(7, "Size", COLUMN_RIGHT), Column(7, "Twin", 0)});
    FXQHeader* header = scene.header;
    name.title = Wide("changed");
    ASSERT_EQ(header->getNumItems(), 3);
    auto* item = dynamic_cast<FXQHeaderItem*>(header->retrieveItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, Wide("Name"));
    EXPECT_EQ(item->size, 120);
    EXPECT_EQ(item->data, reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(header->getItemColumn(0)->title, Wide("Name"));
    EXPECT_NE(header->getItemColumn(0), &name);
    // Lookups: the lower index of a shared key, -1 for none.
    EXPECT_EQ(header->findColumn(7), 1);
    EXPECT_EQ(header->findColumn(99), -1);
    EXPECT_EQ(header->findColumnByName(Wide("NTwin")), 2);
    EXPECT_EQ(header->findColumnByName(Wide("none")), -1);
    // The toolkit's createItem makes header items too.
    header->appendItem(Wide("plain"), nullptr, 30);
    EXPECT_NE(dynamic_cast<FXQHeaderItem*>(header->retrieveItem(3)), nullptr);
    EXPECT_TRUE(header->isItemShown(3));
    // Natural widths: text, paddings 2 + 2, no border in this style; 0 out of range.
    const int32_t text = header->getFont()->getTextWidth(Wide("Size"));
    EXPECT_EQ(header->getNaturalWidth(1), text + 4 + 2 * header->getBorderWidth());
    EXPECT_EQ(header->getNaturalWidth(-1), 0);
    EXPECT_EQ(header->getNaturalWidth(4), 0);
}

TEST(FXQHeader, HidingAndShowingNotifyOnceAndCountAsWidthZero) {
    AppOnScreen screen(Screen());
    HeaderScene scene(screen, {Column(0, "Name", 0), Column(1, "Size", 0, 60)});
    FXQHeader* header = scene.header;
    EXPECT_EQ(header->getShownSize(1), 60);
    header->hideColumn(1, true);
    header->hideColumn(1, true);  // already hidden: nothing
    EXPECT_EQ(header->getShownSize(1), 0);
    EXPECT_FALSE(header->isItemShown(1));
    EXPECT_EQ(header->getItemSize(1), 60);
    header->hideColumn(0, false);  // the last shown column may go from code, silently
    EXPECT_EQ(scene.Heard(SEL_DELETED), std::vector<int>{1});
    header->showColumn(1, true);
    header->showColumn(1, true);
    EXPECT_EQ(scene.Heard(SEL_INSERTED), std::vector<int>{1});
    EXPECT_EQ(header->getShownSize(1), 60);
}

TEST(FXQHeader, ARightClickListsTheColumnsWithTheirStates) {
    AppOnScreen screen(Screen());
    HeaderScene scene(
        screen, {Column(0, "Name", COLUMN_FIXED_VISIBILITY), Column(1, "Hidden", COLUMN_HIDDEN),
                 Column(2, "Unlisted", COLUMN_NOT_LISTED), Column(3, "Size", 0),
                 Column(4, "Locked", COLUMN_FIXED_VISIBILITY | COLUMN_HIDDEN)});
    scene.RightClick();
    FXMenuPane* pane = scene.header->getColumnMenu();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->shown());
    const std::vector<FXMenuCommand*> entries = scene.Entries();
    ASSERT_EQ(entries.size(), 4U);
    const std::vector<std::pair<std::string, int>> listed = {
        {"Name", 0}, {"Hidden", 1}, {"Size", 3}, {"Locked", 4}};
    screen.app.core()->forceRefresh();
    screen.Settle();
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_NE(entries[i], nullptr);
        EXPECT_EQ(entries[i]->getText(), Wide(listed[i].first));
        EXPECT_EQ(entries[i]->getSelector(), static_cast<uint32_t>(63 + listed[i].second));
        EXPECT_EQ(entries[i]->getTarget(), scene.header);
    }
    // 0x800 columns are disabled and checked whether shown or hidden; the others checked
    // when shown.
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isEnabled());
    EXPECT_FALSE(entries[1]->isChecked());
    EXPECT_TRUE(entries[2]->isEnabled());
    EXPECT_TRUE(entries[2]->isChecked());
    EXPECT_FALSE(entries[3]->isEnabled());
    EXPECT_TRUE(entries[3]->isChecked());

    // A second click makes a new pane in place of the first.
    scene.RightClick();
    EXPECT_EQ(scene.Entries().size(), 4U);
}

TEST(FXQHeader, ToggleSendsDeletedOrInsertedWithTheIndex) {
    AppOnScreen screen(Screen());
    HeaderScene scene(screen, {Column(0, "Name", 0), Column(1, "Size", 0), Column(2, "Type", 0)});
    FXQHeader* header = scene.header;
    header->layout();
    EXPECT_EQ(header->flags() & FLAG_DIRTY, 0U);
    header->handle(nullptr, FXSEL(SEL_COMMAND, 63 + 2), nullptr);
    EXPECT_EQ(scene.Heard(SEL_DELETED), std::vector<int>{2});
    EXPECT_EQ(header->getShownSize(2), 0);
    // The header asks for a new layout (the list measures its columns again from there).
    EXPECT_NE(header->flags() & FLAG_DIRTY, 0U);
    header->handle(nullptr, FXSEL(SEL_COMMAND, 63 + 2), nullptr);
    EXPECT_EQ(scene.Heard(SEL_INSERTED), std::vector<int>{2});
    // A command of an index beyond the items changes nothing.
    EXPECT_EQ(header->handle(nullptr, FXSEL(SEL_COMMAND, 63 + 40), nullptr), 0);
    // The changed command goes on to the target as SEL_CHANGED with data -1.
    header->handle(nullptr, FXSEL(SEL_COMMAND, 1064), nullptr);
    EXPECT_EQ(scene.Heard(SEL_CHANGED), std::vector<int>{-1});
}

TEST(FXQHeader, NoMenuWhenNoColumnIsListed) {
    AppOnScreen screen(Screen());
    HeaderScene scene(screen,
                      {Column(0, "Name", COLUMN_NOT_LISTED), Column(1, "Size", COLUMN_NOT_LISTED)});
    scene.RightClick();
    EXPECT_EQ(scene.header->getColumnMenu(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The packet just sent reaches the program through the mouse's reader, which on a loaded machine
// may come after the event queue was first looked at: the list handles it only once it came.
void Deliver(IconListTesting::ListFixture& f) {
    ASSERT_TRUE(Common::Testing::Eventually([] { return GrHasMouseEvent(); })) << "no input came";
    f.Settle();
}

// The pointer moved by the scripted mouse of the application's screen until it is at (x, y).
void PointerTo(IconListTesting::ListFixture& f, int32_t x, int32_t y) {
    const auto step = [](int32_t rest) {
        return std::abs(rest) > 10 ? std::clamp(rest / 2, -127, 127) : std::clamp(rest, -5, 5);
    };
    for (int i = 0; i < 100; ++i) {
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        if (px == x && py == y) {
            return;
        }
        ASSERT_TRUE(f.screen.display.mouse->SendPs2(0, step(x - px), step(y - py)));
        Deliver(f);
    }
    FAIL() << "the pointer did not reach " << x << ", " << y;
}

// Presses and releases a button where the pointer is.
void Click(IconListTesting::ListFixture& f, uint32_t button) {
    ASSERT_TRUE(f.screen.display.mouse->SendPs2(button, 0, 0));
    Deliver(f);
    ASSERT_TRUE(f.screen.display.mouse->SendPs2(0, 0, 0));
    Deliver(f);
}

// The list's own header: a column hidden from its menu by the scripted mouse leaves the row,
// and the list fits its columns again (the others take the width it left).
TEST(FXQHeader, AColumnHiddenFromTheMenuIsFittedAwayByTheList) {
    IconListTesting::ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQHeader* header = f.list->getHeader();
    ASSERT_TRUE(header->shown());
    // The list's own columns may not be hidden from the menu (0x800): one of a derived list's.
    header->appendColumn(Column(5, "Size", COLUMN_STRETCH, 80), false);
    f.list->recalc();
    f.Settle();
    const int32_t details = header->findColumn(5);
    ASSERT_GE(details, 0);
    const int32_t contentBefore = f.list->getContentWidth();
    ASSERT_GT(f.list->getColumnWidth(5), 0);

    int32_t x = 0;
    int32_t y = 0;
    f.screen.root->translateCoordinatesFrom(x, y, header, 10, header->getHeight() / 2);
    PointerTo(f, x, y);
    Click(f, Platform::kMouseRight);
    FXMenuPane* pane = header->getColumnMenu();
    ASSERT_NE(pane, nullptr);
    FXWindow* entry = nullptr;
    for (FXWindow* w = pane->getFirst(); w != nullptr; w = w->getNext()) {
        if (w->getSelector() == static_cast<uint32_t>(63 + details)) {
            entry = w;
        }
    }
    ASSERT_NE(entry, nullptr);
    f.screen.root->translateCoordinatesFrom(x, y, entry, entry->getWidth() / 2,
                                            entry->getHeight() / 2);
    PointerTo(f, x, y);
    Click(f, Platform::kMouseLeft);

    EXPECT_FALSE(header->isItemShown(details));
    EXPECT_EQ(f.list->getColumnWidth(5), 0);
    // Measured again: the row is as wide as the shown columns.
    EXPECT_LT(f.list->getContentWidth(), contentBefore);
    EXPECT_EQ(f.list->getContentWidth(),
              f.list->getColumnWidth(FXQIconList::COLUMN_KEY_NAME) +
                  f.list->getColumnWidth(FXQIconList::COLUMN_KEY_DETAILS));
}

}  // namespace CORVALEN_UNIT
}  // namespace
