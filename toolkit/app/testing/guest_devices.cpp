/*
 * Lets tests drive the toolkit on a guest machine's real console. GuestDevices must be built and
 * ready before an application is initialised, so that device paths resolve inside its sandbox. The
 * start functions then bring up a root window, SettleOnConsole drains painting and events, and
 * ShowSceneReady leaves a finished picture with its mark. GuestStepsTo and WriteGuestMoves work
 * apart from the application, turning target points into a file of mouse commands.
 */
#include "toolkit/app/testing/guest_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"

namespace ToolkitTesting {

GuestDevices::GuestDevices() {
    static constexpr struct {
        const char* variable;
        const char* link;
    } kDevices[] = {{"CORVALEN_GUEST_FB", "dev/fb0"},
                    {"CORVALEN_GUEST_TTY", "dev/tty0"},
                    {"CORVALEN_GUEST_MICE", "dev/input/mice"}};
    box_.MakeDir("dev/input");
    for (const auto& device : kDevices) {
        const char* path = std::getenv(device.variable);
        // A variable set to an empty text counts as missing; the return leaves `ready` false.
        if (path == nullptr || *path == '\0') {
            ADD_FAILURE() << device.variable << " is not set";
            return;
        }
        // symlink does not check that its target exists, so `ready` vouches for the links, not for
        // devices that open.
        if (::symlink(path, box_.File(device.link).c_str()) != 0) {
            ADD_FAILURE() << "cannot link " << device.link;
            return;
        }
    }
    // Reached only with all three links made, so a failed setup never redirects the path root. As
    // the later member, root_ is destroyed before the sandbox it points into.
    root_.emplace(box_.path());
    ready = true;
}

std::string GuestEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void InitWithDefaults(FXApp& app) {
    // Writable arrays, because argv holds plain char pointers, which string literals do not
    // convert to. The closing null is not counted in argc.
    char name[] = "guest";
    char defaults[] = "-defaults";
    char* argv[] = {name, defaults, nullptr};
    int32_t argc = 2;
    app.init(argc, argv);
}

void StartOnRoot(FXApp& app, FXWindow* root) {
    app.core()->setRootWindow(root);
    InitWithDefaults(app);
    root->layout();
    root->create();
}

FXWindow* StartOnNewRoot(FXApp& app) {
    auto* root =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    StartOnRoot(app, root);
    return root;
}

void SettleOnConsole(FXApp& app) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    while (app.peekEvent()) {
        app.runOneEvent();
    }
}

bool WriteGuestMoves(const std::string& file,
                     const std::vector<std::vector<std::pair<int32_t, int32_t>>>& paths) {
    std::FILE* moves = std::fopen(file.c_str(), "w");
    if (moves == nullptr) {
        ADD_FAILURE() << "cannot write " << file;
        return false;
    }
    for (const auto& path : paths) {
        for (const auto& [dx, dy] : path) {
            std::fprintf(moves, "mouse_move %d %d;", dx, dy);
        }
        // One line per path: (3, -2), (1, 0) gives "mouse_move 3 -2;mouse_move 1 0;". An empty
        // path still takes a line, so line numbers match path indexes.
        std::fprintf(moves, "\n");
    }
    std::fclose(moves);
    return true;
}

std::vector<std::pair<int32_t, int32_t>> GuestStepsTo(int32_t& x, int32_t& y,
                                                      std::pair<int32_t, int32_t> target) {
    std::vector<std::pair<int32_t, int32_t>> steps;
    while (x != target.first || y != target.second) {
        // Each axis is clamped by itself and rests once it arrives: from (0, 0) to (7, -2) the
        // steps are (3, -2), (3, 0), (1, 0).
        const int32_t dx = std::clamp(target.first - x, -3, 3);
        const int32_t dy = std::clamp(target.second - y, -3, 3);
        steps.emplace_back(dx, dy);
        x += dx;
        y += dy;
    }
    return steps;
}

void ShowReadyMark() {
    GrContext* context = GrScreenContext();
    context->setForeground(0x0000FF);
    context->fillRegion(GrRegion(GrRect{1024 - 24, 0, 1024, 16}));
}

void ShowSceneReady(FXApp& app, FXWindow* shell) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    GrSetCursor(nullptr);
    shell->repaint();
    // Must follow the repaint, which would otherwise paint over the mark.
    ShowReadyMark();
}

}  // namespace ToolkitTesting
