// The first steps widgets take alike on a key or a button press: the tip goes, a press takes
// the focus and the grab, and the target hears of the event before the widget acts on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "toolkit/core/fx_selector.h"

class FXWindow;

// The target's answer to an event offered under the widget's message id: whether it took the
// event (the widget then leaves the event to it).
bool fxtargettakes(FXWindow* widget, uint32_t type, void* argument);

// The left button on a push, check, radio or arrow button: the focus to it and no tip; unless it
// is disabled or pressed already, the grab. Answers whether the button goes on to the press.
bool fxbuttonpressgrabs(FXWindow* widget, void* argument);

// The left button's press on a button: refused (0) when it is disabled or pressed already;
// taken (1) when the target takes it; else `press` presses the button (1).
template <class Press>
int32_t fxbuttonpress(FXWindow* widget, void* argument, Press press) {
    if (!fxbuttonpressgrabs(widget, argument)) {
        return 0;
    }
    if (!fxtargettakes(widget, SEL_LEFT_BUTTON_PRESS, argument)) {
        press();
    }
    return 1;
}

// The left button's release on a push or check button: the grab goes; refused (0) when the
// button is disabled or not pressed; taken (1) when the target takes it; else `finish` ends the
// press (1).
bool fxbuttonreleaseends(FXWindow* widget);
template <class Finish>
int32_t fxbuttonrelease(FXWindow* widget, void* argument, Finish finish) {
    if (!fxbuttonreleaseends(widget)) {
        return 0;
    }
    if (!fxtargettakes(widget, SEL_LEFT_BUTTON_RELEASE, argument)) {
        finish();
    }
    return 1;
}

// A key: no tip. Answers whether the widget is enabled.
bool fxkeybegins(FXWindow* widget);

// A button press: no tip, the focus to the widget where `takeFocus`, and when the widget is
// enabled the grab. Answers whether the widget is enabled.
bool fxpressbegins(FXWindow* widget, void* argument, bool takeFocus = true);

// The steps before a widget acts on a key of its own (`type` SEL_KEY_PRESS or SEL_KEY_RELEASE):
// a press ends the tip; refused (0) when the widget is disabled or `refused`; taken (1) when the
// target takes it; refused (0) when it is not one of the widget's keys (`ours`). Answers -1 where
// the widget goes on to act on the key.
int32_t fxkeyanswer(FXWindow* widget, uint32_t type, void* argument, bool refused, bool ours);

// A key of the widget's own (see fxkeyanswer): where it goes on, `act` acts on it and the answer
// is 1, or what `act` answers where it answers.
template <class Act>
int32_t fxkey(FXWindow* widget, uint32_t type, void* argument, bool refused, bool ours, Act act) {
    const int32_t answer = fxkeyanswer(widget, type, argument, refused, ours);
    if (answer >= 0) {
        return answer;
    }
    if constexpr (std::is_void_v<decltype(act())>) {
        act();
        return 1;
    } else {
        return act();
    }
}
