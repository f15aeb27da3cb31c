// The display opened in a test over stand-ins: an in-memory framebuffer in the mode given (with
// the VGA emulator for a planar mode), a recorded console under the program's own keyboard, and
// optionally a scripted mouse. The display is closed again when it goes; the window tree is back
// to its root alone.
//
//     gr_testing::OpenDisplay display(Platform::FramebufferMode::Standard(16, 64, 48));
//     ASSERT_TRUE(display.opened);
//     GrScreenContext()->fillRegion(...);
//     display.framebuffer.WritePng(box.File("screen.png"));
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/testing/console_recorder.h"
#include "platform/testing/memory_framebuffer.h"
#include "platform/testing/scripted_mouse.h"
#include "platform/testing/vga_emulator.h"

namespace gr_testing {

enum class MouseSource { kNone, kKernel, kKernelInput, kGpm };

class OpenDisplay {
public:
    // Opens the display at once unless `open` is false (then Open() does).
    explicit OpenDisplay(const Platform::FramebufferMode& mode,
                         MouseSource mouse = MouseSource::kNone, bool open = true);
    ~OpenDisplay();
    OpenDisplay(const OpenDisplay&) = delete;
    OpenDisplay& operator=(const OpenDisplay&) = delete;

    bool Open();
    void Close();

    Platform::MemoryFramebuffer framebuffer;
    // Stands in for the VGA in every mode (the planes matter in the planar one), so that no test
    // reaches the machine's own ports.
    std::unique_ptr<Platform::VgaEmulator> vga;
    std::unique_ptr<Platform::ScriptedMouse> mouse;
    // The console tty under the keyboard: its key bytes, modes, LEDs and switching answers
    // (where pseudo-terminals can be made; elsewhere no tty opens and there is no keyboard).
    Platform::ConsoleRecorder console;
    bool opened = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;

private:
    Platform::ScopedSeam<Platform::FramebufferSeam> framebufferSeam_;
    std::optional<Platform::ScopedSeam<Platform::VgaSeam>> vgaSeam_;
    Platform::ScopedSeam<Platform::ConsoleSeam> consoleSeam_;
};

// A millisecond's sleep.
void WaitAMoment();

// Waits (up to a few seconds) until `done` holds; false when it never does.
template <class Condition>
bool Eventually(Condition&& done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) {
            return true;
        }
        WaitAMoment();
    }
    return done();
}

}  // namespace gr_testing
