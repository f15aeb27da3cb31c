// The colour-name table: 658 colour names of the message catalog, sorted by case-folded name,
// with their colours. 657 are the names of the X Window System colour database; "None" (index
// 490) is transparent.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"

struct FXColorName {
    FXString name;
    FXColor color;
};

inline constexpr int32_t kColorNameCount = 658;

// The table, its names read from the catalog on first use (the catalog is loaded before main).
const FXColorName* fxcolornames();
