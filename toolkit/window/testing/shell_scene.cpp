#include "toolkit/window/testing/shell_scene.h"

#include <utility>

#include "graphics/cursor/gr_cursor.h"

namespace ToolkitTesting {

ShellScene::ShellScene(uint32_t depth, std::vector<std::string> arguments)
    : screen(SceneScreen(depth), std::move(arguments)) {
    GrSetCursor(nullptr);
    shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
}

ShellScene::~ShellScene() {
    delete shell;
}

}  // namespace ToolkitTesting
