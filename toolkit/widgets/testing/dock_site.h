// A dock site for the tool-bar tests: a packer filling a 320 x 200 shell on a 32-bit stand-in
// screen (started with the arguments), and a separate shell as the wet dock that undocked bars
// move into.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/window/fx_shell.h"

namespace ToolkitTesting {

struct DockSite {
    explicit DockSite(std::vector<std::string> arguments = {})
        : screen(SceneScreen(32), std::move(arguments)) {
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        dock = new FXPacker(shell, 0, 0, 0, 320, 200);
        wet = new FXShell(&screen.app, 0, 0, 0, 60, 30);
    }
    ~DockSite() {
        delete shell;
        delete wet;
    }
    DockSite(const DockSite&) = delete;
    DockSite& operator=(const DockSite&) = delete;
    void Create() {
        Show(dock);
        shell->create();
        wet->create();
        shell->show();
        dock->position(0, 0, 320, 200);
        dock->layout();
        screen.Settle();
    }
    // Shows the window and the composites inside it (boxes and grips are shown from the start).
    static void Show(FXWindow* w) {
        w->show();
        for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) {
            Show(c);
        }
    }
    AppOnScreen screen;
    FXShell* shell;
    FXPacker* dock;
    FXShell* wet;
};

}  // namespace ToolkitTesting
