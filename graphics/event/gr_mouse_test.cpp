// The mouse: packets of both protocols, acceleration and event bits as tables; the queue's
// coalescing and its full ring; and the reader over the scripted devices: the pointer's limits,
// coalesced motion, the gpm path, the end of the device, and no mouse at all.
#include "graphics/event/gr_mouse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/display/testing/scene.h"
#include "graphics/event/gr_event.h"
#include "graphics/event/gr_mouse_packet.h"
#include "graphics/event/gr_mouse_queue.h"
#include "platform/testing/manual_clock.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Eventually;
using gr_testing::MouseSource;
using gr_testing::OpenDisplay;
using Platform::FramebufferMode;
using Platform::kMouseLeft;
using Platform::kMouseMiddle;
using Platform::kMouseRight;

TEST(GrMousePacket, BothProtocols) {
    const struct {
        GrMouseProtocol protocol;
        std::vector<uint8_t> bytes;
        uint32_t buttons;
        int32_t dx;
        int32_t dy;
    } cases[] = {
        // PS/2: left in bit 0, right in bit 1 (set: pressed); the middle always reads up.
        {GrMouseProtocol::kPs2, {0x08, 5, 0}, 7, 5, 0},
        {GrMouseProtocol::kPs2, {0x09, 0, 0}, 3, 0, 0},
        {GrMouseProtocol::kPs2, {0x0A, 0xFA, 0x03}, 6, -6, -3},
        {GrMouseProtocol::kPs2, {0x0F, 0x80, 0x80}, 2, -128, 128},
        // Mouse Systems: the buttons of byte 0 (set: released), two halves of movement with y up.
        {GrMouseProtocol::kMouseSystems, {0x87, 3, 0xFE, 4, 0xFF}, 7, 7, 3},
        {GrMouseProtocol::kMouseSystems, {0x83, 0, 0, 0, 0}, 3, 0, 0},
        {GrMouseProtocol::kMouseSystems, {0x85, 0x81, 0x7F, 0x81, 0x7F}, 5, -254, -254},
    };
    for (const auto& c : cases) {
        const GrMouseMove move = GrDecodeMousePacket(c.protocol, c.bytes.data());
        EXPECT_EQ(move.buttons, c.buttons) << int(c.bytes[0]);
        EXPECT_EQ(move.dx, c.dx) << int(c.bytes[0]);
        EXPECT_EQ(move.dy, c.dy) << int(c.bytes[0]);
    }
    EXPECT_EQ(GrMousePacketLength(GrMouseProtocol::kPs2), 3);
    EXPECT_EQ(GrMousePacketLength(GrMouseProtocol::kMouseSystems), 5);
}

TEST(GrMousePacket, AccelerationAndEventBits) {
    const std::pair<int32_t, int32_t> moves[] = {{0, 0},   {5, 5},    {6, 12},
                                                 {-5, -5}, {-6, -12}, {100, 200}};
    for (const auto& [in, out] : moves) {
        EXPECT_EQ(GrAccelerate(in), out) << in;
    }
    const struct {
        uint32_t previous;
        uint32_t buttons;
        int32_t dx;
        int32_t dy;
        uint32_t bits;
    } changes[] = {
        {7, 7, 0, 0, 0},
        {7, 7, 1, 0, kGrMotion},
        {7, 7, 0, -1, kGrMotion},
        {7, 3, 0, 0, kGrLeftPress},
        {3, 7, 2, 2, kGrLeftRelease | kGrMotion},
        {7, 6, 0, 0, kGrRightPress},
        {6, 7, 0, 0, kGrRightRelease},
        {7, 5, 0, 0, kGrMiddlePress},
        {5, 7, 0, 0, kGrMiddleRelease},
        {7, 0, 0, 0, kGrLeftPress | kGrMiddlePress | kGrRightPress},
    };
    for (const auto& c : changes) {
        EXPECT_EQ(GrMouseEventBits(c.previous, c.buttons, c.dx, c.dy), c.bits)
            << c.previous << " " << c.buttons;
    }
}

std::vector<GrEvent> Drain(GrMouseQueue& queue, int32_t x, int32_t y) {
    std::vector<GrEvent> events;
    GrEvent e;
    while (queue.take(x, y, e.type, e.x, e.y)) {
        events.push_back(e);
    }
    return events;
}

// Ten motion packets and then a press, read only afterwards: one motion to the press's place,
// then the press; the places between are never reported.
TEST(GrMouseQueue, MotionIsCoalesced) {
    GrMouseQueue queue;
    queue.reset();
    int32_t x = 50;
    int32_t y = 50;
    for (int i = 0; i < 10; ++i) {
        x += 3;
        y += 1;
        EXPECT_TRUE(queue.record(kGrMotion, 7, x, y));
    }
    EXPECT_TRUE(queue.record(kGrLeftPress, 3, x, y));
    const std::vector<GrEvent> events = Drain(queue, x, y);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kGrMotion);
    EXPECT_EQ(events[0].x, 80);
    EXPECT_EQ(events[0].y, 60);
    EXPECT_EQ(events[1].type, kGrLeftPress);
    EXPECT_EQ(events[1].x, 80);
    EXPECT_EQ(queue.buttons(), 3u);
}

TEST(GrMouseQueue, ButtonsOfOneChangeComeOutLowestFirstAfterTheirMotion) {
    GrMouseQueue queue;
    queue.reset();
    EXPECT_TRUE(queue.record(kGrRightPress | kGrLeftRelease | kGrMotion, 6, 4, 5));
    EXPECT_TRUE(queue.record(kGrRightRelease, 7, 9, 5));
    const std::vector<GrEvent> events = Drain(queue, 12, 5);
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {kGrMotion, 4}, {kGrLeftRelease, 4},  {kGrRightPress, 4},
        {kGrMotion, 9}, {kGrRightRelease, 9}, {kGrMotion, 12}};
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].type, expected[i].first) << i;
        EXPECT_EQ(events[i].x, expected[i].second) << i;
    }
}

TEST(GrMouseQueue, FullRingDropsThe128thChange) {
    GrMouseQueue queue;
    queue.reset();
    for (int i = 0; i < 127; ++i) {
        ASSERT_TRUE(queue.record(i % 2 == 0 ? kGrLeftPress : kGrLeftRelease, 7, i, 0)) << i;
    }
    EXPECT_EQ(queue.queued(), 127);
    EXPECT_FALSE(queue.record(kGrRightPress, 6, 200, 0));
    // The button state follows the dropped change all the same.
    EXPECT_EQ(queue.buttons(), 6u);
    EXPECT_EQ(queue.queued(), 127);
}

std::vector<GrEvent> TakeAll() {
    std::vector<GrEvent> events;
    GrEvent e;
    while (GrTakeMouseEvent(e.type, e.x, e.y, e.time)) {
        events.push_back(e);
    }
    return events;
}

bool PointerAt(int32_t x, int32_t y) {
    return Eventually([&] {
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        return px == x && py == y;
    });
}

// The reader over the kernel's device: acceleration, the pointer's limits (the last column and
// row), coalescing, and the button state.
TEST(GrMouseReader, KernelMouse) {
    OpenDisplay display(FramebufferMode::Standard(16, 100, 80), MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    ASSERT_TRUE(GrMouseReading());
    // The first event tells where the pointer is.
    std::vector<GrEvent> events = TakeAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kGrMotion);
    EXPECT_EQ(events[0].x, 50);
    EXPECT_EQ(events[0].y, 40);

    ASSERT_TRUE(display.mouse->SendPs2(0, 5, 0));
    ASSERT_TRUE(PointerAt(55, 40));
    ASSERT_TRUE(display.mouse->SendPs2(0, 6, -6));
    ASSERT_TRUE(PointerAt(67, 28));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(display.mouse->SendPs2(0, 127, 127));
    }
    ASSERT_TRUE(PointerAt(99, 79));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(display.mouse->SendPs2(0, -128, -128));
    }
    ASSERT_TRUE(PointerAt(0, 0));
    ASSERT_TRUE(display.mouse->SendPs2(kMouseLeft, 3, 2));
    ASSERT_TRUE(display.mouse->SendPs2(kMouseLeft | kMouseRight, 0, 0));
    ASSERT_TRUE(display.mouse->SendPs2(0, 1, 1));
    ASSERT_TRUE(PointerAt(4, 3));
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    GrGetMouseState(x, y, buttons);
    EXPECT_EQ(buttons, 7u);
    events = TakeAll();
    // Each change at the place it happened: the releases came with the last move.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {kGrMotion, 3}, {kGrLeftPress, 3},   {kGrRightPress, 3},
        {kGrMotion, 4}, {kGrLeftRelease, 4}, {kGrRightRelease, 4}};
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].type, expected[i].first) << i;
        EXPECT_EQ(events[i].x, expected[i].second) << i;
    }
    EXPECT_FALSE(GrHasMouseEvent());
}

TEST(GrMouseReader, TenMotionsAndAPressGiveOneMotionAndThePress) {
    OpenDisplay display(FramebufferMode::Standard(16, 100, 80), MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    (void)TakeAll();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(display.mouse->SendPs2(0, 2, 1));
    }
    ASSERT_TRUE(display.mouse->SendPs2(kMouseLeft, 0, 0));
    ASSERT_TRUE(Eventually([] { return GrHasMouseEvent(); }));
    ASSERT_TRUE(PointerAt(70, 50));
    // The press is queued by now: it came after the last motion.
    ASSERT_TRUE(Eventually([] {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t buttons = 0;
        GrGetMouseState(x, y, buttons);
        return buttons == 3;
    }));
    const std::vector<GrEvent> events = TakeAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kGrMotion);
    EXPECT_EQ(events[0].x, 70);
    EXPECT_EQ(events[0].y, 50);
    EXPECT_EQ(events[1].type, kGrLeftPress);
}

TEST(GrMouseReader, GpmDaemonIsPreferred) {
    // Both devices exist; the daemon answers, so its packets are read.
    Platform::ScriptedMouse kernel(Platform::ScriptedMouse::Source::kKernel);
    OpenDisplay display(FramebufferMode::Standard(16, 100, 80), MouseSource::kGpm);
    ASSERT_TRUE(display.opened);
    EXPECT_EQ(display.mouse->Connections(), 1);
    (void)TakeAll();
    ASSERT_TRUE(display.mouse->SendMouseSystems(kMouseMiddle, 7, 3));
    ASSERT_TRUE(PointerAt(64, 43));
    const std::vector<GrEvent> events = TakeAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, kGrMiddlePress);
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    GrGetMouseState(x, y, buttons);
    EXPECT_EQ(buttons, 5u);
}

// At the device's end the reader stops instead of reading on for ever.
TEST(GrMouseReader, EndsAtTheEndOfTheDevice) {
    OpenDisplay display(FramebufferMode::Standard(16, 100, 80), MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    ASSERT_TRUE(GrMouseReading());
    display.mouse->Hangup();
    EXPECT_TRUE(Eventually([] { return !GrMouseReading(); }));
}

TEST(GrMouseReader, WithoutDeviceThereIsNoMouseAndNoCursor) {
    OpenDisplay display(FramebufferMode::Standard(16, 100, 80));
    ASSERT_TRUE(display.opened);
    EXPECT_FALSE(GrMouseReading());
    EXPECT_FALSE(GrHasMouseEvent());
    const std::unique_ptr<GrCursor> cursor = gr_testing::SceneCursor();
    ASSERT_NE(cursor, nullptr);
    GrSetCursor(cursor.get());
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_EQ(GrCursors().hideCount, 1);
    for (uint8_t channel : display.framebuffer.Rgb()) {
        ASSERT_EQ(channel, 0);
    }
    GrSetCursor(nullptr);
}

// Centering works before the display opens and after it closes (the mouse's mutex lives as long
// as the program), and it forgets the cursor.
TEST(GrMouseReader, CenteringAroundTheDisplay) {
    GrCenterMouse();
    {
        OpenDisplay display(FramebufferMode::Standard(16, 100, 80), MouseSource::kKernel);
        ASSERT_TRUE(display.opened);
        const std::unique_ptr<GrCursor> cursor = gr_testing::SceneCursor();
        GrSetCursor(cursor.get());
        ASSERT_TRUE(display.mouse->SendPs2(0, 4, 4));
        ASSERT_TRUE(PointerAt(54, 44));
        GrSetCursor(nullptr);
        GrCenterMouse();
        EXPECT_TRUE(PointerAt(50, 40));
        EXPECT_EQ(GrCursors().current, nullptr);
    }
    GrCenterMouse();
    int32_t x = -1;
    int32_t y = -1;
    GrMousePosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Each change keeps the time it was recorded at; motion to the latest position has the time of
// the taking.
TEST(GrMouseQueue, EventsKeepTheirChangesTime) {
    GrMouseQueue queue;
    queue.reset();
    ASSERT_TRUE(queue.record(kGrLeftPress, 1, 4, 5, 1000));
    ASSERT_TRUE(queue.record(kGrLeftRelease, 0, 4, 5, 1200));
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    uint32_t type = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t time = 0;
    while (queue.take(9, 5, 5000, type, x, y, time)) {
        taken.emplace_back(type, time);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {kGrMotion, 1000}, {kGrLeftPress, 1000}, {kGrLeftRelease, 1200}, {kGrMotion, 5000}};
    EXPECT_EQ(taken, expected);
}

// Presses are stamped from the clock as they arrive (time 0 made every second press a double
// click): two presses 700 ms apart have times 700 apart. The device here is "/dev/input/mice",
// where udev puts it; "/dev/mice" does not exist.
TEST(GrMouseReader, InputMiceAndStampedPresses) {
    Platform::ScopedManualClock clock(50000);
    OpenDisplay display(FramebufferMode::Standard(16, 100, 80), MouseSource::kKernelInput);
    ASSERT_TRUE(display.opened);
    ASSERT_TRUE(GrMouseReading());
    (void)TakeAll();
    const auto buttonsAre = [](uint32_t wanted) {
        return Eventually([wanted] {
            int32_t x = 0;
            int32_t y = 0;
            uint32_t buttons = 0;
            GrGetMouseState(x, y, buttons);
            return buttons == wanted;
        });
    };
    ASSERT_TRUE(display.mouse->SendPs2(kMouseLeft, 0, 0));
    ASSERT_TRUE(buttonsAre(3));
    clock.Advance(100);
    ASSERT_TRUE(display.mouse->SendPs2(0, 0, 0));
    ASSERT_TRUE(buttonsAre(7));
    clock.Advance(600);
    ASSERT_TRUE(display.mouse->SendPs2(kMouseLeft, 0, 0));
    ASSERT_TRUE(buttonsAre(3));
    clock.Advance(5);
    const std::vector<GrEvent> events = TakeAll();
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    for (const GrEvent& e : events) {
        taken.emplace_back(e.type, e.time);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {kGrLeftPress, 50000}, {kGrLeftRelease, 50100}, {kGrLeftPress, 50700}};
    EXPECT_EQ(taken, expected);
}

}  // namespace CORVALEN_UNIT
}  // namespace
