// Opening and closing the display over an in-memory framebuffer: the pixel formats it takes and
// refuses, the palette of the 8-bit mode, the screen and lock it leaves, the messages of each
// failure, and that a failed opening leaves nothing behind.
#include "graphics/display/gr_display.h"

#include <gtest/gtest.h>
#include <linux/fb.h>

#include <cerrno>
#include <string>
#include <thread>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/screen/gr_display_facts.h"
#include "graphics/window/gr_window.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::OpenDisplay;
using Platform::FramebufferMode;

// Asks whether the GUI lock is free from a thread of its own: the lock is recursive, so try_lock
// on a thread that already holds it would succeed and prove nothing. The helper thread also
// releases what it took, since only the owner may unlock, and the join makes the result ready
// before it is read.
bool LockFreeElsewhere() {
    bool free = false;
    std::thread([&free] {
        free = GrGuiLock().try_lock();
        if (free) {
            GrGuiLock().unlock();
        }
    }).join();
    return free;
}

// Each case gives the device's bits per pixel, the depth the toolkit is told and the bytes per
// pixel. The two part at 32 bits, which are reported as depth 24 with 4 bytes, and in the planar
// 4-bit mode, which counts as 1 byte.
TEST(GrDisplayOpen, EveryPixelFormat) {
    const struct {
        uint32_t mode;
        int32_t depth;
        int32_t bytesPerPixel;
    } cases[] = {{4, 4, 1}, {8, 8, 1}, {15, 15, 2}, {16, 16, 2}, {24, 24, 3}, {32, 24, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FramebufferMode mode = FramebufferMode::Standard(c.mode, 96, 40);
        // The planar mode keeps its standard row length, as its rows do not follow from bytes per
        // pixel.
        if (c.mode != 4) {
            // Rows longer than the width's bytes, as many drivers have them.
            mode.lineLength = 96 * static_cast<uint32_t>(c.bytesPerPixel) + 24;
        }
        OpenDisplay display(mode);
        ASSERT_TRUE(display.opened);
        EXPECT_EQ(display.width, 96);
        EXPECT_EQ(display.height, 40);
        EXPECT_EQ(display.depth, c.depth);
        EXPECT_EQ(GrScreenDepth(), c.depth);
        EXPECT_EQ(GrScreenBytesPerPixel(), c.bytesPerPixel);
        // A planar row holds one bit per pixel in each plane, so 96 pixels take 96 / 8 = 12 bytes.
        // The others include the padding set above: 96 * 2 + 24 = 216 bytes at 16 bits.
        EXPECT_EQ(GrScreenLineLength(), c.mode == 4 ? 12 : 96 * c.bytesPerPixel + 24);
        ASSERT_NE(GrScreenContext(), nullptr);
        ASSERT_NE(GrScreenImageContextFactory(), nullptr);
        // The 1- and 2-byte modes dither through the display's rows of errors.
        EXPECT_EQ(GrScreenDitherRows() != nullptr, c.bytesPerPixel <= 2);
        EXPECT_TRUE(display.vga->Faults().empty());
    }
    // Closed, the display's facts are gone.
    EXPECT_EQ(GrScreenDepth(), 0);
    EXPECT_EQ(GrScreenContext(), nullptr);
    EXPECT_EQ(GrScreenAddress(), nullptr);
}

TEST(GrDisplayOpen, ScreenIsBlackAndTheCallerHoldsTheGuiLock) {
    for (uint32_t bits : {4u, 8u, 16u, 32u}) {
        SCOPED_TRACE(bits);
        // The stand-in's memory starts out as 0x5A bytes; the planes get colour 9.
        OpenDisplay display(FramebufferMode::Standard(bits, 64, 24), gr_testing::MouseSource::kNone,
                            false);
        // Must come before Open, which is why the display is constructed unopened: black pixels
        // afterwards then show that the opening cleared them.
        display.vga->Fill(9);
        ASSERT_TRUE(display.Open());
        EXPECT_FALSE(LockFreeElsewhere());
        // The 4-bit picture lies in the VGA's planes and is read pixel by pixel from the emulator;
        // the other modes are read as colour channels from the framebuffer.
        if (bits == 4) {
            for (uint32_t y = 0; y < 24; ++y) {
                for (uint32_t x = 0; x < 64; ++x) {
                    ASSERT_EQ(display.vga->ColorAt(x, y), 0) << x << "," << y;
                }
            }
        } else {
            for (uint8_t channel : display.framebuffer.Rgb()) {
                ASSERT_EQ(channel, 0);
            }
        }
        // Closed by hand, not by the destructor, so that the lock can be checked afterwards. It
        // comes free because this same thread opened the display.
        display.Close();
        EXPECT_TRUE(LockFreeElsewhere());
    }
}

TEST(GrDisplayOpen, PaletteShowsWhatTheColourModelReads) {
    OpenDisplay display(FramebufferMode::Standard(8, 32, 8));
    ASSERT_TRUE(display.opened);
    const auto& red = display.framebuffer.red();
    const auto& green = display.framebuffer.green();
    const auto& blue = display.framebuffer.blue();
    EXPECT_EQ(display.framebuffer.colorMapLoads(), 1u);
    // The colour cube begins at entry 20, with red stepping by 1, green by 6 and blue by 36, and
    // each level adding 0x3300. Red 1, green 2 and blue 3 thus give entry 20 + 1 + 12 + 108 = 141,
    // and level 5 of all three gives 20 + 5 + 30 + 180 = 235, the last of the cube.
    const struct {
        int entry;
        uint16_t r, g, b;
    } cases[] = {
        {0, 0, 0, 0},
        {20, 0, 0, 0},
        {235, 0xFF00, 0xFF00, 0xFF00},
        {20 + 1 + 6 * 2 + 36 * 3, 0x3300, 0x6600, 0x9900},
        // Pixel 255 (the background's all ones, black inverted) reads as white.
        {255, 0xFFFF, 0xFFFF, 0xFFFF},
        // The entries the colour model never makes read as black.
        {1, 0, 0, 0},
        {19, 0, 0, 0},
        {236, 0, 0, 0},
        {254, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(red[c.entry], c.r);
        EXPECT_EQ(green[c.entry], c.g);
        EXPECT_EQ(blue[c.entry], c.b);
    }
    // Every entry equals what readPixel says of its pixel.
    GrContext& screen = *GrScreenContext();
    for (int pixel = 0; pixel < 256; ++pixel) {
        // At 8 bits the first mapped byte is the pixel at 0,0, so each value can be planted there
        // and read back through the screen context.
        display.framebuffer.mappedAddress()[0] = static_cast<uint8_t>(pixel);
        const uint32_t color = screen.readPixel(0, 0);
        // The colour read has red in its low byte, then green, then blue, while the palette holds
        // 16 bits per channel; only the high byte is compared. Entries 235 (0xFF00) and 255
        // (0xFFFF) therefore both match 0xFF.
        ASSERT_EQ(color & 0xFF, red[pixel] >> 8u) << pixel;
        ASSERT_EQ(color >> 8 & 0xFF, green[pixel] >> 8u) << pixel;
        ASSERT_EQ(color >> 16 & 0xFF, blue[pixel] >> 8u) << pixel;
    }
}

TEST(GrDisplayOpen, SecondOpeningChangesNothing) {
    OpenDisplay display(FramebufferMode::Standard(16, 40, 20));
    ASSERT_TRUE(display.opened);
    GrContext* screen = GrScreenContext();
    // Values no mode can have: the refused opening returns before it writes its results, so they
    // must still be there.
    int32_t width = -1;
    int32_t height = -1;
    int32_t depth = -1;
    EXPECT_FALSE(GrOpenDisplay(width, height, depth));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(GrScreenContext(), screen);
    EXPECT_EQ(display.framebuffer.opens(), 1u);
    EXPECT_EQ(display.console.opens(), 1);
    EXPECT_TRUE(GrDisplayOpen());
}

TEST(GrDisplayOpen, OpensWhatItNeedsAndClosesItAgain) {
    OpenDisplay display(FramebufferMode::Standard(16, 40, 20));
    ASSERT_TRUE(display.opened);
    EXPECT_TRUE(GrDisplayActive());
    EXPECT_EQ(display.console.openHandles(), 1);
    EXPECT_TRUE(GrRootWindow()->mapped());
    EXPECT_EQ(GrRootWindow()->rect.x2, 40);
    EXPECT_EQ(GrRootWindow()->rect.y2, 20);
    EXPECT_EQ(display.framebuffer.openHandles(), 1u);
    EXPECT_EQ(display.framebuffer.liveMappings(), 1u);
    display.Close();
    EXPECT_FALSE(GrDisplayOpen());
    EXPECT_FALSE(GrDisplayActive());
    EXPECT_EQ(display.console.openHandles(), 0);
    EXPECT_FALSE(GrRootWindow()->mapped());
    // Unlike a failed opening, which keeps the device for a retry, closing gives the device handle
    // back too.
    EXPECT_EQ(display.framebuffer.openHandles(), 0u);
    // Closing again does nothing.
    GrCloseDisplay();
    EXPECT_EQ(display.console.opens(), 1);
}

TEST(GrDisplayOpen, WithoutKeyboardTheDisplayStillOpens) {
    OpenDisplay display(FramebufferMode::Standard(16, 40, 20), gr_testing::MouseSource::kNone,
                        false);
    // Takes the console away before the opening, which ignores the keyboard's failure and goes on
    // without one.
    display.console.SetPresent({});
    ASSERT_TRUE(display.Open());
    EXPECT_EQ(GrProgramKeyboard(), nullptr);
}

TEST(GrDisplayOpen, WithoutFramebufferNothingOpens) {
    // The sandbox root has no framebuffer node and no stand-in claims one.
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    Platform::ConsoleRecorder console;
    Platform::ScopedSeam<Platform::ConsoleSeam> seam(console);
    EXPECT_FALSE(GrOpenDisplay(width, height, depth));
    // The framebuffer is looked for before the keyboard is started, so this failure never reaches
    // the console.
    EXPECT_EQ(console.opens(), 0);
    EXPECT_FALSE(GrDisplayOpen());
}

// Each failure of the set-up: its messages on standard error, and nothing left behind (no
// keyboard, no mapping); a retry opens one keyboard again, not one more.
TEST(GrDisplayOpen, FailuresReportAndLeaveNothing) {
    // 16 bits per pixel but only 4 + 4 + 4 = 12 bits of colour, the number in brackets in the
    // message.
    FramebufferMode twelve = FramebufferMode::Standard(16, 640, 480);
    twelve.red = {8, 4};
    twelve.green = {4, 4};
    twelve.blue = {0, 4};
    FramebufferMode shortMemory = FramebufferMode::Standard(16, 64, 48);
    // One byte short of the 64 * 2 * 48 = 6144 that the visible rows need.
    shortMemory.memoryLength = 64 * 2 * 48 - 1;
    FramebufferMode narrowRows = FramebufferMode::Standard(32, 64, 48);
    // Rows of 252 bytes where 64 pixels need 256. The memory is set to the full 256 * 48 = 12288
    // bytes, so that the row length alone is the reason for the refusal.
    narrowRows.lineLength = 64 * 4 - 4;
    narrowRows.memoryLength = 64 * 4 * 48;
    FramebufferMode planarShort = FramebufferMode::Standard(4, 640, 480);
    // One row short: 640 / 8 = 80 bytes per row make 38400 for 480 rows, and 38320 are given.
    planarShort.memoryLength = 80 * 480 - 80;
    enum Failure { kNone, kFixed, kVariable, kMapping, kPorts };
    const struct {
        const char* name;
        FramebufferMode mode;
        Failure failure;
        const char* message;
    } cases[] = {
        {"twelve colour bits", twelve, kNone, "GRAPHAPI: unsupported video mode 640x480x16(12).\n"},
        {"fixed information", FramebufferMode::Standard(16, 64, 48), kFixed,
         "reading /dev/fb0: Input/output error\nGRAPHAPI: Error reading fixed information\n"},
        {"variable information", FramebufferMode::Standard(16, 64, 48), kVariable,
         "reading /dev/fb0 : Input/output error\nGRAPHAPI: Error reading variable information\n"},
        {"mapping", FramebufferMode::Standard(16, 64, 48), kMapping,
         "mapping /dev/fb0: Cannot allocate memory\nGRAPHAPI: filed to map frambuffer device "
         "to memory.\n"},
        {"rows beyond the memory", shortMemory, kNone,
         "GRAPHAPI: video mode 64x48x16 needs 128 bytes per row and 48 rows, more than the "
         "framebuffer's 6143 bytes hold.\n"},
        {"rows narrower than the width", narrowRows, kNone,
         "GRAPHAPI: video mode 64x48x32 needs 256 bytes per row and 48 rows, more than the "
         "framebuffer's 12288 bytes hold.\n"},
        {"planar rows beyond the memory", planarShort, kNone,
         "GRAPHAPI: video mode 640x480x4 needs 80 bytes per row and 480 rows, more than the "
         "framebuffer's 38320 bytes hold.\n"},
        {"no port access", FramebufferMode::Standard(4, 640, 480), kPorts,
         "GRAPHAPI: no access to the VGA ports for the 16-colour mode.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left unopened, so that the refusal is in place before the first attempt.
        OpenDisplay display(c.mode, gr_testing::MouseSource::kNone, false);
        if (c.failure == kFixed) {
            display.framebuffer.Refuse(FBIOGET_FSCREENINFO, EIO);
        } else if (c.failure == kVariable) {
            display.framebuffer.Refuse(FBIOGET_VSCREENINFO, EIO);
        } else if (c.failure == kMapping) {
            display.framebuffer.RefuseMapping(ENOMEM);
        } else if (c.failure == kPorts) {
            display.vga->RefuseAccess(EPERM);
        }
        // Repeated on the same display, since later attempts take another path: the device is
        // already open from the first, and the message and the clean-up must stay the same.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(display.Open());
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
            EXPECT_EQ(display.console.openHandles(), 0);
            EXPECT_EQ(display.framebuffer.liveMappings(), 0u);
            EXPECT_EQ(GrScreenContext(), nullptr);
            EXPECT_FALSE(GrDisplayOpen());
        }
        // The device stays open for the retries: one handle, opened once.
        EXPECT_EQ(display.framebuffer.opens(), 1u);
        // The keyboard starts before the mode is checked, so each of the three attempts opens the
        // console once and closes it again.
        EXPECT_EQ(display.console.opens(), 3);
        // Also holds for the planar cases: they are refused before any VGA register is touched.
        EXPECT_TRUE(display.vga->PortWrites().empty());
    }
}

TEST(GrDisplayOpen, ChangingTheModeLeavesIt) {
    OpenDisplay display(FramebufferMode::Standard(16, 40, 20));
    ASSERT_TRUE(display.opened);
    const int32_t width = 40;
    const int32_t height = 20;
    const int32_t depth = 16;
    const int32_t other = 8;
    EXPECT_TRUE(GrChangeVideoMode(&width, &height, &depth));
    // Differs from the current mode in depth alone, which is enough for a refusal; the request is
    // only compared, never carried out.
    EXPECT_FALSE(GrChangeVideoMode(&width, &height, &other));
    EXPECT_EQ(GrScreenDepth(), 16);
}

TEST(GrDisplayOpen, PlanarModeProgramsTheGraphicsController) {
    OpenDisplay display(FramebufferMode::Standard(4, 640, 480), gr_testing::MouseSource::kNone,
                        false);
    ASSERT_TRUE(display.Open());
    EXPECT_TRUE(display.vga->accessGranted());
    const std::vector<Platform::VgaEmulator::PortWrite> writes = display.vga->PortWrites();
    // Clearing the screen may add writes after the set-up's, so only a minimum is asked for; it is
    // asserted because the next lines index the first three.
    ASSERT_GE(writes.size(), 3u);
    // A 16-bit write to the controller's index port carries the register number in its low byte
    // and the value in its high byte: 0x0F01 puts 0x0F in register 1, and the next two put 0 in
    // registers 3 and 5.
    EXPECT_EQ(writes[0], (Platform::VgaEmulator::PortWrite{0x3CE, 0x0F01}));
    EXPECT_EQ(writes[1], (Platform::VgaEmulator::PortWrite{0x3CE, 0x0003}));
    EXPECT_EQ(writes[2], (Platform::VgaEmulator::PortWrite{0x3CE, 0x0005}));
    EXPECT_TRUE(display.vga->Faults().empty());
}

TEST(GrDisplayLocks, UnlockWithWakeWakesFirst) {
    GrLock();
    // Nested: this thread already holds the lock, so GrLock skips the waiting for turns and only
    // counts one deeper. It takes two unlocks before another thread can have it.
    GrLock();
    GrUnlock(false);
    EXPECT_FALSE(LockFreeElsewhere());
    GrUnlock(true);
    EXPECT_TRUE(LockFreeElsewhere());
}

TEST(GrDisplayBell, WritesTheBellCharacter) {
    ::testing::internal::CaptureStdout();
    GrBeep();
    // The bell character and nothing else, not even a line end.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a");
}

}  // namespace CORVALEN_UNIT
}  // namespace
