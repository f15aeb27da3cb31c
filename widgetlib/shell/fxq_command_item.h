// FXQCommandItem: one command the shell window offers in a menu, a tool bar or the task bar, as
// the resource document describes it: the verb it runs, its texts, its icon file names and a few
// flags. An empty verb stands for a separator.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/text/fx_string.h"

// The words of a command item's "flags" attribute.
inline constexpr uint32_t COMMAND_DEFAULT = 0x1;
inline constexpr uint32_t COMMAND_AUTOHIDE = 0x2;
inline constexpr uint32_t COMMAND_TEXT_ALWAYS = 0x4;
inline constexpr uint32_t COMMAND_NO_BROWSER = 0x8;

// The application's shared icons of command items and category records are asked by name with
// these options, opaque black as the transparent colour.
inline constexpr uint32_t kCommandIconOptions = 0x208;
inline constexpr uint32_t kCommandIconTransparent = 0xFF000000;

// Icon sizes of a command item and of a category record.
enum FXQIconSize : int32_t {
    ICONSIZE_SMALL = 0,
    ICONSIZE_MEDIUM = 1,
    ICONSIZE_LARGE = 2,
    ICONSIZE_EXTRA = 3
};

struct FXQCommandItem {
    std::string verb;
    int32_t number = 0;
    // The caption: caption, accelerator and help sections separated by tabs, '&' marks the hot key.
    FXString title;
    // The tool tip and the status-line help.
    FXString description;
    FXString help;
    // Icon file names in the resource archive, by FXQIconSize; empty: none.
    std::string iconNames[4];
    uint32_t flags = 0;
};
