#include "graphics/display/testing/open_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/gr_display_state.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"
#include "platform/framebuffer.h"

namespace gr_testing {

OpenDisplay::OpenDisplay(const Platform::FramebufferMode& mode, MouseSource source, bool open)
    : framebuffer(mode), framebufferSeam_(framebuffer), consoleSeam_(console) {
    // Without pseudo-terminals (the Linux guest has none) no tty opens: the display then runs
    // without keyboard, which the tests that need one see.
    vga = std::make_unique<Platform::VgaEmulator>(framebuffer);
    // The emulator is made in the constructor's body, so its seam is an optional, filled once
    // there is an object to refer to.
    vgaSeam_.emplace(*vga);
    // The scripted mouse has to be there before Open(), because the display opens the mouse
    // device.
    if (source != MouseSource::kNone) {
        using Source = Platform::ScriptedMouse::Source;
        mouse = std::make_unique<Platform::ScriptedMouse>(
            source == MouseSource::kKernel        ? Source::kKernel
            : source == MouseSource::kKernelInput ? Source::kKernelInput
                                                  : Source::kGpm);
        EXPECT_TRUE(mouse->ready());
    }
    if (open) {
        EXPECT_TRUE(Open());
    }
}

OpenDisplay::~OpenDisplay() {
    Close();
    // A failed opening keeps the device open for a retry; the next test's framebuffer is another.
    GrDisplayState& state = GrDisplay();
    if (state.framebuffer >= 0) {
        Platform::Framebuffer::Close(state.framebuffer);
        state.framebuffer = -1;
    }
    EXPECT_EQ(console.openHandles(), 0) << "a keyboard was left behind";
    EXPECT_EQ(GrProgramKeyboard(), nullptr);
    EXPECT_EQ(GrRootWindow()->firstChild, nullptr) << "a window was left behind";
    EXPECT_EQ(framebuffer.liveMappings(), 0u) << "a mapping was left behind";
    // The cursor state is shared under the screen lock, so the count is read with it held.
    const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
    EXPECT_EQ(GrCursors().hideCount, 1) << "the cursor's hide count did not come back";
    mouse.reset();
}

bool OpenDisplay::Open() {
    opened = GrOpenDisplay(width, height, depth);
    return opened;
}

void OpenDisplay::Close() {
    // Clearing `opened` makes a second call harmless, such as the destructor's after a test has
    // closed the display itself.
    if (opened) {
        GrCloseDisplay();
        opened = false;
    }
}

void WaitAMoment() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace gr_testing
