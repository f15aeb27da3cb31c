// The keyboard on a real console, run by hand inside the Linux guest (scripts/guest-keyboard-
// check): the display and the keyboard open on the guest's framebuffer and console, a few
// windows (one with a shadow) are painted through the window tree's exposes, and a mark in the
// top right corner says the program is ready. Each key press is printed as
//   key keysym=0x7FB7 chars=7 state=0x20
// (chars: the characters typed, as hexadecimal code units joined by commas, or "-"), until
// Escape. Disabled, so that it runs only where the script starts it, told by the environment:
//   CORVALEN_GUEST_FB     the framebuffer device (/dev/fb0), linked as dev/fb0 under the path root
//   CORVALEN_GUEST_TTY    the console (/dev/tty0), linked as dev/tty0
//   CORVALEN_GUEST_MARKS  a folder; the file "caps" appears there once Caps Lock is on
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

#include "graphics/display/gr_display.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/keyboard/gr_key_state.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"
#include "graphics/window/testing/painted_windows.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using window_testing::PaintedWindow;
using window_testing::PaintingHook;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TEST(GrGuestKeyboard, DISABLED_KeysOnTheConsole) {
    const std::string fb = Env("CORVALEN_GUEST_FB");
    const std::string tty = Env("CORVALEN_GUEST_TTY");
    const std::string marks = Env("CORVALEN_GUEST_MARKS");
    ASSERT_FALSE(fb.empty() || tty.empty() || marks.empty());
    TestSupport::Sandbox box;
    box.MakeDir("dev");
    ASSERT_EQ(::symlink(fb.c_str(), box.File("dev/fb0").c_str()), 0);
    ASSERT_EQ(::symlink(tty.c_str(), box.File("dev/tty0").c_str()), 0);
    const TestSupport::ScopedRoot root(box.path());

    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    ASSERT_TRUE(GrOpenDisplay(width, height, depth));
    ASSERT_NE(GrProgramKeyboard(), nullptr);
    {
        PaintingHook hook;
        std::deque<PaintedWindow> windows;
        const auto make = [&](GrWindow* parent, GrRect rect, uint32_t color) -> PaintedWindow& {
            PaintedWindow& window = windows.emplace_back();
            window.color = color;
            window.shape = {rect};
            GrCreateWindow(&window.record, parent, rect.x1, rect.y1, rect.x2 - rect.x1,
                           rect.y2 - rect.y1, &window);
            GrMapWindow(&window.record);
            return window;
        };
        PaintedWindow& back = make(GrRootWindow(), {100, 100, 600, 500}, 0x00C0A0);
        (void)make(&back.record, {150, 150, 350, 300}, 0x2050F0);
        PaintedWindow& front = make(GrRootWindow(), {400, 300, 800, 600}, 0xE0E0E0);
        GrSetWindowShadow(&front.record, true);
        // The ready mark.
        (void)make(GrRootWindow(), {width - 24, 0, width, 16}, 0x0000FF);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        bool capsSeen = false;
        for (;;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no Escape came";
            GrEvent event;
            const GrTimeout second{1, 0};
            if (!GrWaitEvent(event, &second)) {
                continue;
            }
            if (event.type == kGrExpose) {
                PaintingHook::Paint(event);
                continue;
            }
            if (event.type != kGrKeyPress) {
                continue;
            }
            std::string chars = "-";
            if (event.characterCount > 0) {
                char text[32];
                std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(event.first));
                chars = text;
                if (event.characterCount > 1) {
                    std::snprintf(text, sizeof text, ",%X", static_cast<unsigned>(event.second));
                    chars += text;
                }
            }
            std::printf("key keysym=0x%04X chars=%s state=0x%X\n", event.keysym, chars.c_str(),
                        event.state);
            std::fflush(stdout);
            if (!capsSeen && (GrProgramKeyboard()->getState() & kGrStateCapsLock) != 0) {
                capsSeen = true;
                std::ofstream(marks + "/caps") << "on\n";
            }
            if (event.keysym == 0xFF1B) {
                break;
            }
        }
        window_testing::DestroyAll();
    }
    GrCloseDisplay();
}

}  // namespace CORVALEN_UNIT
}  // namespace
