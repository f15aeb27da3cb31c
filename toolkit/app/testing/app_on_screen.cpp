#include "toolkit/app/testing/app_on_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/testing/waiters.h"
#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/console_keys.h"

namespace ToolkitTesting {

namespace {

const FXMapEntry RecordingWindowMap[] = {
    FXMAPTYPE(SEL_UPDATE, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_DISPLAY_CHANGED, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_RESOURCES_CHANGED, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_FOCUS_SELF, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_KEYMAP, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_COMMAND, RecordingWindow::onLoggedUpdate),
    FXMAPTYPES(SEL_KEY_PRESS, SEL_FOCUS_OUT, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_UNGRABBED, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_DESTROY, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_CHANGED, RecordingWindow::onLoggedUpdate),
    FXMAPTYPES(SEL_BEGIN_DRAG, SEL_DRAGGED, RecordingWindow::onLoggedUpdate),
    FXMAPTYPES(SEL_UNMAP, SEL_CONFIGURE, RecordingWindow::onLoggedUpdate),
    FXMAPTYPE(SEL_MOUSE_WHEEL, RecordingWindow::onLoggedUpdate),
    FXMAPTYPES(SEL_SELECTION_LOST, SEL_SELECTION_REQUEST, RecordingWindow::onLoggedUpdate),
    FXMAPTYPES(SEL_CLIPBOARD_LOST, SEL_CLIPBOARD_REQUEST, RecordingWindow::onLoggedUpdate),
    FXMAPTYPES(SEL_DRAG_AND_DROP_ENTER, SEL_DRAG_AND_DROP_REQUEST, RecordingWindow::onLoggedUpdate),
};

}  // namespace

FXIMPLEMENT_ABSTRACT(RecordingWindow, FXWindow, RecordingWindowMap, ARRAYNUMBER(RecordingWindowMap))

RecordingWindow::RecordingWindow(FXApp* app, FXWindow* parent, std::vector<Received>& log,
                                 uint32_t flags)
    : FXWindow(app, parent, nullptr, flags), log(log) {}

int32_t RecordingWindow::onDefault(FXObject*, FXSelector selector, void* argument) {
    Received received{this, FXSELTYPE(selector), FXSELID(selector), FXEvent{}, argument};
    if (getApp() != nullptr && argument == &getApp()->core()->event()) {
        received.event = getApp()->core()->event();
    }
    log.push_back(received);
    if (hook) {
        hook(received.type);
    }
    return answer;
}

AppOnScreen::AppOnScreen(const Platform::FramebufferMode& mode, std::vector<std::string> arguments)
    : display(mode, gr_testing::MouseSource::kKernel, false) {
    root = new RecordingWindow(
        &app, nullptr, log,
        FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY | FLAG_RECALC);
    windows.emplace_back(root);
    app.core()->setRootWindow(root);
    arguments.insert(arguments.begin(), {"test", "-defaults"});
    std::vector<char*> argv;
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    auto count = static_cast<int32_t>(arguments.size());
    app.init(count, argv.data());
    for (int32_t i = 0; i < count; ++i) {
        kept.emplace_back(argv[i]);
    }
    root->layout();
    root->create();
}

AppOnScreen::~AppOnScreen() {
    // Children first, each unlinking itself from its parent.
    while (windows.size() > 1) {
        windows.pop_back();
    }
    windows.clear();
}

RecordingWindow* AppOnScreen::Child(int32_t x, int32_t y, int32_t width, int32_t height,
                                    FXWindow* parent) {
    auto* window = new RecordingWindow(&app, parent != nullptr ? parent : root, log,
                                       FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY);
    windows.emplace_back(window);
    window->position(x, y, width, height);
    window->layout();
    window->create();
    // Laid out already: mapped at once rather than by the next update pass.
    window->clearFlags(FLAG_SHOWN);
    window->show();
    return window;
}

void RunQueuedInput(const std::function<void()>& settle) {
    EXPECT_TRUE(gr_testing::Eventually([] { return GrHasEvent(); })) << "no input came";
    settle();
    // Typed bytes can reach the console's reader in pieces on a loaded machine: events are taken
    // until none has come for a while, so the test sees the whole sequence it typed.
    for (int round = 0; round < 100 && Common::Testing::Eventually([] { return GrHasEvent(); },
                                                                   std::chrono::milliseconds(50));
         ++round) {
        settle();
    }
}

void AppOnScreen::RunQueued() {
    RunQueuedInput([this] { Settle(); });
}

void AppOnScreen::Settle() {
    while (app.peekEvent()) {
        app.runOneEvent();
    }
}

void AppOnScreen::PaintAll(FXWindow* again) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    Settle();
    if (again != nullptr) {
        again->update();
        Settle();
    }
}

std::string AppOnScreen::FlatShot(const TestSupport::Sandbox& files, const std::string& name) {
    Settle();
    GrSetCursor(nullptr);
    const std::string path = files.File(name + ".png");
    EXPECT_TRUE(display.framebuffer.WritePng(path));
    const std::string flat = files.File(name + "_flat.png");
    gr_testing::Convert("'" + path + "' -alpha off " + flat);
    return flat;
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

Rect RectOf(const FXWindow* window) {
    return {window->getX(), window->getY(), window->getWidth(), window->getHeight()};
}

Platform::FramebufferMode SceneScreen(uint32_t depth) {
    return Platform::FramebufferMode::Standard(depth, 320, 200);
}

Platform::FramebufferMode SmallScreen(uint32_t depth) {
    return Platform::FramebufferMode::Standard(depth, 64, 48);
}

void MarkForRepaint(FXWindow* window) {
    window->update();
    for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
        MarkForRepaint(c);
    }
}

void AppOnScreen::Type(const std::vector<uint8_t>& bytes) {
    for (const uint8_t byte : bytes) {
        ASSERT_TRUE(display.console.Type({byte}));
        RunQueued();
        Settle();
    }
}

void AppOnScreen::TypeAtOnce(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(display.console.Type(bytes));
    RunQueued();
}

void AppOnScreen::SendPacket(uint32_t buttons, int32_t dx, int32_t dy) {
    ASSERT_TRUE(mouse().SendPs2(buttons, dx, dy));
    RunQueued();
}

void AppOnScreen::PressLeft(uint8_t modifier) {
    if (modifier != 0) {
        Type({modifier});
    }
    SendPacket(Platform::kMouseLeft);
}

void AppOnScreen::ReleaseLeft(uint8_t modifier) {
    SendPacket(0);
    if (modifier != 0) {
        Type({static_cast<uint8_t>(modifier | ConsoleKeys::kRelease)});
    }
    clock.Advance(1000);
    Settle();
}

void AppOnScreen::AdvanceClock(uint64_t milliseconds) {
    clock.Advance(milliseconds);
    app.core()->handleTimeouts();
}

void AppOnScreen::Tap(uint8_t key, uint8_t modifier) {
    const auto release = [](uint8_t code) {
        return static_cast<uint8_t>(code | ConsoleKeys::kRelease);
    };
    if (modifier != 0) {
        Type({modifier, key, release(key), release(modifier)});
    } else {
        Type({key, release(key)});
    }
}

namespace {

// Moves the pointer by `step` of what is left on each axis, each move taken by `run`, until it
// is at (x, y); fails the test where it is not there after `moves` moves.
void MovePointerTo(Platform::ScriptedMouse& mouse, const std::function<void()>& run, int32_t x,
                   int32_t y, uint32_t buttons, int moves, int32_t (*step)(int32_t rest)) {
    for (int i = 0; i < moves; ++i) {
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        if (px == x && py == y) {
            return;
        }
        ASSERT_TRUE(mouse.SendPs2(buttons, step(x - px), step(y - py)));
        run();
    }
    FAIL() << "the pointer did not reach " << x << ", " << y;
}

}  // namespace

void StepPointerTo(Platform::ScriptedMouse& mouse, const std::function<void()>& run, int32_t x,
                   int32_t y, uint32_t buttons) {
    MovePointerTo(mouse, run, x, y, buttons, 100, [](int32_t rest) {
        return std::abs(rest) > 10 ? std::clamp(rest / 2, -127, 127) : std::clamp(rest, -5, 5);
    });
}

void AppOnScreen::PointerTo(int32_t x, int32_t y, uint32_t buttons) {
    StepPointerTo(
        mouse(), [this] { RunQueued(); }, x, y, buttons);
}

void AppOnScreen::WalkPointerTo(int32_t x, int32_t y, uint32_t buttons) {
    MovePointerTo(
        mouse(), [this] { RunQueued(); }, x, y, buttons, 400,
        [](int32_t rest) { return std::clamp(rest, -4, 4); });
}

std::vector<Received> AppOnScreen::Of(uint32_t type) const {
    std::vector<Received> of;
    for (const Received& received : log) {
        if (received.type == type) {
            of.push_back(received);
        }
    }
    return of;
}

}  // namespace ToolkitTesting
