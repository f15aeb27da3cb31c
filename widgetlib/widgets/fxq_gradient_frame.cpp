/*
 * Fills a packer's whole background with a gradient set up from its back colour and a second
 * colour of its own. A change of that colour asks for a repaint, and draw then hands both colours
 * to the fill through the drawing context.
 */
#include "widgetlib/widgets/fxq_gradient_frame.h"

#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_skin_paint.h"

FXIMPLEMENT(FXQGradientFrame, FXPacker, nullptr, 0)

FXQGradientFrame::FXQGradientFrame(FXWindow* parent, uint32_t options, int32_t x, int32_t y,
                                   int32_t w, int32_t h, int32_t padleft, int32_t padright,
                                   int32_t padtop, int32_t padbottom, int32_t hspacing,
                                   int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing) {
    if ((options & GRADIENTFRAME_WINDOWLESS_CHILDREN) != 0) {
        setFlags(FLAG_WINDOWLESS_CHILDREN);
    }
}

void FXQGradientFrame::create() {
    FXComposite::create();
}

void FXQGradientFrame::setGradientColor(FXColor color) {
    gradientColor_.setValue(color);
    update();
}

// The rectangle to repaint is ignored: the gradient spans the full widget, so it is laid out from
// the whole size.
void FXQGradientFrame::draw(FXDC* dc, const FXRectangle&) {
    dc->setBackground(getBackColor());
    dc->setForeground(gradientColor_.color());
    FXRectangle all;
    all.w = static_cast<int16_t>(getWidth());
    all.h = static_cast<int16_t>(getHeight());
    fxfillGradient(dc, all, 2);
}
