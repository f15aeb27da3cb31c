// The scene of many widget tests: the stand-in application on the scene screen (320 x 200) at a
// depth, started with the arguments given, without the pointer's cursor, and a shell over the
// whole screen. The shell is not created yet, so that a test can choose the look first; the
// scene deletes it.
//
//     ToolkitTesting::ShellScene scene(16);
//     auto* list = new FXList(scene.shell, ...);
//     scene.shell->create();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"

namespace ToolkitTesting {

struct ShellScene {
    explicit ShellScene(uint32_t depth = 32, std::vector<std::string> arguments = {});
    ~ShellScene();
    ShellScene(const ShellScene&) = delete;
    ShellScene& operator=(const ShellScene&) = delete;

    AppOnScreen screen;
    FXShell* shell = nullptr;
};

}  // namespace ToolkitTesting
