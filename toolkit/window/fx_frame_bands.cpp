/*
 * Draws the border of a framed widget as one-pixel bands just inside its rectangle, and tells how
 * thick that border is. DrawFrameBands looks the style up in a table and calls its painter, which
 * fills bands one colour at a time. Bands may overlap at the corners, where the later colour wins,
 * so the order of the fills is part of each look.
 */
#include "toolkit/window/fx_frame_bands.h"

#include <initializer_list>

#include "toolkit/paint/fx_dc.h"

int32_t FrameBorderWidth(uint32_t options) {
    // The 0x4000 bit is tested first and outweighs the other two: 0x5000 gives 2, 0x2000 gives 1
    // and 0 gives 0.
    if ((options & 0x4000) != 0) {
        return 2;
    }
    return (options & 0x3000) != 0 ? 1 : 0;
}

namespace {

struct Band {
    int32_t x, y, w, h;
};

void Fill(FXDC* dc, FXColor color, std::initializer_list<Band> bands) {
    dc->setForeground(color);
    for (const Band& b : bands) {
        dc->fillRectangle(b.x, b.y, b.w, b.h);
    }
}

void Sunken(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Both colours cover the top right and bottom left pixels; hilite is filled last and keeps
    // them.
    Fill(dc, c.shadow, {{x, y, w, 1}, {x, y, 1, h}});
    Fill(dc, c.hilite, {{x, y + h - 1, w, 1}, {x + w - 1, y, 1, h}});
}

void Raised(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    Fill(dc, c.shadow, {{x, y + h - 1, w, 1}, {x + w - 1, y, 1, h}});
    Fill(dc, c.hilite, {{x, y, w, 1}, {x, y, 1, h}});
}

void Line(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc->setForeground(c.border);
    // The outline's far edges lie at x + w - 1 and y + h - 1, so a width of 10 is passed as 9.
    dc->drawRectangle(x, y, w - 1, h - 1);
}

// The last two hilite bands run one pixel along and past the rectangle; the context clips them.
void Groove(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    Fill(dc, c.shadow,
         {{x, y, w, 1}, {x, y, 1, h}, {x + 1, y + h - 2, w - 2, 1}, {x + w - 2, y + 1, 1, h - 2}});
    Fill(dc, c.hilite,
         {{x + 1, y + 1, w - 2, 1},
          {x + 1, y + 1, 1, h - 2},
          {x + 1, y + h - 1, w, 1},
          {x + w - 1, y + 1, 1, h}});
}

void DoubleSunken(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The top and left bands stop short of the far edges: with w = 10 shadow ends at x + 8 and
    // border at x + 7, leaving x + 9 to hilite and x + 8 to base.
    Fill(dc, c.shadow, {{x, y, w - 1, 1}, {x, y, 1, h - 1}});
    Fill(dc, c.border, {{x + 1, y + 1, w - 3, 1}, {x + 1, y + 1, 1, h - 3}});
    Fill(dc, c.hilite, {{x, y + h - 1, w, 1}, {x + w - 1, y, 1, h}});
    Fill(dc, c.base, {{x + 1, y + h - 2, w - 2, 1}, {x + w - 2, y + 1, 1, h - 2}});
}

void DoubleRaised(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    Fill(dc, c.hilite, {{x, y, w - 1, 1}, {x, y, 1, h - 1}});
    Fill(dc, c.base, {{x + 1, y + 1, w - 2, 1}, {x + 1, y + 1, 1, h - 2}});
    // The right band reaches down into the bottom row, where the border fill after it covers that
    // pixel.
    Fill(dc, c.shadow, {{x + 1, y + h - 2, w - 2, 1}, {x + w - 2, y + 1, 1, h - 1}});
    Fill(dc, c.border, {{x, y + h - 1, w, 1}, {x + w - 1, y, 1, h}});
}

void Ridge(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    Fill(dc, c.hilite,
         {{x, y, w, 1}, {x, y, 1, h}, {x + 1, y + h - 2, w - 2, 1}, {x + w - 2, y + 1, 1, h - 2}});
    // The w - 3 and h - 3 keep these inner bands off the ends of the inner hilite bands drawn
    // before them.
    Fill(dc, c.shadow,
         {{x + 1, y + 1, w - 3, 1},
          {x + 1, y + 1, 1, h - 3},
          {x, y + h - 1, w, 1},
          {x + w - 1, y, 1, h}});
}

// The band painter of each frame style; a style not listed draws nothing.
struct StylePainter {
    uint32_t style;
    void (*paint)(FXDC* dc, const FXFrameColors& c, int32_t x, int32_t y, int32_t w, int32_t h);
};

constexpr StylePainter kStylePainters[] = {
    {FRAME_SUNKEN, Sunken},
    {FRAME_RAISED, Raised},
    {FRAME_LINE, Line},
    {FRAME_GROOVE, Groove},
    {FRAME_DOUBLE_SUNKEN, DoubleSunken},
    {FRAME_DOUBLE_RAISED, DoubleRaised},
    {FRAME_RIDGE, Ridge},
};

}  // namespace

void DrawFrameBands(FXDC* dc, uint32_t style, const FXFrameColors& colors, int32_t x, int32_t y,
                    int32_t w, int32_t h) {
    for (const StylePainter& row : kStylePainters) {
        // The mask drops the option bits that are not part of the frame style, so a widget's whole
        // options can be passed.
        if (row.style == (style & FRAME_MASK)) {
            row.paint(dc, colors, x, y, w, h);
            return;
        }
    }
}
