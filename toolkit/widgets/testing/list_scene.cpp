/*
 * Makes the target and shell first, then realises and focuses the list that the test has built,
 * and filters the screen's log by target and type.
 */
#include "toolkit/widgets/testing/list_scene.h"

#include <algorithm>

#include "toolkit/app/fx_app_core.h"

namespace ToolkitTesting {

ListSceneBase::ListSceneBase(AppOnScreen& screen) : screen(screen) {
    target = screen.Child(0, 190, 10, 10);
    target->answer = 0;
    shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
}

ListSceneBase::~ListSceneBase() {
    delete shell;
}

void ListSceneBase::Show(FXWindow* list) {
    shell->create();
    shell->show();
    list->position(10, 10, 200, 160);
    screen.app.core()->setFocusWindow(shell);
    list->setFocus();
    screen.Settle();
    // Cleared after settling, so that messages from showing and focusing do not count.
    screen.log.clear();
}

// The pointers lead into the screen's log, so clearing it ends their use.
std::vector<const Received*> ListSceneBase::Heard(std::initializer_list<uint32_t> types) const {
    std::vector<const Received*> out;
    for (const Received& r : screen.log) {
        if (r.window == target && std::find(types.begin(), types.end(), r.type) != types.end()) {
            out.push_back(&r);
        }
    }
    return out;
}

}  // namespace ToolkitTesting
