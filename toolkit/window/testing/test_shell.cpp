/*
 * Builds the shell that widget tests run in, hands events to widgets with the fixture's target as
 * sender, and logs the messages that reach that target's default handler.
 */
#include "toolkit/window/testing/test_shell.h"

namespace ToolkitTesting {

FXComposite* MakeTestShell(AppOnScreen& screen, int32_t width, int32_t height) {
    auto* shell = new FXComposite(screen.root, 0, 0, 0, width, height);
    shell->setFlags(FLAG_SHELL);
    shell->show();
    shell->create();
    shell->layout();
    return shell;
}

ValueWidgetTest::ValueWidgetTest() : screen(Platform::FramebufferMode::Standard(32, 300, 240)) {
    shell = MakeTestShell(screen, 300, 240);
}

// The body runs before members are destroyed, so the shell goes while `screen` and `target` still
// exist.
ValueWidgetTest::~ValueWidgetTest() {
    delete shell;
}

int32_t ValueWidgetTest::Send(FXWindow* window, uint32_t type, FXEvent event) {
    // `event` is this call's own copy, so its address is valid only until `handle` returns.
    return window->handle(&target, FXSEL(type, 0), &event);
}

int32_t ValueTarget::onDefault(FXObject*, FXSelector selector, void* argument) {
    // Logged before `takes` is checked, so messages answered with 0 are recorded too; the argument
    // keeps only its low 32 bits.
    got.push_back({FXSELTYPE(selector), FXSELID(selector),
                   static_cast<int32_t>(reinterpret_cast<intptr_t>(argument))});
    for (const uint32_t type : takes) {
        if (type == FXSELTYPE(selector)) {
            return 1;
        }
    }
    return 0;
}

std::vector<int32_t> ValueTarget::of(uint32_t type) const {
    std::vector<int32_t> out;
    for (const Message& m : got) {
        if (m.type == type) {
            out.push_back(m.value);
        }
    }
    return out;
}

FXEvent KeyEvent(uint32_t code, uint32_t state) {
    FXEvent event;
    event.code = code;
    event.state = state;
    return event;
}

}  // namespace ToolkitTesting
