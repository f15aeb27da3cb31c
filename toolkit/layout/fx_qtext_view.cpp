/*
 * Turns a rectangle of laid-out text into widget coordinates by adding the scroll offset and
 * margins, then marks it for repaint.
 */
#include "toolkit/layout/fx_qtext_view.h"

#include "toolkit/paint/fx_rectangle.h"

FXIMPLEMENT(FXQTextView, FXScrollArea, nullptr, 0)

FXQTextView::FXQTextView(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                         int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {}

void FXQTextView::updateContentRect(const FXRectangle& rectangle) {
    // With pos_y at -100 and a top margin of 4, content y 150 is repainted at y 54.
    update(rectangle.x + pos_x + marginLeft, rectangle.y + pos_y + marginTop, rectangle.w,
           rectangle.h);
}
