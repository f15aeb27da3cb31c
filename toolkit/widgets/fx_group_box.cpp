/*
 * Measures, lays out and paints a packer whose title interrupts the top edge of its frame. The
 * size methods, layout and drawing each work out the title's room from the font, so a change to
 * one of their offsets has to be matched in the others. Layout hands that room to the base packer
 * as extra top padding. Radio buttons report a check to the box, which passes an uncheck on to the
 * other children.
 */
#include "toolkit/widgets/fx_group_box.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/widgets/fx_radio_button.h"
#include "toolkit/window/fx_pack_rules.h"

namespace {

const FXMapEntry FXGroupBoxMap[] = {
    FXMAPFUNC(SEL_RADIO_CHECKED, 0, FXGroupBox::onRadioChecked),
};

// Radio buttons keep their natural width when the box is asked its width for a height.
bool IsRadioButton(const FXWindow* child) {
    return child->isMemberOf(&FXRadioButton::metaClass);
}

}  // namespace

FXIMPLEMENT(FXGroupBox, FXPacker, FXGroupBoxMap, ARRAYNUMBER(FXGroupBoxMap))

FXGroupBox::FXGroupBox() = default;

FXGroupBox::FXGroupBox(FXWindow* parent, const FXString& text, uint32_t options, int32_t x,
                       int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                       int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing),
      label_(text),
      font_(fxnormalfont(getApp())),
      textColor_(getApp()->getColor(FX_COLOR_FORE)) {
    setFlags(FLAG_ENABLED);
    // Sunken, raised and line frames are two pixels wide, their outline in the shadow colour.
    if ((options & 0x3000) != 0 && (options & 0x4000) == 0) {
        border_ = 2;
        setBorderColor(getApp()->getColor(FX_COLOR_SHADOW));
    }
}

// Gives the font's height alone; the callers add the 4 pixels of space below the title. A missing
// font counts as no title.
int32_t FXGroupBox::titleHeight() const {
    return label_.empty() || font_ == nullptr ? 0 : font_->getFontHeight();
}

int32_t FXGroupBox::titleWidth() const {
    return label_.empty() || font_ == nullptr ? 0 : font_->getTextWidth(label_);
}

void FXGroupBox::setText(const FXString& text) {
    if (text == label_) {
        return;
    }
    label_ = text;
    recalc();
    update();
}

void FXGroupBox::setFont(FXFont* font) {
    replaceFont(font_, font);
}

void FXGroupBox::setTextColor(FXColor color) {
    fxrecolor(this, textColor_, color);
}

void FXGroupBox::setGroupBoxStyle(uint32_t style) {
    restyle(GROUPBOX_MASK, style, true);
}

void FXGroupBox::create() {
    FXComposite::create();
    fxcreateparts(font_);
}

void FXGroupBox::detach() {
    FXComposite::detach();
    fxdetachparts(font_);
}

void FXGroupBox::enable() {
    fxrepaintenabled<FXPacker>(this, true);
}

void FXGroupBox::disable() {
    fxrepaintenabled<FXPacker>(this, false);
}

int32_t FXGroupBox::getDefaultWidth() {
    const int32_t w = FXPacker::getDefaultWidth();
    // The 16 makes the gap fit at the least width: on the left it starts at 8 and is the title's
    // width plus 8 wide, so it ends exactly at the right edge.
    return label_.empty() ? w : std::max(w, titleWidth() + 16);
}

int32_t FXGroupBox::getDefaultHeight(int32_t width) {
    const int32_t h = FXPacker::getDefaultHeight(width);
    return label_.empty() ? h : h + titleHeight() + 4;
}

int32_t FXGroupBox::getHeightForWidth(int32_t width) {
    // The call names the base class on purpose: this class's own getDefaultHeight has already
    // added the title, which would then count twice.
    const int32_t h = FXPacker::getDefaultHeight(width);
    return label_.empty() ? h : h + titleHeight() + 4;
}

int32_t FXGroupBox::getWidthForHeight(int32_t height) {
    const int32_t w = FXPackDefaultWidth(this, insets(), true, height, IsRadioButton);
    // There is no test for an empty title here, so an untitled box still answers at least 16.
    return std::max(w, titleWidth() + 16);
}

void FXGroupBox::layout() {
    if (label_.empty()) {
        FXPacker::layout();
    } else {
        // The title's band is kept free above the children.
        const int32_t padtop = padtop_;
        // The border is taken off because the packer adds it again. With a font height of 14, a
        // border of 2 and no padding, padtop_ becomes 16 and the children start at 18, which is 14
        // + 4.
        padtop_ += titleHeight() - border_ + 4;
        FXPacker::layout();
        // Without this the padding would grow at each layout, and the size methods would count the
        // title twice.
        padtop_ = padtop;
    }
    clearFlags(FLAG_DIRTY);
}

// The far corner is inclusive. For a 10 by 10 box at 0, 0 with border 2, the top line runs from x
// 2 to 7 and the right corner is cut from (7, 0) to (9, 2).
void FXGroupBox::drawChamferedRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t c = border_;
    const int32_t x2 = x + w - 1;
    const int32_t y2 = y + h - 1;
    dc->setForeground(getBorderColor());
    dc->drawLine(x + c, y, x2 - c, y);
    dc->drawLine(x2 - c, y, x2, y + c);
    dc->drawLine(x2, y + c, x2, y2 - c);
    dc->drawLine(x2, y2 - c, x2 - c, y2);
    dc->drawLine(x + c, y2, x2 - c, y2);
    dc->drawLine(x, y2 - c, x + c, y2);
    dc->drawLine(x, y + c, x, y2 - c);
    dc->drawLine(x, y + c, x + c, y);
}

void FXGroupBox::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    const bool titled = !label_.empty() && font_ != nullptr;
    const int32_t tw = titled ? titleWidth() : 0;
    const int32_t ascent = titled ? font_->getFontAscent() : 0;
    // The frame's top edge drops to about the middle of the letters: with an ascent of 12 it lies
    // at 8, while the text's y is 14.
    const int32_t yo = titled ? ascent / 2 + 2 : 0;
    const int32_t fx = 0;
    const int32_t fy = yo;
    const int32_t fw = getWidth();
    const int32_t fh = getHeight() - yo;
    if (getFrameStyle() == FRAME_LINE) {
        drawChamferedRectangle(dc, fx, fy, fw, fh);
    } else {
        DrawFrameBands(dc, getFrameStyle(), colors(), fx, fy, fw, fh);
    }
    if (!titled) {
        return;
    }
    int32_t xx = 8;
    // Right is tested first, so it wins if both bits are set. For a width of 200 and a title of
    // 60, the text starts at 12, 70 or 128 for left, centre and right.
    if ((getOptions() & GROUPBOX_TITLE_RIGHT) != 0) {
        xx = getWidth() - tw - 16;
    } else if ((getOptions() & GROUPBOX_TITLE_CENTER) != 0) {
        xx = (getWidth() - tw) / 2 - 4;
    }
    // The frame is broken where the title stands.
    dc->setForeground(getBackColor());
    dc->fillRectangle(xx, yo, tw + 8, 2);
    dc->setTextFont(font_);
    if (isEnabled()) {
        dc->setForeground(getTextColor());
        dc->drawText(xx + 4, ascent + 2, label_);
    } else {
        // The hilite copy, one pixel down and right, must come first so that the shadow copy
        // covers it where they overlap.
        dc->setForeground(getHiliteColor());
        dc->drawText(xx + 5, ascent + 3, label_);
        dc->setForeground(getShadowColor());
        dc->drawText(xx + 4, ascent + 2, label_);
    }
}

int32_t FXGroupBox::onRadioChecked(FXObject* sender, FXSelector, void*) {
    // Only direct children are told; buttons nested in another container inside the box are not
    // reached from here.
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child != sender) {
            child->handle(this, FXSEL(SEL_RADIO_UNCHECK, 0), nullptr);
        }
    }
    return 1;
}

void FXGroupBox::save(FXStream& store) const {
    FXPacker::save(store);
    store << label_;
    store.saveObject(font_);
    store << textColor_;
}

// Reads in the order save wrote: base, title, font, colour. The font's place has to be consumed
// even when it holds none, or the colour would be read from the wrong bytes.
void FXGroupBox::load(FXStream& store) {
    FXPacker::load(store);
    store >> label_;
    // A stream carries no font; without one the title would be neither measured nor drawn.
    font_ = fxloadfont(store, getApp());
    store >> textColor_;
}
