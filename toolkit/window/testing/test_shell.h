// The shell that the widget tests place their widgets in: a composite over the stand-in
// application's root, and widgets placed in it at a set geometry.
//
//     shell = ToolkitTesting::MakeTestShell(screen, 200, 60);
//     auto* button = ToolkitTesting::Place(new FXButton(shell, ...), 10, 10, 80, 24);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// Records the messages it gets with the argument as a number (a value widget's position); answers
// 1 to the types listed in `takes`, 0 to the rest.
class ValueTarget : public FXObject {
public:
    struct Message {
        uint32_t type;
        uint32_t id;
        int32_t value;
    };
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;
    // The values of the messages of one type, in order.
    std::vector<int32_t> of(uint32_t type) const;

    std::vector<Message> got;
    std::vector<uint32_t> takes;
};

// The fixture of a value widget's tests (scroll bars, sliders): the stand-in application on a
// 300 x 240 screen at 32 bits, a test shell over it, and the target of the widgets.
class ValueWidgetTest : public ::testing::Test {
protected:
    ValueWidgetTest();
    ~ValueWidgetTest() override;
    // The event handed to the window as a message of the type, from the target.
    int32_t Send(FXWindow* window, uint32_t type, FXEvent event);

    AppOnScreen screen;
    FXComposite* shell = nullptr;
    ValueTarget target;
};

// A key event with the code and the modifier state.
FXEvent KeyEvent(uint32_t code, uint32_t state = 0);

}  // namespace ToolkitTesting
