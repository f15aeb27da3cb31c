// FXDragCorner as far as the skinned theme reads it: a small window in a corner whose glyph the
// theme draws over its back colour. Its dragging comes with the drag corner itself.
#pragma once

#include "toolkit/app/fx_window.h"

class FXDragCorner : public FXWindow {
public:
    explicit FXDragCorner(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                          int32_t w = 0, int32_t h = 0)
        : FXWindow(parent, options, x, y, w, h) {}
};
