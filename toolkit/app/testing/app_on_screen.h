// An application started over the graphics layer's stand-ins for the tests of the event loop
// and the dispatcher: an in-memory framebuffer, a recorded console with the program's keyboard,
// a scripted kernel mouse and a manual clock. It has a root window of the screen's size that
// records its messages, and makes recording child windows laid out and mapped on it.
//
//     AppOnScreen screen(Platform::FramebufferMode::Standard(16, 64, 48));
//     RecordingWindow* left = screen.Child(0, 0, 32, 48);
//     screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0);
//     screen.RunQueued();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/display/testing/open_display.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/scripted_mouse.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/testing/scoped_env.h"

namespace ToolkitTesting {

// One message as a window got it.
struct Received {
    FXObject* window;
    uint32_t type;
    uint32_t id;
    FXEvent event;  // a copy, when the argument was the application's event record
    void* argument;
};

// Every message it gets goes to the shared log; answers `answer`; a hook may run inside.
class RecordingWindow : public FXWindow {
    FXDECLARE_ABSTRACT(RecordingWindow)
public:
    RecordingWindow(FXApp* app, FXWindow* parent, std::vector<Received>& log, uint32_t flags);
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;
    // The update pass's message, the display and resource changes, focus requests, the key
    // map, commands, keys, buttons, motion, crossings, focus changes, map, unmap, configure,
    // the wheel, drags, exchange messages and the end of the surface are logged too, not taken
    // by the window's own handlers.
    int32_t onLoggedUpdate(FXObject* sender, FXSelector selector, void* argument) {
        return onDefault(sender, selector, argument);
    }

    std::vector<Received>& log;
    std::function<void(uint32_t type)> hook;
    int32_t answer = 1;
};

// Waits until input is pending, then settles while more keeps coming (for any application
// over the stand-ins; `settle` runs its cycles without waiting).
void RunQueuedInput(const std::function<void()>& settle);
// Moves the pointer through the scripted mouse until it is at (x, y) on the screen, the buttons
// held: steps of up to 5 pixels are taken as they come, larger ones halved, so a far point is
// reached in a few packets; `run` takes each packet through the application's loop.
void StepPointerTo(Platform::ScriptedMouse& mouse, const std::function<void()>& run, int32_t x,
                   int32_t y, uint32_t buttons);

class AppOnScreen;

// A window's place and size, comparable and printable.
struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r);
Rect RectOf(const FXWindow* window);

// The window and every window below it marked for repaint.
void MarkForRepaint(FXWindow* window);

// The screens most tests run on, 16 bits a pixel unless `depth` says otherwise: 320 x 200 for the
// scenes of widgets, 64 x 48 for the checks of the loop and of single windows.
Platform::FramebufferMode SceneScreen(uint32_t depth = 16);
Platform::FramebufferMode SmallScreen(uint32_t depth = 16);

class AppOnScreen {
public:
    explicit AppOnScreen(const Platform::FramebufferMode& mode,
                         std::vector<std::string> arguments = {});
    ~AppOnScreen();
    AppOnScreen(const AppOnScreen&) = delete;
    AppOnScreen& operator=(const AppOnScreen&) = delete;

    // A shown, laid-out and mapped child window of the root (or of `parent`).
    RecordingWindow* Child(int32_t x, int32_t y, int32_t width, int32_t height,
                           FXWindow* parent = nullptr);
    // Waits until input is pending, then runs cycles while there is work (never blocking).
    void RunQueued();
    // Runs cycles while there is work, without waiting for input.
    void Settle();
    // Runs the update pass until nothing is left to lay out or paint, then settles; where a
    // window is given, it is painted once more and settled again.
    void PaintAll(FXWindow* again = nullptr);
    // The screen, settled and without the pointer's cursor, as the PNG files `name`.png and,
    // without its alpha channel, `name`_flat.png in the folder; answers the second one's path.
    std::string FlatShot(const TestSupport::Sandbox& files, const std::string& name);
    // Each byte (a console key code, see console_keys.h) through the recorded console, taken
    // and settled before the next.
    void Type(const std::vector<uint8_t>& bytes);
    // The bytes through the recorded console in one write, then run as they are read.
    void TypeAtOnce(const std::vector<uint8_t>& bytes);
    // The key pressed and let go, inside the modifier's press and release where one is given.
    void Tap(uint8_t key, uint8_t modifier = 0);
    // One packet of the scripted mouse (the buttons held, the move), run as it is read.
    void SendPacket(uint32_t buttons, int32_t dx = 0, int32_t dy = 0);
    // The left button pressed where the pointer is, the modifier (a console key code) held down
    // first where one is given.
    void PressLeft(uint8_t modifier = 0);
    // The left button let go, then the modifier; the clock then moves on by a second, so that the
    // next press makes no double click, and everything settles.
    void ReleaseLeft(uint8_t modifier = 0);
    // The manual clock moved on, and the timeouts then due fired.
    void AdvanceClock(uint64_t milliseconds);
    // StepPointerTo through this application's loop.
    void PointerTo(int32_t x, int32_t y, uint32_t buttons = 0);
    // Moves the pointer in moves of at most 4 pixels on each axis (never accelerated), each taken
    // through the loop, until it is at (x, y), the buttons held; fails the test where it is not
    // there after 400 moves.
    void WalkPointerTo(int32_t x, int32_t y, uint32_t buttons = 0);
    // The messages of one selector type, in order.
    std::vector<Received> Of(uint32_t type) const;

    Platform::ScriptedMouse& mouse() { return *display.mouse; }

    Platform::ScopedManualClock clock{100000};
    gr_testing::OpenDisplay display;
    ScopedEnv noDir{"FXDIR", nullptr};
    FXApp app;
    std::vector<Received> log;
    RecordingWindow* root = nullptr;
    std::vector<std::unique_ptr<RecordingWindow>> windows;
    std::vector<std::string> kept;
};

}  // namespace ToolkitTesting
