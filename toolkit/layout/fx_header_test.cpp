// Headers: the item operations and their index checks (swapItems included) as tables, the
// place of items, default sizes, and divider drags and button presses through the scripted
// mouse, with and without tracking.
#include "toolkit/layout/fx_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "platform/hook_slot.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/window/fx_shell.h"

namespace {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;

[[noreturn]] void Throw(const char* message) {
    throw std::runtime_error(message);
}

FXString Wide(const char* text) {
    std::u16string units(text, text + std::char_traits<char>::length(text));
    return FXString(units.c_str());
}

struct HeaderScene {
    HeaderScene(AppOnScreen& screen, uint32_t options) : screen(screen) {
        GrSetCursor(nullptr);
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        header = new FXHeader(shell, target, 4, options);
        header->appendItem(Wide("one"), nullptr, 50);
        header->appendItem(Wide("two"), nullptr, 60);
        header->appendItem(Wide("three"), nullptr, 40);
        shell->create();
        shell->show();
        header->position(20, 20, 200, 20);
        screen.Settle();
        screen.log.clear();
    }
    ~HeaderScene() { delete shell; }
    // What the target heard of one type: the item indexes.
    std::vector<int> Heard(uint32_t type) const {
        std::vector<int> out;
        for (const Received& r : screen.log) {
            if (r.window == target && r.type == type) {
                out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(r.argument)));
            }
        }
        return out;
    }
    AppOnScreen& screen;
    ToolkitTesting::RecordingWindow* target;
    FXShell* shell;
    FXHeader* header;
};

// Changes the held buttons where the pointer is.
void Buttons(AppOnScreen& screen, uint32_t buttons) {
    ASSERT_TRUE(screen.mouse().SendPs2(buttons, 0, 0));
    screen.RunQueued();
}

FramebufferMode Screen() {
    return FramebufferMode::Standard(32, 320, 200);
}

// Dragging the divider after item 0 (at x 70 on the screen) right by 30 pixels in steps.
TEST(FXHeader, DividerDragWithAndWithoutTracking) {
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        AppOnScreen screen(Screen());
        HeaderScene s(screen, tracking ? HEADER_TRACKING : 0);
        screen.PointerTo(70, 30);
        Buttons(screen, Platform::kMouseLeft);
        int steps = 0;
        for (int x = 72; x <= 100; x += 4) {
            screen.PointerTo(x, 30, Platform::kMouseLeft);
            ++steps;
            EXPECT_EQ(s.header->getItemSize(0), tracking ? 50 + x - 70 : 50) << x;
        }
        EXPECT_EQ(s.Heard(SEL_CHANGED).size(), tracking ? static_cast<size_t>(steps) : 0u);
        Buttons(screen, 0);
        EXPECT_EQ(s.header->getItemSize(0), 80);
        EXPECT_EQ(s.header->getItemOffset(1), 80);
        EXPECT_EQ(s.Heard(SEL_CHANGED),
                  std::vector<int>(tracking ? static_cast<size_t>(steps) : 1u, 0));
        // Dragged to the left of the item's start: size 0, never negative.
        screen.log.clear();
        Buttons(screen, Platform::kMouseLeft);
        screen.PointerTo(5, 30, Platform::kMouseLeft);
        Buttons(screen, 0);
        EXPECT_EQ(s.header->getItemSize(0), 0);
        EXPECT_TRUE(s.Heard(SEL_COMMAND).empty());
    }
}

// A press on a button item and a release outside sends nothing; moving back before the
// release sends the command.
TEST(FXHeader, ButtonItemsSendCommands) {
    AppOnScreen screen(Screen());
    HeaderScene s(screen, HEADER_BUTTON);
    screen.PointerTo(100, 30);
    Buttons(screen, Platform::kMouseLeft);
    EXPECT_TRUE(s.header->pressed);
    EXPECT_EQ(s.header->active, 1);
    screen.PointerTo(100, 60, Platform::kMouseLeft);
    EXPECT_FALSE(s.header->pressed);
    Buttons(screen, 0);
    EXPECT_TRUE(s.Heard(SEL_COMMAND).empty());
    screen.PointerTo(100, 30);
    Buttons(screen, Platform::kMouseLeft);
    screen.PointerTo(100, 60, Platform::kMouseLeft);
    screen.PointerTo(100, 30, Platform::kMouseLeft);
    EXPECT_TRUE(s.header->pressed);
    Buttons(screen, 0);
    EXPECT_EQ(s.Heard(SEL_COMMAND), std::vector<int>{1});
    EXPECT_TRUE(s.Heard(SEL_CHANGED).empty());
}

TEST(FXHeader, ItemOperationsAndIndexChecks) {
    AppOnScreen screen(Screen());
    HeaderScene s(screen, 0);
    FXHeader* h = s.header;
    Platform::ScopedHook<FXFatalHandler> catcher(fxfatalhandlerslot(), &Throw);
    const struct {
        std::function<void()> call;
        const char* message;
    } misuse[] = {
        {[&] { h->swapItems(0, 3); }, "FXHeader::swapItems: index out of range.\n"},
        {[&] { h->swapItems(-1, 0); }, "FXHeader::swapItems: index out of range.\n"},
        {[&] { h->retrieveItem(3); }, "FXHeader::retrieveItem: index out of range.\n"},
        {[&] { h->insertItem(4, Wide("x")); }, "FXHeader::insertItem: index out of range.\n"},
        {[&] { h->insertItem(0, nullptr); }, "FXHeader::insertItem: item is NULL.\n"},
        {[&] { h->replaceItem(0, nullptr); }, "FXHeader::replaceItem: item is NULL.\n"},
        {[&] { h->removeItem(-1); }, "FXHeader::removeItem: index out of range.\n"},
        {[&] { h->setItemSize(5, 1); }, "FXHeader::setItemSize: index out of range.\n"},
        {[&] { h->getItemOffset(3); }, "FXHeader::getItemOffset: index out of range.\n"},
        {[&] { h->setArrowDir(3, 0); }, "FXHeader::setArrowDir: index out of range.\n"},
        {[&] { h->getItemData(-2); }, "FXHeader::getItemData: index out of range.\n"},
    };
    for (const auto& c : misuse) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    ASSERT_EQ(h->getNumItems(), 3);
    // swapItems exchanges and reports both indexes.
    h->swapItems(0, 2, true);
    EXPECT_EQ(h->getItemSize(0), 40);
    EXPECT_EQ(h->getItemSize(2), 50);
    EXPECT_EQ(s.Heard(SEL_CHANGED), (std::vector<int>{0, 2}));
    // replaceItem keeps the column's size.
    h->replaceItem(1, new FXHeaderItem(Wide("new"), nullptr, 999), true);
    EXPECT_EQ(h->getItemSize(1), 60);
    EXPECT_EQ(s.Heard(SEL_REPLACED), std::vector<int>{1});
    h->setItemSize(1, -5);
    EXPECT_EQ(h->getItemSize(1), 0);
    h->setItemSize(1, 60);
    // Places: 40, 60, 50 from the left padding; the offset leaves the padding out.
    const struct {
        int position;
        int index;
    } at[] = {{-1, -1}, {0, 0}, {39, 0}, {40, 1}, {99, 1}, {100, 2}, {149, 2}, {150, -1}};
    for (const auto& c : at) {
        EXPECT_EQ(h->getItemAt(c.position), c.index) << c.position;
    }
    EXPECT_EQ(h->getItemOffset(0), 0);
    EXPECT_EQ(h->getItemOffset(2), 100);
    EXPECT_EQ(h->getDefaultWidth(), 150);
    h->insertItem(0, Wide("first"), nullptr, -7, nullptr, true);
    EXPECT_EQ(h->getItemSize(0), 0);
    EXPECT_EQ(s.Heard(SEL_INSERTED), std::vector<int>{0});
    h->removeItem(0, true);
    h->clearItems(true);
    EXPECT_EQ(s.Heard(SEL_DELETED), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(h->getNumItems(), 0);
    EXPECT_EQ(h->getDefaultWidth(), 0);
    EXPECT_EQ(h->getDefaultHeight(), 0);
}

}  // namespace
