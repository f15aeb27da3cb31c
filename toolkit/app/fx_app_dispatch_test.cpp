// The dispatcher over a scripted kernel mouse and the recorded console, on a manual clock: the
// event record of presses, releases and motion, click counting, the drag threshold, the grab,
// pointer crossings, the modal state's bell, key targets, window rectangles in the parent's
// coordinates, drag types and data exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/testing/fatal_catcher.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::kMouseLeft;
using Platform::kMouseRight;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

using namespace ToolkitTesting::ConsoleKeys;

TEST(FXAppDispatch, ClickCountingOnTheClock) {
    const struct {
        const char* name;
        uint32_t gap;
        std::vector<int32_t> moves;  // packets between the presses (steps above 5 count twice)
        uint32_t second;
        int32_t count;
    } cases[] = {
        {"200 ms apart", 200, {}, kMouseLeft, 2},
        {"399 ms apart", 399, {}, kMouseLeft, 2},
        {"400 ms apart", 400, {}, kMouseLeft, 1},
        {"700 ms apart", 700, {}, kMouseLeft, 1},
        {"moved 6 pixels", 100, {3, 3}, kMouseLeft, 1},
        {"moved 5 pixels", 100, {5}, kMouseLeft, 2},
        {"moved 6 pixels up", 100, {-3, -3}, kMouseLeft, 1},
        {"another button", 100, {}, kMouseRight, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        RecordingWindow* window = screen.Child(10, 20, 300, 170);
        screen.Settle();
        screen.SendPacket(kMouseLeft);
        screen.SendPacket(0);
        screen.clock.Advance(c.gap);
        for (const int32_t move : c.moves) {
            screen.SendPacket(0, 0, move);
        }
        const uint64_t pressedAt = screen.clock.NowMilliseconds();
        screen.SendPacket(c.second);
        const uint32_t type =
            c.second == kMouseLeft ? SEL_LEFT_BUTTON_PRESS : SEL_RIGHT_BUTTON_PRESS;
        const std::vector<Received> presses = screen.Of(type);
        ASSERT_FALSE(presses.empty());
        const FXEvent& press = presses.back().event;
        EXPECT_EQ(presses.back().window, window);
        EXPECT_EQ(press.click_count, c.count);
        EXPECT_EQ(press.time, static_cast<uint32_t>(pressedAt));
        EXPECT_EQ(press.code, c.second == kMouseLeft ? 1u : 3u);
        EXPECT_NE(press.state & (c.second == kMouseLeft ? LEFTBUTTONMASK : RIGHTBUTTONMASK), 0u);
        EXPECT_EQ(press.win_x, press.root_x - 10);
        EXPECT_EQ(press.win_y, press.root_y - 20);
        // Releases carry no time.
        const std::vector<Received> releases = screen.Of(SEL_LEFT_BUTTON_RELEASE);
        ASSERT_FALSE(releases.empty());
        EXPECT_EQ(releases.front().event.time, 0u);
        EXPECT_EQ(releases.front().event.state & LEFTBUTTONMASK, 0u);
    }
}

// The moved flag: set once the pointer went the drag threshold from the press.
TEST(FXAppDispatch, DragThreshold) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    (void)screen.Child(0, 0, 320, 200);
    screen.Settle();
    screen.SendPacket(kMouseLeft);
    screen.SendPacket(kMouseLeft, 5, 0);
    EXPECT_FALSE(screen.Of(SEL_MOTION).back().event.moved);
    screen.SendPacket(kMouseLeft, 1, 0);
    EXPECT_TRUE(screen.Of(SEL_MOTION).back().event.moved);
    EXPECT_EQ(screen.Of(SEL_MOTION).back().event.time, 0u);
    const std::vector<Received> motions = screen.Of(SEL_MOTION);
    ASSERT_GE(motions.size(), 2u);
    EXPECT_EQ(motions.back().event.last_x, motions[motions.size() - 2].event.win_x);
}

TEST(FXAppDispatch, TheGrabWindowGetsThePress) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* left = screen.Child(0, 0, 100, 200);
    RecordingWindow* right = screen.Child(100, 0, 220, 200);
    screen.Settle();
    screen.app.core()->setGrabWindow(left);
    screen.SendPacket(kMouseLeft);
    const std::vector<Received> presses = screen.Of(SEL_LEFT_BUTTON_PRESS);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].window, left);
    EXPECT_EQ(presses[0].event.win_x, presses[0].event.root_x);
    (void)right;
}

// Leaves from the old window up to the common ancestor, then enters down to the new one.
TEST(FXAppDispatch, PointerCrossings) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* a = screen.Child(0, 0, 150, 200);
    RecordingWindow* b = screen.Child(150, 0, 170, 200);
    RecordingWindow* c = screen.Child(0, 0, 170, 200, b);
    screen.Settle();
    screen.SendPacket(0, 1, 0);  // into c, inside b
    auto crossings = [&] {
        std::vector<std::pair<FXObject*, uint32_t>> got;
        for (const Received& r : screen.log) {
            if (r.type == SEL_ENTER || r.type == SEL_LEAVE) {
                got.emplace_back(r.window, r.type);
            }
        }
        screen.log.clear();
        return got;
    };
    using Crossings = std::vector<std::pair<FXObject*, uint32_t>>;
    EXPECT_EQ(crossings(), (Crossings{{b, SEL_ENTER}, {c, SEL_ENTER}}));
    screen.SendPacket(0, -6, 0);  // 12 to the left: into a
    EXPECT_EQ(crossings(), (Crossings{{c, SEL_LEAVE}, {b, SEL_LEAVE}, {a, SEL_ENTER}}));
}

// A window that passes the modal state: a popup.
class PopupWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    bool doesSaveUnder() const override { return true; }
};

TEST(FXAppDispatch, OutsideTheModalWindowThePressRingsTheBell) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* dialog = screen.Child(0, 0, 100, 200);
    RecordingWindow* other = screen.Child(100, 0, 220, 200);
    screen.Settle();
    screen.app.core()->pushModal(dialog);
    screen.log.clear();
    testing::internal::CaptureStdout();
    screen.SendPacket(kMouseLeft);
    screen.SendPacket(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
    EXPECT_TRUE(screen.Of(SEL_LEFT_BUTTON_PRESS).empty());
    EXPECT_TRUE(screen.Of(SEL_LEFT_BUTTON_RELEASE).empty());
    // A popup over the same place takes the press.
    auto* popup = new PopupWindow(&screen.app, screen.root, screen.log,
                                  FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_DIRTY);
    screen.windows.emplace_back(popup);
    popup->position(120, 0, 200, 200);
    popup->layout();
    popup->create();
    screen.Settle();
    screen.SendPacket(kMouseLeft);
    ASSERT_EQ(screen.Of(SEL_LEFT_BUTTON_PRESS).size(), 1u);
    EXPECT_EQ(screen.Of(SEL_LEFT_BUTTON_PRESS)[0].window, popup);
    EXPECT_EQ(screen.app.core()->popModal(other, false, false), 0);
    EXPECT_EQ(screen.app.core()->popModal(dialog, false, false), 0);
    EXPECT_EQ(screen.app.core()->getModality(), 0);
}

TEST(FXAppDispatch, KeyTargets) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* window = screen.Child(0, 0, 320, 200);
    screen.Settle();
    // Neither popup, focus nor active window: nothing is sent.
    ASSERT_TRUE(screen.display.console.Type({kA, kA | 0x80}));
    screen.RunQueued();
    EXPECT_TRUE(screen.Of(SEL_KEY_PRESS).empty());
    // The active window is asked to take the focus and gets the key.
    screen.app.core()->setActiveWindow(window);
    ASSERT_TRUE(screen.display.console.Type({kA}));
    screen.RunQueued();
    ASSERT_EQ(screen.Of(SEL_FOCUS_SELF).size(), 1u);
    ASSERT_EQ(screen.Of(SEL_KEY_PRESS).size(), 1u);
    EXPECT_EQ(screen.Of(SEL_KEY_PRESS)[0].window, window);
    EXPECT_EQ(screen.Of(SEL_KEY_PRESS)[0].event.type, uint32_t{SEL_KEY_PRESS});
    EXPECT_EQ(screen.Of(SEL_KEY_PRESS)[0].event.time,
              static_cast<uint32_t>(screen.clock.NowMilliseconds()));
    ASSERT_TRUE(screen.display.console.Type({kA | 0x80}));
    screen.RunQueued();
}

// Console key bytes become the event record's fields: type, key symbol, text, the keyboard's
// state, the time from the clock, and bit 0x800 for a Shift, Control or Alt key that follows a
// key press.
TEST(FXAppDispatch, KeyEventFields) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* window = screen.Child(0, 0, 320, 200);
    screen.Settle();
    screen.app.core()->setFocusWindow(window);
    screen.log.clear();
    const struct {
        uint8_t byte;
        uint32_t type;
        uint32_t code;
        const char16_t* text;  // null: not looked at (releases)
        uint32_t state;
    } cases[] = {
        {kA, SEL_KEY_PRESS, 0x61, u"a", 0},
        {kShiftL, SEL_KEY_PRESS, 0xFFE1, u"", 0x800},
        {kA, SEL_KEY_PRESS, 0x61, u"A", 0x1},
        {kA | 0x80, SEL_KEY_RELEASE, 0x61, nullptr, 0x1},
        {kShiftL | 0x80, SEL_KEY_RELEASE, 0xFFE1, nullptr, 0x1},
        {kShiftL, SEL_KEY_PRESS, 0xFFE1, u"", 0},
        // The release of a modifier right after a press counts as well.
        {kShiftL | 0x80, SEL_KEY_RELEASE, 0xFFE1, nullptr, 0x801},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        screen.log.clear();
        screen.clock.Advance(25);
        ASSERT_TRUE(screen.display.console.Type({c.byte}));
        screen.RunQueued();
        std::vector<Received> keys = screen.Of(c.type);
        ASSERT_EQ(keys.size(), 1u);
        const FXEvent& event = keys[0].event;
        EXPECT_EQ(keys[0].window, window);
        EXPECT_EQ(event.type, c.type);
        EXPECT_EQ(event.code, c.code);
        EXPECT_EQ(event.state, c.state);
        EXPECT_EQ(event.time, static_cast<uint32_t>(screen.clock.NowMilliseconds()));
        EXPECT_EQ(event.root_x, 0);
        EXPECT_EQ(event.win_x, 0);
        if (c.text != nullptr) {
            EXPECT_TRUE(event.text == FXString(c.text));
        }
    }
}

// The graphics layer's rectangles are the screen's; the messages carry the parent's.
TEST(FXAppDispatch, WindowRectanglesAreParentRelative) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* outer = screen.Child(150, 30, 170, 150);
    screen.log.clear();
    RecordingWindow* inner = screen.Child(5, 7, 40, 30, outer);
    const std::vector<Received> configured = screen.Of(SEL_CONFIGURE);
    ASSERT_FALSE(configured.empty());
    EXPECT_EQ(configured.back().window, inner);
    EXPECT_EQ(configured.back().event.rect_x, 5);
    EXPECT_EQ(configured.back().event.rect_y, 7);
    EXPECT_EQ(configured.back().event.rect_w, 40);
    EXPECT_EQ(configured.back().event.rect_h, 30);
    ASSERT_FALSE(screen.Of(SEL_CREATE).empty());
    EXPECT_EQ(screen.Of(SEL_CREATE).back().event.rect_x, 5);
}

TEST(FXAppDispatch, DragTypes) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    {
        FXApp closed;
        EXPECT_EQ(ToolkitTesting::FatalMessage(
                      [&] { (void)closed.core()->registerDragType(FXString(u"x")); }),
                  "FXApp::registerDragType: Should open display first.\n");
        EXPECT_EQ(ToolkitTesting::FatalMessage([&] { (void)closed.core()->getDragTypeName(1); }),
                  "FXApp::getDragTypeName: Should open display first.\n");
    }
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    FXAppCore& core = *screen.app.core();
    EXPECT_EQ(core.getDragTypeName(1), FXString(u"*** STRING ***"));
    EXPECT_EQ(core.getDragTypeName(0), FXString());
    const uint32_t plain = core.registerDragType(FXString(u"text/plain"));
    EXPECT_EQ(plain, 2u);
    EXPECT_EQ(core.registerDragType(FXString(u"text/plain")), plain);
    for (uint32_t i = 1; i < 126; ++i) {
        EXPECT_EQ(
            core.registerDragType(FXString(u"type") + FXString(std::to_string(i).c_str(), "")),
            2 + i);
    }
    // 126 new names fit after the two stock entries; the next answers 0.
    EXPECT_EQ(core.registerDragType(FXString(u"one too many")), 0u);
    EXPECT_EQ(core.getDragTypeName(127), FXString(u"type125"));
    EXPECT_EQ(core.getDragTypeName(128), FXString());
}

// Data exchange by origin: the owner's handler hands its data over through setData.
TEST(FXAppDispatch, DataExchange) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    RecordingWindow* owner = screen.Child(0, 0, 100, 100);
    RecordingWindow* requester = screen.Child(100, 0, 100, 100);
    FXAppCore& core = *screen.app.core();
    const struct {
        uint32_t origin;
        uint32_t request;
    } origins[] = {
        {0, SEL_SELECTION_REQUEST}, {1, SEL_CLIPBOARD_REQUEST}, {2, SEL_DRAG_AND_DROP_REQUEST}};
    for (const auto& o : origins) {
        SCOPED_TRACE(o.origin);
        screen.log.clear();
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        uint32_t size = 9;
        uint32_t* types = nullptr;
        uint32_t count = 9;
        // Nobody owns it: no data, nothing sent.
        EXPECT_FALSE(core.getData(o.origin, requester, 1, data, size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_FALSE(core.getTypes(o.origin, requester, types, count));
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(screen.log.empty());
        const uint32_t offered[] = {1, 5};
        core.setOwner(o.origin, owner, offered, 2);
        owner->hook = [&](uint32_t type) {
            if (type == o.request) {
                auto* bytes = new uint8_t[5];
                std::memcpy(bytes, "hello", 5);
                core.setData(o.origin, owner, core.event().target, bytes, 5);
            }
        };
        ASSERT_TRUE(core.getData(o.origin, requester, 5, data, size));
        ASSERT_EQ(size, 5u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "hello");
        delete[] data;
        ASSERT_EQ(screen.Of(o.request).size(), 1u);
        EXPECT_EQ(screen.Of(o.request)[0].event.target, 5u);
        ASSERT_TRUE(core.getTypes(o.origin, requester, types, count));
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(types[1], 5u);
        delete[] types;
        owner->hook = nullptr;
        // A window that goes away gives up what it owns.
        core.forgetWindow(owner);
        EXPECT_EQ(core.getOwner(o.origin), nullptr);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
