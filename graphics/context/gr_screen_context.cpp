// The screen contexts' base: the framebuffer's geometry, the stipple phase and the drawing
// bracket.
#include "graphics/context/gr_screen_context.h"

#include "graphics/screen/gr_display_facts.h"
#include "graphics/screen/gr_screen.h"

GrScreenContextBase::GrScreenContextBase(const GrRegion& visible, int32_t x, int32_t y)
    : GrContextPlacement<GrContext>(visible, x, y),
      address_(GrScreenAddress()),
      lineLength_(GrScreenLineLength()),
      width_(GrScreenWidth()),
      height_(GrScreenHeight()),
      ditherRows_(GrScreenDitherRows()) {
    // The visible region never reaches past the screen: drawing there would write outside the
    // framebuffer's memory. Without an open display there is no screen to draw on.
    visible_.intersect(address_ != nullptr ? GrRect{0, 0, width_, height_} : GrRect{});
    clip_ = visible_;
    for (uint8_t& row : stipple_) {
        row = 0xFF;
    }
}

void GrScreenContextBase::setStipple(const uint8_t* pattern, int32_t phaseX, int32_t phaseY,
                                     bool transparent) {
    gr_stipple::Shift(pattern, phaseX + originX_, phaseY + originY_, stipple_);
    transparent_ = transparent;
}

bool GrScreenContextBase::beginDraw(const GrRegion& area) {
    if (!GrDisplayActive()) {
        return false;
    }
    if (const GrDrawBracketHook* bracket = GrDrawBracketSlot().Get()) {
        bracket->beginRegion(area);
    }
    return true;
}

bool GrScreenContextBase::beginDraw(const GrRect& area) {
    if (!GrDisplayActive()) {
        return false;
    }
    if (const GrDrawBracketHook* bracket = GrDrawBracketSlot().Get()) {
        bracket->beginRect(area);
    }
    return true;
}

void GrScreenContextBase::endDraw() {
    if (const GrDrawBracketHook* bracket = GrDrawBracketSlot().Get()) {
        bracket->end();
    }
}
