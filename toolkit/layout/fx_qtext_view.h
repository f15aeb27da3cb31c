// FXQTextView: the program's rich-text view, a scroll area around laid-out page text with a
// margin on each side. This part holds what the scroll area side gives the view: its margins and
// the repaint of a piece of laid-out text; the layout itself comes with the rich-text engine.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_scroll_area.h"

struct FXRectangle;

class FXQTextView : public FXScrollArea {
    FXDECLARE(FXQTextView)
public:
    FXQTextView(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                int32_t w = 0, int32_t h = 0);

    // Marks the rectangle of laid-out text (content coordinates) for repaint where it shows now.
    void updateContentRect(const FXRectangle& rectangle);

    // Around the laid-out text, in pixels.
    int32_t marginLeft = 4;
    int32_t marginRight = 4;
    int32_t marginTop = 4;
    int32_t marginBottom = 4;

protected:
    FXQTextView() = default;
};
