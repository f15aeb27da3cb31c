// A container window in a shell over the graphics layer's stand-in screen, for the tests of the
// terminals and of the browser view: the window covers the shell, has no scroll bars unless
// asked, counts the layout requests that reach it and may claim a content size (so that it
// can be scrolled).
//
//     ViewsTesting::Screen screen(160, 100);
//     auto* window = new ViewsTesting::CountingWindow(screen.shell, 0);
//     screen.Show(window);
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/views/fxq_container_window.h"

namespace ViewsTesting {

class CountingWindow : public FXQContainerWindow {
public:
    CountingWindow(FXComposite* parent, uint32_t options) : FXQContainerWindow(parent, options) {}
    void recalc() override {
        ++recalcs;
        FXQContainerWindow::recalc();
    }
    int32_t getContentWidth() override { return contentW > 0 ? contentW : getWidth(); }
    int32_t getContentHeight() override { return contentH > 0 ? contentH : getHeight(); }

    int recalcs = 0;
    int32_t contentW = 0;
    int32_t contentH = 0;
};

class Screen {
public:
    Screen(int32_t width, int32_t height, uint32_t depth = 32);
    ~Screen();

    // Creates the shell with the window in it, lays the window over the whole shell and paints.
    void Show(FXWindow* window);
    // Runs the update and paint passes until nothing is left.
    void Settle();
    // The screen as a PNG file of the sandbox.
    std::string Shot(const std::string& name);
    // A file name in the sandbox.
    std::string Path(const std::string& name) const;
    // The part of the screen not painted yet (screen coordinates).
    FXRegion Unpainted() const;

    int32_t width;
    int32_t height;
    ToolkitTesting::AppOnScreen app;
    FXShell* shell = nullptr;
};

}  // namespace ViewsTesting
