/*
 * Paints bordered widgets and works out their default sizes: a plain frame, and two separators
 * that add a line across the middle. Sizes and line positions come from the four paddings and
 * border_, which has to agree with the style bits in the options, so a style change goes through
 * setFrameStyle. Painting runs from drawDefault, which lays down the background, to drawFrame,
 * which hands the style and the four colours to DrawFrameBands; a separator draws its line last.
 * The groove style alone is first offered to the application's theme.
 */
#include "toolkit/layout/fx_frame.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"

FXIMPLEMENT(FXFrame, FXWindow, nullptr, 0)
FXIMPLEMENT(FXHorizontalSeparator, FXFrame, nullptr, 0)
FXIMPLEMENT(FXVerticalSeparator, FXFrame, nullptr, 0)

FXFrame::FXFrame() {
    // Until a load fills them in, the colours are black values of their own.
    for (FXResourceRef* holder : {&baseColor_, &hiliteColor_, &shadowColor_, &borderColor_}) {
        *holder = FXResourceRef(FXResourceRef::Value{0});
    }
    setFlags(FLAG_SHOWN);
}

FXFrame::FXFrame(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFramedWindow(FX_COLOR_BORDER, FXPackInsets{padleft, padright, padtop, padbottom}, parent,
                     options, x, y, w, h) {
    // The frame counts as shown from construction, so a caller needs only create() and no separate
    // show().
    setFlags(FLAG_SHOWN);
}

void FXFrame::setFrameStyle(uint32_t style) {
    // Only the bits under FRAME_MASK are replaced: with options FRAME_RAISED | 0x400, passing
    // FRAME_GROOVE | 0x8000 leaves FRAME_GROOVE | 0x400.
    if (changeOptions(FRAME_MASK, style)) {
        // border_ is derived again before the repaint because drawDefault insets its fill by it.
        // Sunken to raised keeps a width of 1 and leaves the frame clean; going on to a groove
        // makes it 2 and marks the frame dirty.
        takeBorderWidth();
        update();
    }
}

void FXFrame::changeColor(FXResourceRef& holder, FXColor color) {
    fxrecolor(this, holder, color);
}

void FXFrame::setBaseColor(FXColor color) {
    changeColor(baseColor_, color);
}
void FXFrame::setHiliteColor(FXColor color) {
    changeColor(hiliteColor_, color);
}
void FXFrame::setShadowColor(FXColor color) {
    changeColor(shadowColor_, color);
}
void FXFrame::setBorderColor(FXColor color) {
    changeColor(borderColor_, color);
}

// With no content of its own, a frame asks only for its paddings and both borders: paddings 1 and
// 2 with a border of 2 give 3 + 4 = 7.
int32_t FXFrame::getDefaultWidth() {
    return padleft_ + padright_ + 2 * border_;
}

int32_t FXFrame::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_;
}

void FXFrame::drawDefault(FXDC* dc, const FXRectangle&) {
    dc->setForeground(getBackColor());
    // The fill stops at the border, whose pixels belong to the bands: a 23 x 15 frame with a
    // border of 2 fills 19 x 11 from (2, 2).
    dc->fillRectangle(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    drawFrame(dc, 0, 0, getWidth(), getHeight());
}

void FXFrame::drawFrame(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The groove takes the detour through its own method because that is where the theme is asked.
    if (getFrameStyle() == FRAME_GROOVE) {
        drawGrooveRectangle(dc, x, y, w, h);
    } else {
        DrawFrameBands(dc, getFrameStyle(), colors(), x, y, w, h);
    }
}

void FXFrame::drawFocusRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc->setForeground(borderColor_.color());
    dc->setBackground(getBackColor());
    dc->drawFocusRectangle(x, y, w, h);
}

// Like the other methods named after one border, this draws its fixed style whatever the options
// hold, and leaves border_ alone.
void FXFrame::drawBorderRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrameBands(dc, FRAME_LINE, colors(), x, y, w, h);
}

void FXFrame::drawSunkenRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrameBands(dc, FRAME_SUNKEN, colors(), x, y, w, h);
}

void FXFrame::drawRaisedRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrameBands(dc, FRAME_RAISED, colors(), x, y, w, h);
}

void FXFrame::drawGrooveRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    // The theme is handed the frame and not the rectangle, so x, y, w and h count only when it
    // declines or when there is no application or theme.
    if (theme != nullptr && theme->drawFrame(dc, this)) {
        return;
    }
    DrawFrameBands(dc, FRAME_GROOVE, colors(), x, y, w, h);
}

void FXFrame::drawDoubleSunkenRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrameBands(dc, FRAME_DOUBLE_SUNKEN, colors(), x, y, w, h);
}

void FXFrame::drawDoubleRaisedRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrameBands(dc, FRAME_DOUBLE_RAISED, colors(), x, y, w, h);
}

void FXFrame::drawRidgeRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrameBands(dc, FRAME_RIDGE, colors(), x, y, w, h);
}

void FXFrame::save(FXStream& store) const {
    FXWindow::save(store);
    saveColors(store);
    savePads(store);
    store << border_;
}

// The reads follow save step by step. A field added to one must take the same place in the other,
// or the values after it are read from the wrong position.
void FXFrame::load(FXStream& store) {
    FXWindow::load(store);
    loadColors(store);
    loadPads(store);
    store >> border_;
}

namespace {

// Without any separator option the answer is still 1, so such a separator reserves a pixel
// although SeparatorLines draws nothing in it.
int32_t SeparatorThickness(uint32_t options) {
    return (options & (SEPARATOR_GROOVE | SEPARATOR_RIDGE)) != 0 ? 2 : 1;
}

// The line pair of a separator between (x1, y1) and (x2, y2), the second line one step further
// along `dx`, `dy`; a groove comes first when several options are set.
void SeparatorLines(FXDC* dc, uint32_t options, const FXFrameColors& c, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2, int32_t dx, int32_t dy) {
    if ((options & (SEPARATOR_GROOVE | SEPARATOR_RIDGE)) != 0) {
        const bool groove = (options & SEPARATOR_GROOVE) != 0;
        dc->setForeground(groove ? c.shadow : c.hilite);
        dc->drawLine(x1, y1, x2, y2);
        dc->setForeground(groove ? c.hilite : c.shadow);
        dc->drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
    } else if ((options & SEPARATOR_LINE) != 0) {
        dc->setForeground(c.border);
        dc->drawLine(x1, y1, x2, y2);
    }
}

}  // namespace

FXHorizontalSeparator::FXHorizontalSeparator(FXWindow* parent, uint32_t options, int32_t x,
                                             int32_t y, int32_t w, int32_t h, int32_t padleft,
                                             int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    // SeparatorLines draws a single line in the border colour, so this option swaps in the
    // application's shadow colour. It needs a parent that leads to an application, since getApp()
    // is used unchecked.
    if ((options & SEPARATOR_LINE) != 0) {
        borderColor_ = getApp()->getColor(FX_COLOR_SHADOW);
    }
}

int32_t FXHorizontalSeparator::getDefaultWidth() {
    return padleft_ + padright_ + 2 * border_;
}

int32_t FXHorizontalSeparator::getDefaultHeight(int32_t) {
    // A groove in a sunken frame with paddings 3 and 4 needs 2 + 3 + 4 + 2 = 11.
    return SeparatorThickness(getOptions()) + padtop_ + padbottom_ + 2 * border_;
}

// The line ends one pixel inside the right padding and border (both ends drawn).
void FXHorizontalSeparator::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    // A windowless separator shares its parent's pixels, so it leaves the background to the
    // parent.
    if (!isWindowless()) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    }
    drawFrame(dc, 0, 0, getWidth(), getHeight());
    const int32_t t = SeparatorThickness(getOptions());
    // Centres the line between the paddings; an odd leftover pixel goes below. A ridge of height 9
    // with paddings 1 and 4 gets 1 + (9 - 4 - 1 - 2) / 2 = 2, so rows 2 and 3.
    const int32_t yy =
        border_ + padtop_ + (getHeight() - padbottom_ - padtop_ - 2 * border_ - t) / 2;
    const int32_t x1 = padleft_ + border_;
    const int32_t x2 = getWidth() - padright_ - border_ - 1;
    SeparatorLines(dc, getOptions(), colors(), x1, yy, x2, yy, 0, 1);
}

FXVerticalSeparator::FXVerticalSeparator(FXWindow* parent, uint32_t options, int32_t x, int32_t y,
                                         int32_t w, int32_t h, int32_t padleft, int32_t padright,
                                         int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    if ((options & SEPARATOR_LINE) != 0) {
        borderColor_ = getApp()->getColor(FX_COLOR_SHADOW);
    }
}

int32_t FXVerticalSeparator::getDefaultWidth() {
    return SeparatorThickness(getOptions()) + padleft_ + padright_ + 2 * border_;
}

int32_t FXVerticalSeparator::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_;
}

void FXVerticalSeparator::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    if (!isWindowless()) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    }
    drawFrame(dc, 0, 0, getWidth(), getHeight());
    const int32_t t = SeparatorThickness(getOptions());
    // The same centring, sideways: width 11, border 2, paddings 1 and 2 and a groove give 3 + (11
    // - 2 - 1 - 4 - 2) / 2 = 4, so columns 4 and 5.
    const int32_t xx =
        border_ + padleft_ + (getWidth() - padright_ - padleft_ - 2 * border_ - t) / 2;
    const int32_t y1 = padtop_ + border_;
    const int32_t y2 = getHeight() - padbottom_ - border_ - 1;
    SeparatorLines(dc, getOptions(), colors(), xx, y1, xx, y2, 1, 0);
}
