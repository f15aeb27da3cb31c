// Painting a laid-out page: backgrounds, gradients, page images, lines, selection, pages.
#include "toolkit/paint/fx_dc.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

void FXQTextLayout::setViewRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    viewX_ = x, viewY_ = y, viewW_ = w, viewH_ = h;
}

void FXQTextLayout::paint(FXDC&, const PageRect&, bool, uint32_t) {}
void FXQTextLayout::paintBackground(FXDC&, const PageRect&, uint32_t) {}
void FXQTextLayout::paintBlock(FXDC&, const Block&, const FXRegion&, uint32_t) {}
void FXQTextLayout::paintBlockBackground(const Block&, FXDC&, const PageRect&, FXRegion&,
                                         uint32_t, bool, uint32_t) {}
void FXQTextLayout::paintGradient(const Block&, FXDC&, const PageRect&) {}
void FXQTextLayout::paintLine(FXDC&, const Block&, int32_t) {}
void FXQTextLayout::paintSelection(FXDC&, int32_t) {}
void FXQTextLayout::paintPages(FXDC&) {}
void FXQTextLayout::update(const PageRect&) {}
void FXQTextLayout::setBackgroundImage(FXIcon* image) { backgroundImage_ = image; }
bool FXQTextLayout::getBackgroundOrigin(FXPoint&) const { return false; }
void FXQTextLayout::setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    marginLeft_ = left, marginRight_ = right, marginTop_ = top, marginBottom_ = bottom;
}
void FXQTextLayout::setTextColor(const FXResourceRef&) {}
void FXQTextLayout::setBackColor(const FXResourceRef&) {}
FXColor FXQTextLayout::textColorOf(const Block&, const FormatState&) const { return 0; }
FXColor FXQTextLayout::backColorOf(const Block&, const FormatState&) const { return 0; }
