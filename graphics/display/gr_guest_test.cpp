// Checks on real framebuffers and a real mouse, run by hand inside the Linux guest
// (scripts/guest-display-check): the scene drawn on a framebuffer device equals, byte for byte,
// the scene drawn on the in-memory stand-in in the device's own mode; an 8-bit device shows the
// palette the display loaded; the mouse's events follow what the packets predict. Disabled, so
// that they run only where the script starts them, told by the environment:
//   CORVALEN_GUEST_FB     the device (/dev/fb0, /dev/fb1)
//   CORVALEN_GUEST_MICE   the kernel's mouse device, linked as dev/mice under the path root
//   CORVALEN_GUEST_HOLD   seconds the scene stays on the screen (for the monitor's screendump)
//   CORVALEN_GUEST_GPM    1: the gpm daemon's dev/gpmctl and dev/gpmdata linked as well
//   CORVALEN_GUEST_MOUSE  1: after the hold, the mouse script of the check
//   CORVALEN_GUEST_PNG    (the stand-in test) where the stand-in's picture of the scene goes
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/gr_palette.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/display/testing/scene.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The device's mode as its driver reports it.
bool ReadMode(const std::string& device, FramebufferMode& mode) {
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    fb_var_screeninfo variable{};
    fb_fix_screeninfo fixed{};
    const bool ok = ::ioctl(fd, FBIOGET_VSCREENINFO, &variable) == 0 &&
                    ::ioctl(fd, FBIOGET_FSCREENINFO, &fixed) == 0;
    ::close(fd);
    mode.width = variable.xres;
    mode.height = variable.yres;
    mode.bitsPerPixel = variable.bits_per_pixel;
    mode.red = {variable.red.offset, variable.red.length};
    mode.green = {variable.green.offset, variable.green.length};
    mode.blue = {variable.blue.offset, variable.blue.length};
    mode.transp = {variable.transp.offset, variable.transp.length};
    mode.lineLength = fixed.line_length;
    mode.memoryLength = fixed.smem_len;
    return ok;
}

// The mouse device this process reads (the gpm FIFO or the kernel's device), or "none".
std::string MouseDevice() {
    for (int fd = 0; fd < 1024; ++fd) {
        char target[256];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) {
            continue;
        }
        const std::string path(target, static_cast<size_t>(length));
        if (path == "/dev/gpmdata" || path.find("/dev/input/mice") != std::string::npos) {
            return path;
        }
    }
    return "none";
}

// Draws the scene with the cursor over it on the open display.
void DrawTheScene(std::unique_ptr<GrCursor>& cursor) {
    const std::unique_ptr<GrFont> font = gr_testing::SceneFont();
    ASSERT_TRUE(font != nullptr && font->isValid());
    const std::unique_ptr<GrImage> blend = gr_testing::SceneBlend();
    cursor = gr_testing::SceneCursor();
    ASSERT_NE(cursor, nullptr);
    GrSetCursor(cursor.get());
    gr_testing::DrawScene(*GrScreenContext(), *font, *blend);
}

// The visible rows of the open display's framebuffer, each cut to the width's bytes.
std::vector<uint8_t> VisibleRows(const FramebufferMode& mode) {
    const size_t row = static_cast<size_t>(mode.width) * mode.bitsPerPixel / 8;
    std::vector<uint8_t> bytes(row * mode.height);
    for (uint32_t y = 0; y < mode.height; ++y) {
        std::memcpy(bytes.data() + y * row, GrScreenAddress() + y * GrScreenLineLength(), row);
    }
    return bytes;
}

std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                            const FramebufferMode& mode) {
    const size_t row = static_cast<size_t>(mode.width) * mode.bitsPerPixel / 8;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            size_t count = 0;
            for (size_t j = i; j < a.size() && j < b.size(); ++j) {
                count += a[j] != b[j];
            }
            return "first at byte " + std::to_string(i % row) + " of row " +
                   std::to_string(i / row) + " (device " + std::to_string(a[i]) + ", stand-in " +
                   std::to_string(b[i]) + "), " + std::to_string(count) + " bytes differ";
        }
    }
    return a.size() == b.size() ? "none" : "sizes differ";
}

const char* TypeName(uint32_t type) {
    switch (type) {
        case kGrMotion:
            return "motion";
        case kGrLeftPress:
            return "left-press";
        case kGrLeftRelease:
            return "left-release";
        case kGrRightPress:
            return "right-press";
        case kGrRightRelease:
            return "right-release";
        default:
            return "other";
    }
}

// The events that come within `seconds`, each printed as it comes.
std::vector<GrEvent> EventsFor(double seconds) {
    std::vector<GrEvent> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        GrEvent event;
        const GrTimeout timeout{0, 100};
        if (GrWaitEvent(event, &timeout)) {
            std::printf("event %s %d %d\n", TypeName(event.type), event.x, event.y);
            std::fflush(stdout);
            events.push_back(event);
        }
    }
    return events;
}

void ExpectEvent(const std::vector<GrEvent>& events, size_t index, uint32_t type, int32_t x,
                 int32_t y) {
    ASSERT_LT(index, events.size());
    EXPECT_EQ(events[index].type, type) << "event " << index;
    EXPECT_EQ(events[index].x, x) << "event " << index;
    EXPECT_EQ(events[index].y, y) << "event " << index;
}

// The phase of the mouse script, shown to the host side in the screen's top right corner (it
// watches through the monitor's screendump): red, green, blue (colours are 0xBBGGRR).
void Mark(uint32_t colour) {
    GrContext& screen = *GrScreenContext();
    const int32_t width = GrScreenWidth();
    screen.setForeground(colour);
    screen.fillRegion(GrRegion(GrRect{width - 24, 0, width, 16}));
    std::printf("mark %06X\n", colour);
    std::fflush(stdout);
}

// What the host side sends on the monitor once it sees each phase's mark:
//   A (red), read as it comes: mouse_move 5 0, 6 0, -6 0, 0 -6, about one a second;
//   B (green), not read until the press is in: ten mouse_move 3 0 (0.3 s apart, so that each
//     is a packet of its own: the kernel sums the moves the reader has not read yet), then
//     mouse_button 1;
//   C (blue): mouse_button 0.
void MouseScript(const FramebufferMode& mode) {
    const int32_t cx = static_cast<int32_t>(mode.width) / 2;
    const int32_t cy = static_cast<int32_t>(mode.height) / 2;
    // The pointer's first position, before the mark.
    (void)EventsFor(0.5);
    Mark(0x0000FF);
    std::vector<GrEvent> events;
    for (int i = 0; i < 30 && events.size() < 4; ++i) {
        const std::vector<GrEvent> more = EventsFor(1);
        events.insert(events.end(), more.begin(), more.end());
    }
    ASSERT_EQ(events.size(), 4u);
    ExpectEvent(events, 0, kGrMotion, cx + 5, cy);       // 5 moves by 5
    ExpectEvent(events, 1, kGrMotion, cx + 17, cy);      // 6 moves by 12
    ExpectEvent(events, 2, kGrMotion, cx + 5, cy);       // -6 moves by -12
    ExpectEvent(events, 3, kGrMotion, cx + 5, cy - 12);  // up 6 moves by 12
    Mark(0x00FF00);
    // Not a single event taken until the press is in (the reader's button state shows it):
    // left held, middle and right released.
    for (int i = 0; i < 300; ++i) {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t buttons = 0;
        GrGetMouseState(x, y, buttons);
        if (buttons == 3) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    events = EventsFor(1);
    // Ten motions and the press, read afterwards: one motion to the press's place, then it.
    ASSERT_EQ(events.size(), 2u);
    ExpectEvent(events, 0, kGrMotion, cx + 35, cy - 12);
    ExpectEvent(events, 1, kGrLeftPress, cx + 35, cy - 12);
    Mark(0xFF0000);
    events.clear();
    for (int i = 0; i < 30 && events.empty(); ++i) {
        events = EventsFor(1);
    }
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events, 0, kGrLeftRelease, cx + 35, cy - 12);
}

TEST(GrGuest, DISABLED_SceneOnTheDevice) {
    const std::string device = Env("CORVALEN_GUEST_FB");
    ASSERT_FALSE(device.empty());
    FramebufferMode mode;
    ASSERT_TRUE(ReadMode(device, mode)) << device;
    std::printf("%s: %ux%u, %u bits (red %u+%u, green %u+%u, blue %u+%u), line %u, memory %u\n",
                device.c_str(), mode.width, mode.height, mode.bitsPerPixel, mode.red.offset,
                mode.red.length, mode.green.offset, mode.green.length, mode.blue.offset,
                mode.blue.length, mode.lineLength, mode.memoryLength);

    std::vector<uint8_t> real;
    {
        TestSupport::Sandbox box;
        box.MakeDir("dev");
        ASSERT_EQ(::symlink(device.c_str(), box.File("dev/fb0").c_str()), 0);
        const std::string mice = Env("CORVALEN_GUEST_MICE");
        if (!mice.empty()) {
            ASSERT_EQ(::symlink(mice.c_str(), box.File("dev/mice").c_str()), 0);
        }
        int console = -1;
        if (Env("CORVALEN_GUEST_GPM") == "1") {
            // The daemon's socket and its repeater's FIFO. gpm repeats only while the console
            // is in graphics mode, which the console keyboard sets (here none opens: the sandbox
            // root holds no tty).
            ASSERT_EQ(::symlink("/dev/gpmctl", box.File("dev/gpmctl").c_str()), 0);
            ASSERT_EQ(::symlink("/dev/gpmdata", box.File("dev/gpmdata").c_str()), 0);
            console = ::open("/dev/tty0", O_RDWR | O_CLOEXEC);
            ASSERT_GE(console, 0);
            EXPECT_EQ(::ioctl(console, KDSETMODE, KD_GRAPHICS), 0);
        }
        const TestSupport::ScopedRoot root(box.path());
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 0;
        ASSERT_TRUE(GrOpenDisplay(width, height, depth));
        std::printf("display: %dx%d, depth %d, %d bytes per pixel\n", width, height, depth,
                    GrScreenBytesPerPixel());
        std::printf("mouse device: %s\n", MouseDevice().c_str());
        std::unique_ptr<GrCursor> cursor;
        DrawTheScene(cursor);
        real = VisibleRows(mode);
        if (mode.bitsPerPixel == 8) {
            // The colour map as the device now holds it.
            const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            std::vector<uint16_t> red(256);
            std::vector<uint16_t> green(256);
            std::vector<uint16_t> blue(256);
            fb_cmap map{};
            map.len = 256;
            map.red = red.data();
            map.green = green.data();
            map.blue = blue.data();
            EXPECT_EQ(::ioctl(fd, FBIOGETCMAP, &map), 0);
            ::close(fd);
            const GrPalette8 palette = GrMakePalette8();
            int differing = 0;
            for (uint32_t entry = 0; entry < 256; ++entry) {
                if (entry != 0 && (entry < 20 || entry > 235) && entry != 255) {
                    continue;
                }
                differing += red[entry] != palette.red[entry] ||
                             green[entry] != palette.green[entry] ||
                             blue[entry] != palette.blue[entry];
            }
            EXPECT_EQ(differing, 0);
            std::printf("colour map: entry 0 %04X, 20 %04X, 235 %04X %04X %04X, 255 %04X\n", red[0],
                        red[20], red[235], green[235], blue[235], red[255]);
        }
        const int hold = std::atoi(Env("CORVALEN_GUEST_HOLD").c_str());
        if (hold > 0) {
            std::printf("scene up\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(hold));
        }
        if (Env("CORVALEN_GUEST_MOUSE") == "1") {
            MouseScript(mode);
        }
        GrSetCursor(nullptr);
        cursor.reset();
        GrCloseDisplay();
        if (console >= 0) {
            (void)::ioctl(console, KDSETMODE, KD_TEXT);
            ::close(console);
        }
    }

    // The same on the stand-in in the device's mode.
    gr_testing::OpenDisplay display(mode, Env("CORVALEN_GUEST_MICE").empty()
                                              ? gr_testing::MouseSource::kNone
                                              : gr_testing::MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    std::unique_ptr<GrCursor> cursor;
    DrawTheScene(cursor);
    const std::vector<uint8_t> stand = display.framebuffer.VisibleBytes();
    GrSetCursor(nullptr);
    EXPECT_TRUE(real == stand) << FirstDifference(real, stand, mode);
    std::printf("device and stand-in: %s\n", real == stand ? "equal" : "differ");
}

// The stand-in's picture of the scene in a standard mode (CORVALEN_GUEST_MODE "16 1024 768").
TEST(GrGuest, DISABLED_StandInPicture) {
    uint32_t depth = 16;
    uint32_t width = 1024;
    uint32_t height = 768;
    const std::string given = Env("CORVALEN_GUEST_MODE");
    if (!given.empty()) {
        ASSERT_EQ(std::sscanf(given.c_str(), "%u %u %u", &depth, &width, &height), 3);
    }
    gr_testing::OpenDisplay display(FramebufferMode::Standard(depth, width, height),
                                    gr_testing::MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    std::unique_ptr<GrCursor> cursor;
    DrawTheScene(cursor);
    ASSERT_TRUE(display.framebuffer.WritePng(Env("CORVALEN_GUEST_PNG")));
    GrSetCursor(nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
