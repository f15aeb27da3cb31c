// What the scenes of the list tests share: a shell over the screen with a recording target (that
// takes nothing) beside it, and the list placed in the shell at (10, 10), 200 x 160, with the
// focus. The scene makes its list and items between the two steps.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"

namespace ToolkitTesting {

class ListSceneBase {
public:
    // The target below the shell, and the shell (320 x 180 at the screen's corner).
    explicit ListSceneBase(AppOnScreen& screen);
    ~ListSceneBase();
    ListSceneBase(const ListSceneBase&) = delete;
    ListSceneBase& operator=(const ListSceneBase&) = delete;

    // The shell created and shown, the list placed with the focus, and the log cleared.
    void Show(FXWindow* list);
    // The messages of these types that the target got, in order.
    std::vector<const Received*> Heard(std::initializer_list<uint32_t> types) const;

    AppOnScreen& screen;
    RecordingWindow* target;
    FXShell* shell;
};

}  // namespace ToolkitTesting
