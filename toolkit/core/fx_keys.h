// The key symbols and modifier bits of key events, as the graphics layer delivers them: the X
// Window System's key symbols, with bit 15 cleared for the keypad keys. Every widget, hot key and
// accelerator names its keys from here.
#pragma once

#include <cstdint>

// Modifier bits of an event's state (and of a hot key's high half).
inline constexpr uint32_t KEY_SHIFT_MASK = 0x1;
inline constexpr uint32_t KEY_CONTROL_MASK = 0x4;
inline constexpr uint32_t KEY_ALT_MASK = 0x8;

inline constexpr uint32_t KEY_space = 0x20;
inline constexpr uint32_t KEY_BackSpace = 0xFF08;
inline constexpr uint32_t KEY_Tab = 0xFF09;
inline constexpr uint32_t KEY_Return = 0xFF0D;
inline constexpr uint32_t KEY_Escape = 0xFF1B;
// The Delete key of this system's keyboard layouts.
inline constexpr uint32_t KEY_Delete = 0xFF1C;
// The X Window System's own Delete symbol, which the text field takes as Delete too.
inline constexpr uint32_t KEY_XDelete = 0xFFFF;
inline constexpr uint32_t KEY_Home = 0xFF50;
inline constexpr uint32_t KEY_Left = 0xFF51;
inline constexpr uint32_t KEY_Up = 0xFF52;
inline constexpr uint32_t KEY_Right = 0xFF53;
inline constexpr uint32_t KEY_Down = 0xFF54;
inline constexpr uint32_t KEY_Page_Up = 0xFF55;
inline constexpr uint32_t KEY_Page_Down = 0xFF56;
inline constexpr uint32_t KEY_End = 0xFF57;
inline constexpr uint32_t KEY_Insert = 0xFF63;
inline constexpr uint32_t KEY_Menu = 0xFF67;
inline constexpr uint32_t KEY_Cancel = 0xFF69;
inline constexpr uint32_t KEY_BackTab = 0xFE20;
// Function key n is KEY_F1 + n - 1.
inline constexpr uint32_t KEY_F1 = 0xFFBE;
inline constexpr uint32_t KEY_F5 = 0xFFC2;
inline constexpr uint32_t KEY_F10 = 0xFFC7;
inline constexpr uint32_t KEY_Shift_L = 0xFFE1;
inline constexpr uint32_t KEY_Shift_R = 0xFFE2;
inline constexpr uint32_t KEY_Control_L = 0xFFE3;
inline constexpr uint32_t KEY_Control_R = 0xFFE4;
inline constexpr uint32_t KEY_Alt_L = 0xFFE9;
inline constexpr uint32_t KEY_Alt_R = 0xFFEA;

// The keypad keys.
inline constexpr uint32_t KEY_KP_Space = 0x7F80;
inline constexpr uint32_t KEY_KP_Enter = 0x7F8D;
inline constexpr uint32_t KEY_KP_Home = 0x7F95;
inline constexpr uint32_t KEY_KP_Left = 0x7F96;
inline constexpr uint32_t KEY_KP_Up = 0x7F97;
inline constexpr uint32_t KEY_KP_Right = 0x7F98;
inline constexpr uint32_t KEY_KP_Down = 0x7F99;
inline constexpr uint32_t KEY_KP_Page_Up = 0x7F9A;
inline constexpr uint32_t KEY_KP_Page_Down = 0x7F9B;
inline constexpr uint32_t KEY_KP_End = 0x7F9C;
inline constexpr uint32_t KEY_KP_Insert = 0x7F9E;
inline constexpr uint32_t KEY_KP_Delete = 0x7F9F;
inline constexpr uint32_t KEY_KP_Multiply = 0x7FAA;
inline constexpr uint32_t KEY_KP_Add = 0x7FAB;
inline constexpr uint32_t KEY_KP_Subtract = 0x7FAD;
