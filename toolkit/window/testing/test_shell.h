// The shell that the widget tests place their widgets in: a composite over the stand-in
// application's root, and widgets placed in it at a set geometry.
//
//     shell = ToolkitTesting::MakeTestShell(screen, 200, 60);
//     auto* button = ToolkitTesting::Place(new FXButton(shell, ...), 10, 10, 80, 24);
#pragma once

#include <cstdint>

#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_composite.h"

namespace ToolkitTesting {

// A shell of the size at the root's corner: shown, created and laid out. The test deletes it.
FXComposite* MakeTestShell(AppOnScreen& screen, int32_t width, int32_t height);

// The widget created, positioned, laid out and shown.
template <class T>
T* Place(T* widget, int x, int y, int w, int h) {
    widget->create();
    widget->position(x, y, w, h);
    widget->layout();
    widget->show();
    return widget;
}

// A key event with the code and the modifier state.
FXEvent KeyEvent(uint32_t code, uint32_t state = 0);

}  // namespace ToolkitTesting
