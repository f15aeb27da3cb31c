// Selectors: the 32-bit name of a message, its type in the high 16 bits and the message id in the
// low 16 bits, and the selector types the toolkit sends.
#pragma once

#include <cstdint>

using FXSelector = uint32_t;

// A selector from its type and id.
constexpr FXSelector FXSEL(uint32_t type, uint32_t id) {
    return (type << 16) | (id & 0xFFFFu);
}
constexpr uint32_t FXSELTYPE(FXSelector selector) {
    return selector >> 16;
}
constexpr uint32_t FXSELID(FXSelector selector) {
    return selector & 0xFFFFu;
}

// Selector types. Input types 1 to 11 and 37 carry the application's current event record.
// Types 24, 25, 52, 77 to 80 and 83 are never sent and have no name.
enum FXSelType : uint32_t {
    SEL_NONE = 0,
    SEL_KEY_PRESS = 1,
    SEL_KEY_RELEASE = 2,
    SEL_LEFT_BUTTON_PRESS = 3,
    SEL_LEFT_BUTTON_RELEASE = 4,
    SEL_MIDDLE_BUTTON_PRESS = 5,
    SEL_MIDDLE_BUTTON_RELEASE = 6,
    SEL_RIGHT_BUTTON_PRESS = 7,
    SEL_RIGHT_BUTTON_RELEASE = 8,
    SEL_MOTION = 9,
    SEL_ENTER = 10,
    SEL_LEAVE = 11,
    SEL_FOCUS_IN = 12,
    SEL_FOCUS_OUT = 13,
    SEL_KEYMAP = 14,  // to the root window; argument: the keyboard-state data
    SEL_UNGRABBED = 15,
    SEL_CREATE = 16,   // the window's screen surface was made
    SEL_DESTROY = 17,  // the window's screen surface was destroyed
    SEL_UNMAP = 18,
    SEL_MAP = 19,
    SEL_CONFIGURE = 20,  // the event record holds the new rectangle
    SEL_SELECTION_LOST = 21,
    SEL_SELECTION_GAINED = 22,
    SEL_SELECTION_REQUEST = 23,
    SEL_CLOSE = 26,
    SEL_CLOSE_QUERY = 27,  // answering 0 vetoes the close
    SEL_DISPOSE = 28,      // destroy yourself; with a null argument delete yourself too
    SEL_MINIMIZE = 29,
    SEL_RESTORE = 30,
    SEL_MAXIMIZE = 31,
    SEL_UPDATE = 32,  // GUI update pass: fetch your state from your target
    SEL_COMMAND = 33,
    SEL_CLICKED = 34,
    SEL_DOUBLE_CLICKED = 35,
    SEL_TRIPLE_CLICKED = 36,
    SEL_MOUSE_WHEEL = 37,
    SEL_CHANGED = 38,  // a value changes while it is still changing
    SEL_VERIFY = 39,   // non-zero rejects the new text
    SEL_DESELECTED = 40,
    SEL_SELECTED = 41,
    SEL_INSERTED = 42,
    SEL_REPLACED = 43,
    SEL_DELETED = 44,
    SEL_OPENED = 45,
    SEL_CLOSED = 46,
    SEL_EXPANDED = 47,
    SEL_COLLAPSED = 48,
    SEL_BEGIN_DRAG = 49,
    SEL_END_DRAG = 50,
    SEL_DRAGGED = 51,
    SEL_TIMEOUT = 53,  // to the timer's target with the timer's id
    SEL_SIGNAL = 54,   // argument: the signal number
    SEL_CLIPBOARD_LOST = 55,
    SEL_CLIPBOARD_GAINED = 56,
    SEL_CLIPBOARD_REQUEST = 57,
    SEL_CHORE = 58,  // to the chore's target with the chore's id
    SEL_FOCUS_SELF = 59,
    SEL_FOCUS_RIGHT = 60,
    SEL_FOCUS_LEFT = 61,
    SEL_FOCUS_DOWN = 62,
    SEL_FOCUS_UP = 63,
    SEL_FOCUS_HOME = 64,
    SEL_FOCUS_END = 65,
    SEL_FOCUS_NEXT = 66,
    SEL_FOCUS_PREVIOUS = 67,
    SEL_DRAG_AND_DROP_ENTER = 68,
    SEL_DRAG_AND_DROP_LEAVE = 69,
    SEL_DRAG_AND_DROP_DROP = 70,
    SEL_DRAG_AND_DROP_MOTION = 71,
    SEL_DRAG_AND_DROP_REQUEST = 72,
    SEL_MENU_ITEM_ACTIVATE = 73,  // argument 0: become active; non-zero: a probe
    SEL_MENU_ITEM_DEACTIVATE = 74,
    SEL_RADIO_CHECKED = 75,
    SEL_RADIO_UNCHECK = 76,
    SEL_DISPLAY_CHANGED = 81,    // to the root window with the screen mode record
    SEL_RESOURCES_CHANGED = 82,  // to the root window with the list of change records
    SEL_MODAL_STATE = 84,        // argument 1: a loop serving the window began; 0: it ended
};
