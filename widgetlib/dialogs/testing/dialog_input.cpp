/*
 * Clicks on windows through the scripted mouse: the pointer is stepped to the window's middle and
 * a press and a release are sent, with the loop run after each.
 */
#include "widgetlib/dialogs/testing/dialog_input.h"

#include <gtest/gtest.h>

#include "toolkit/app/testing/app_on_screen.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace WidgetlibTesting {

void RunInput(QuelmarOnScreen& screen) {
    ToolkitTesting::RunQueuedInput([&screen] { screen.Settle(); });
}

void ClickOn(QuelmarOnScreen& screen, FXWindow* window) {
    // Laid out first, so that the window is where it will be clicked.
    screen.Settle();
    int32_t x = 0;
    int32_t y = 0;
    screen.root->translateCoordinatesFrom(x, y, window, window->getWidth() / 2,
                                          window->getHeight() / 2);
    ToolkitTesting::StepPointerTo(
        *screen.display.mouse, [&screen] { RunInput(screen); }, x, y, 0);
    ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    RunInput(screen);
    // No buttons and no movement: the release. The press has already been taken by then, so the
    // two arrive as separate events.
    ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
    RunInput(screen);
}

}  // namespace WidgetlibTesting
