// FXHeader as far as the skinned theme reads it: its items (place, width, shown, their own
// content drawing), the position offset, the active item and whether it is pressed. Everything
// else of the header and its items comes with the header itself.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/layout/fx_frame.h"

inline constexpr uint32_t HEADER_BUTTON = 0x8000;
inline constexpr uint32_t HEADER_VERTICAL = 0x10000;

class FXHeader;

class FXHeaderItem {
public:
    virtual ~FXHeaderItem() = default;
    // The item's content (caption, icon, sort arrow) over (x, y, w, h) of the device.
    virtual void draw(const FXHeader*, FXDC*, int32_t, int32_t, int32_t, int32_t) {}

    int32_t x = 0;  // from the header's left edge, the position offset included
    int32_t width = 0;
    bool shown = true;
};

class FXHeader : public FXFrame {
public:
    FXHeader(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
             int32_t h = 0)
        : FXFrame(parent, options, x, y, w, h) {}

    std::vector<FXHeaderItem*> items;  // not owned
    int32_t pos = 0;                   // the position offset
    int32_t active = -1;               // the item under a press
    bool pressed = false;
};
