// What the widget scenes of the guest checks and their stand-ins share: the start on the guest's
// root window, the black screen with the ready mark the host waits for, and the pointer's path
// in moves small enough not to be accelerated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/window/fx_paint_device.h"

namespace ToolkitTesting {

// Opens the application (with "-defaults") over the root window, which becomes the core's root
// and is laid out and created.
inline void StartOnRoot(FXApp& app, FXWindow* root) {
    app.core()->setRootWindow(root);
    char name[] = "guest";
    char defaults[] = "-defaults";
    char* argv[] = {name, defaults, nullptr};
    int32_t argc = 2;
    app.init(argc, argv);
    root->layout();
    root->create();
}

// The pointer's path from (x, y) to the target in moves of at most 3 pixels; (x, y) ends at the
// target.
inline std::vector<std::pair<int32_t, int32_t>> GuestStepsTo(int32_t& x, int32_t& y,
                                                             std::pair<int32_t, int32_t> target) {
    std::vector<std::pair<int32_t, int32_t>> steps;
    while (x != target.first || y != target.second) {
        const int32_t dx = std::clamp(target.first - x, -3, 3);
        const int32_t dy = std::clamp(target.second - y, -3, 3);
        steps.emplace_back(dx, dy);
        x += dx;
        y += dy;
    }
    return steps;
}

// The root window painted black (1024 x 768).
inline void PaintBlack(FXWindow* root) {
    FXPaintDevice* dc = FXPaintDevice::beginWindow(root);
    dc->setForeground(0xFF000000);
    dc->fillRectangle(0, 0, 1024, 768);
    FXPaintDevice::endAndDelete(dc);
}

// The red mark in the top right corner that tells the host the scene is up.
inline void ShowReadyMark() {
    GrContext* context = GrScreenContext();
    context->setForeground(0x0000FF);
    context->fillRegion(GrRegion(GrRect{1024 - 24, 0, 1024, 16}));
}

// The scene's shell up on the console: everything painted once, no pointer drawn, the shell
// painted again over the black screen, and the ready mark.
inline void ShowSceneReady(FXApp& app, FXWindow* shell) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    GrSetCursor(nullptr);
    shell->repaint();
    ShowReadyMark();
}

}  // namespace ToolkitTesting
