// Input for the dialogs' tests: the scripted mouse clicks the middle of a window, and the
// application's loop takes what was typed or moved.
#pragma once

class FXWindow;

namespace WidgetlibTesting {

class QuelmarOnScreen;

// Runs the loop until the input typed or moved has been taken.
void RunInput(QuelmarOnScreen& screen);
// Lays out what is pending, moves the pointer to the window's middle and clicks the left
// button there.
void ClickOn(QuelmarOnScreen& screen, FXWindow* window);

}  // namespace WidgetlibTesting
