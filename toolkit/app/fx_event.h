// FXEvent: the application's one event record, the argument of input messages.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

// Button bits the toolkit keeps in the state word, and the mark of a modifier key pressed
// right after another key.
inline constexpr uint32_t LEFTBUTTONMASK = 0x80;
inline constexpr uint32_t MIDDLEBUTTONMASK = 0x100;
inline constexpr uint32_t RIGHTBUTTONMASK = 0x200;
inline constexpr uint32_t FX_MODIFIER_AFTER_KEY = 0x800;

struct FXEvent {
    // Selector type of the message being sent.
    uint32_t type = 0;
    // Milliseconds; 0 for pointer motion and button releases.
    uint32_t time = 0;
    int16_t win_x = 0;
    int16_t win_y = 0;
    int16_t root_x = 0;
    int16_t root_y = 0;
    uint32_t state = 0;
    // Key symbol for keys, 1/2/3 for buttons, 0 for motion and crossings.
    uint32_t code = 0;
    FXString text;
    int32_t last_x = 0;
    int32_t last_y = 0;
    int32_t click_x = 0;
    int32_t click_y = 0;
    uint32_t click_time = 0;
    uint32_t click_button = 0;
    int32_t click_count = 0;
    bool moved = false;
    int16_t rect_x = 0;
    int16_t rect_y = 0;
    int16_t rect_w = 0;
    int16_t rect_h = 0;
    bool synthetic = false;
    // The drag type a selection, clipboard or drag-and-drop request asks for.
    uint32_t target = 0;
};
