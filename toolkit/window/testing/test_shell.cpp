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

FXEvent KeyEvent(uint32_t code, uint32_t state) {
    FXEvent event;
    event.code = code;
    event.state = state;
    return event;
}

}  // namespace ToolkitTesting
