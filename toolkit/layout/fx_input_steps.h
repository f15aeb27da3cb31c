// The first steps widgets take alike on a key or a button press: the tip goes, a press takes
// the focus and the grab, and the target hears of the event before the widget acts on it.
#pragma once

#include <cstdint>

class FXWindow;

// The target's answer to an event offered under the widget's message id: whether it took the
// event (the widget then leaves the event to it).
bool fxtargettakes(FXWindow* widget, uint32_t type, void* argument);

// A key: no tip. Answers whether the widget is enabled.
bool fxkeybegins(FXWindow* widget);

// A button press: no tip, the focus to the widget where `takeFocus`, and when the widget is
// enabled the grab. Answers whether the widget is enabled.
bool fxpressbegins(FXWindow* widget, void* argument, bool takeFocus = true);
