/*
 * Shows progress_ out of total_, and derives the percentage, the fill length in pixels and the
 * dial angle from one truncating proportion, Share. setProgress and increment funnel through
 * changeProgress, which needs the old value still in progress_ because the theme is handed both.
 * The setters only request a repaint; the painting happens when draw runs and, unless the theme
 * has done the work, passes on to drawDefault, which picks drawBar or drawDial from the option
 * bits. The same bits, together with the bar thickness, font, padding and border, decide the
 * default size, so a change of style also asks for a new layout.
 */
#include "toolkit/layout/fx_progress_bar.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/layout/fx_value_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"

namespace {

const FXMapEntry FXProgressBarMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXProgressBar::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXProgressBar::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXProgressBar::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTRANGE, FXProgressBar::onCmdSetIntRange),
};

// Angles in 64ths of a degree.
constexpr int32_t kFullCircle = 23040;
// Angles start at three o'clock and grow counterclockwise, so twelve o'clock is 90 x 64 = 5760.
constexpr int32_t kTop = 5760;
constexpr int32_t kEighth = 2880;

// Raster function: source XOR destination.
constexpr uint32_t kXor = 6;

// Red sits in the lowest byte and blue in the third, so this is opaque blue.
constexpr FXColor kBlue = 0xFFFF0000;
constexpr FXColor kWhite = 0xFFFFFFFF;

// The widest text the bar shows; measuring it instead of the current percentage keeps the default
// size and the dial's fit test from changing as the progress moves.
const char16_t kFullText[] = u"100%";

FXString PercentText(uint32_t percent) {
    FXString text;
    text.format(u"%d%%", static_cast<int32_t>(percent));
    return text;
}

// value x scale / total, truncated toward zero; scale for a total of 0.
int64_t Share(uint32_t value, int64_t scale, uint32_t total) {
    // Also keeps the division below away from a zero divisor; returning the whole scale is what
    // makes an empty total look complete.
    if (total == 0) {
        return scale;
    }
    // The product needs 64 bits: for the dial's scale of 23040 it passes 32 bits once the value
    // exceeds 186413. For example, 1 of 3 gives 33 on a scale of 100 and 7680, which is 120
    // degrees, on the full circle.
    return scale * static_cast<int64_t>(value) / static_cast<int64_t>(total);
}

void Set(int32_t (&r)[4], int32_t x, int32_t y, int32_t w, int32_t h) {
    r[0] = x;
    r[1] = y;
    r[2] = w;
    r[3] = h;
}

}  // namespace

FXIMPLEMENT(FXProgressBar, FXFrame, FXProgressBarMap, ARRAYNUMBER(FXProgressBarMap))

FXProgressBar::FXProgressBar()
    : barBGColor_(static_cast<FXResourceRef::Value>(0)),
      barColor_(static_cast<FXResourceRef::Value>(0)),
      textNumColor_(static_cast<FXResourceRef::Value>(0)),
      textAltColor_(static_cast<FXResourceRef::Value>(0)) {}

// For a dial barsize_ is the default diameter, for a bar its default thickness, hence the two
// starting values. The window background is set to the colour of the unfilled part. The font comes
// from the application.
FXProgressBar::FXProgressBar(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                             int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                             int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom),
      barsize_((options & PROGRESSBAR_DIAL) != 0 ? 60 : 5),
      font_(reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())),
      barBGColor_(getApp()->getColor(FX_COLOR_BACK)),
      barColor_(static_cast<FXResourceRef::Value>(kBlue)),
      textNumColor_(static_cast<FXResourceRef::Value>(kBlue)),
      textAltColor_(static_cast<FXResourceRef::Value>(kWhite)) {
    setTarget(target);
    setSelector(message);
    setBackColor(barBGColor_.color());
}

FXProgressBar::~FXProgressBar() {
    // The font is not deleted here, since the bar merely refers to it. The pointer is overwritten
    // with all one bits, so it must not be used from here on.
    font_ = reinterpret_cast<FXFont*>(~uintptr_t{0});
}

uint32_t FXProgressBar::percentage() const {
    return static_cast<uint32_t>(Share(progress_, 100, total_));
}

int32_t FXProgressBar::filledLength(int32_t length) const {
    return static_cast<int32_t>(Share(progress_, length, total_));
}

void FXProgressBar::changeProgress(uint32_t value, bool whole) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    // The theme receives the new value and, from progress_, the old one, so the assignment has to
    // stay below this call. A true result means the theme took care of the repainting.
    if (theme == nullptr || !theme->updateProgressBar(this, value, progress_)) {
        if (whole) {
            update();
        } else {
            repaintInside();
        }
    }
    progress_ = value;
}

void FXProgressBar::repaintInside() {
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
}

void FXProgressBar::setProgress(uint32_t value) {
    const uint32_t v = std::min(value, total_);
    // An unchanged value causes neither a theme call nor a repaint. With a total of 100, setting
    // 250 while already at 100 ends here, because the comparison uses the clamped value.
    if (v != progress_) {
        changeProgress(v, v == 0);
    }
}

void FXProgressBar::increment(uint32_t n) {
    if (n == 0) {
        return;
    }
    // 64 bits: a 32-bit sum could wrap below the total and run the bar backwards.
    const uint64_t sum = uint64_t{progress_} + n;
    changeProgress(static_cast<uint32_t>(std::min<uint64_t>(sum, total_)), false);
}

void FXProgressBar::setTotal(uint32_t total) {
    if (total == total_) {
        return;
    }
    // The upper range only grows with the total and is never lowered by a smaller one. Comparing
    // in 64 bits keeps the signed range from being converted to unsigned.
    if (static_cast<int64_t>(range_[1]) < static_cast<int64_t>(total)) {
        range_[1] = static_cast<int32_t>(total);
    }
    // Keeps the progress within the new total: going from 100 of 100 to a total of 40 leaves 40 of
    // 40.
    progress_ = std::min(progress_, total);
    total_ = total;
    repaintInside();
}

void FXProgressBar::setBarStyle(uint32_t style) {
    // The default width and height depend on these bits, so a changed style needs a new layout and
    // not just a repaint.
    if (changeOptions(PROGRESSBAR_MASK, style)) {
        recalc();
    }
}

void FXProgressBar::showNumber() {
    restyle(PROGRESSBAR_PERCENTAGE, PROGRESSBAR_PERCENTAGE, true);
}

void FXProgressBar::hideNumber() {
    restyle(PROGRESSBAR_PERCENTAGE, 0, true);
}

void FXProgressBar::setBarSize(int32_t size) {
    if (size <= 0) {
        fxerror("%s::setBarSize: zero or negative barsize specified.\n", getClassName());
    }
    fxrelayoutvalue(this, barsize_, size, true);
}

void FXProgressBar::setFont(FXFont* font) {
    replaceFont(font_, font);
}

void FXProgressBar::setBarColor(FXColor color) {
    barColor_.setValue(color);
    repaintInside();
}

void FXProgressBar::setBarBGColor(FXColor color) {
    barBGColor_.setValue(color);
    repaintInside();
}

void FXProgressBar::setTextColor(FXColor color) {
    textNumColor_.setValue(color);
    update();
}

void FXProgressBar::setTextAltColor(FXColor color) {
    textAltColor_.setValue(color);
    update();
}

void FXProgressBar::create() {
    FXWindow::create();
    fxcreatepart(font_);
}

void FXProgressBar::detach() {
    FXWindow::detach();
    fxdetachpart(font_);
}

int32_t FXProgressBar::getDefaultWidth() {
    int32_t w = 1;
    const uint32_t options = getOptions();
    // barsize_ is the thickness across the direction of filling, so it counts as width for a
    // vertical bar and as both width and height for a dial. Along its length a bar asks for just 1
    // pixel and relies on the layout to stretch it: a plain horizontal bar with a border of 1 and
    // no padding asks for 3 x 7.
    if ((options & (PROGRESSBAR_VERTICAL | PROGRESSBAR_DIAL)) != 0) {
        w = barsize_;
    }
    if ((options & PROGRESSBAR_PERCENTAGE) != 0 && font_ != nullptr) {
        w = std::max(w, font_->getTextWidth(kFullText, 4));
    }
    return w + padleft_ + padright_ + 2 * border_;
}

int32_t FXProgressBar::getDefaultHeight(int32_t) {
    int32_t h = 1;
    const uint32_t options = getOptions();
    if ((options & PROGRESSBAR_VERTICAL) == 0 || (options & PROGRESSBAR_DIAL) != 0) {
        h = barsize_;
    }
    if ((options & PROGRESSBAR_PERCENTAGE) != 0 && font_ != nullptr) {
        h = std::max(h, font_->getFontHeight() + 6);
    }
    return h + padtop_ + padbottom_ + 2 * border_;
}

void FXProgressBar::draw(FXDC* dc, const FXRectangle& rectangle) {
    // Only drawDefault paints the text, so a bar with the percentage on never reaches the theme.
    if ((getOptions() & PROGRESSBAR_PERCENTAGE) == 0) {
        FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
        if (theme != nullptr && theme->drawProgressBar(dc, this)) {
            return;
        }
    }
    drawDefault(dc, rectangle);
}

void FXProgressBar::drawDefault(FXDC* dc, const FXRectangle&) {
    drawFrame(dc, 0, 0, getWidth(), getHeight());
    const uint32_t options = getOptions();
    if ((options & PROGRESSBAR_DIAL) != 0) {
        drawDial(dc);
    } else {
        drawBar(dc, (options & PROGRESSBAR_VERTICAL) != 0);
    }
}

void FXProgressBar::drawBar(FXDC* dc, bool vertical) {
    const int32_t b = border_;
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t length = vertical ? h - 2 * b : w - 2 * b;
    // The two rectangles below share the edge at f and do not overlap. With a width of 102, a
    // border of 1 and 50 of 100, length is 100 and f is 50: the fill covers x 1 to 50 and the
    // background x 51 to 100. Padding plays no part here, unlike in drawDial.
    const int32_t f = filledLength(length);
    if (vertical) {
        if (f > 0) {
            dc->setForeground(barColor_.color());
            // y grows downwards, so a fill rising from the bottom starts f pixels above the lower
            // border.
            dc->fillRectangle(b, h - b - f, w - 2 * b, f);
        }
        if (f < length) {
            dc->setForeground(barBGColor_.color());
            dc->fillRectangle(b, b, w - 2 * b, length - f);
        }
    } else {
        if (f > 0) {
            dc->setForeground(barColor_.color());
            dc->fillRectangle(b, b, f, h - 2 * b);
        }
        if (f < length) {
            dc->setForeground(barBGColor_.color());
            dc->fillRectangle(b + f, b, length - f, h - 2 * b);
        }
    }
    if ((getOptions() & PROGRESSBAR_PERCENTAGE) == 0 || font_ == nullptr) {
        return;
    }
    const FXString text = PercentText(percentage());
    dc->setTextFont(font_);
    const int32_t tw = font_->getTextWidth(text);
    const int32_t fh = font_->getFontHeight();
    const int32_t tx = (w - tw) / 2;
    const int32_t ty = (h - fh) / 2 + font_->getFontAscent();
    bool before = false;  // the text lies wholly over the unfilled part
    bool over = false;    // wholly over the filled part
    int32_t filled[4];
    int32_t unfilled[4];
    if (vertical) {
        const int32_t top = h - b - f;
        before = top > ty;
        over = ty - fh > top;
        Set(filled, b, h - b - f, w - 2 * b, f);
        Set(unfilled, b, b, w - 2 * b, length - f);
    } else {
        // An edge that just touches the text's left or right end still counts as wholly on one
        // side. A text 30 wide in a bar 200 wide without a border spans x 85 to 115, so an edge at
        // 100 needs the split.
        before = b + f <= tx;
        over = tx + tw <= b + f;
        Set(filled, b, b, f, h);
        Set(unfilled, b + f, b, length - f, h);
    }
    if (before) {
        dc->setForeground(textNumColor_.color());
        dc->drawText(tx, ty, text);
    } else if (over) {
        dc->setForeground(textAltColor_.color());
        dc->drawText(tx, ty, text);
    } else {
        dc->setForeground(textAltColor_.color());
        // The same text is drawn twice at the same place, each time clipped to one side, so a
        // glyph crossing the edge changes colour within itself.
        dc->setClipRectangle(filled[0], filled[1], filled[2], filled[3]);
        dc->drawText(tx, ty, text);
        dc->setForeground(textNumColor_.color());
        dc->setClipRectangle(unfilled[0], unfilled[1], unfilled[2], unfilled[3]);
        dc->drawText(tx, ty, text);
        // The clip would otherwise still confine whatever is drawn next through this dc.
        dc->clearClipRegion();
    }
}

void FXProgressBar::drawDial(FXDC* dc) {
    const int32_t b = border_;
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t a = static_cast<int32_t>(Share(progress_, kFullCircle, total_));
    const int32_t ww = w - 2 * b - padleft_ - padright_;
    const int32_t hh = h - 2 * b - padtop_ - padbottom_;
    // The largest circle that fits between border and padding; an arc of diameter d touches d + 1
    // pixels, hence the subtraction. A 61 x 61 dial without either gets d = 60.
    const int32_t d = std::min(ww, hh) - 1;
    const int32_t x = padleft_ + b + (ww - d) / 2;
    const int32_t y = padtop_ + b + (hh - d) / 2;

    dc->setForeground(baseColor_.color());
    dc->fillRectangle(b, b, w - 2 * b, h - 2 * b);
    if (d <= 0) {
        return;
    }
    if (a < kFullCircle) {
        dc->setForeground(barBGColor_.color());
        dc->fillArc(x, y, d, d, kTop, kFullCircle - a);
    }
    if (a > 0) {
        dc->setForeground(barColor_.color());
        // A negative extent runs clockwise. At 25 of 100, a is 5760: this pie covers the quarter
        // right of the top, and the one above covers the other 17280 counterclockwise from the
        // same start.
        dc->fillArc(x, y, d, d, kTop, -a);
    }
    dc->setForeground(borderColor_.color());
    // The rim goes over the pies. These four short arcs, shifted one pixel towards the centre,
    // form its inner line.
    dc->drawArc(x + 1, y, d, d, kTop, kEighth);
    dc->drawArc(x, y + 1, d, d, kTop + kEighth, kEighth);
    dc->setForeground(baseColor_.color());
    dc->drawArc(x - 1, y, d, d, 3 * kTop, kEighth);
    dc->drawArc(x, y - 1, d, d, 3 * kTop + kEighth, kEighth);
    dc->setForeground(shadowColor_.color());
    // From 45 to 225 degrees, the upper left half; the hilite arc takes the remaining 180 degrees.
    dc->drawArc(x, y, d, d, kEighth, 4 * kEighth);
    dc->setForeground(hiliteColor_.color());
    dc->drawArc(x, y, d, d, 5 * kEighth, 4 * kEighth);

    if ((getOptions() & PROGRESSBAR_PERCENTAGE) == 0 || font_ == nullptr) {
        return;
    }
    const int32_t fullWidth = font_->getTextWidth(kFullText, 4);
    // Tests the width of the full text, so the number does not vanish midway as it gains digits.
    // For d = 150 the limits are 103 pixels of width and 75 of font height.
    if (fullWidth > d * 11 / 16 || font_->getFontHeight() > d / 2) {
        return;
    }
    const FXString text = PercentText(percentage());
    dc->setTextFont(font_);
    dc->setForeground(kWhite);
    // XOR with white inverts the pie colours, so the text stands out from both without being split
    // at the fill edge.
    dc->setFunction(kXor);
    dc->drawText(x + d / 2 - font_->getTextWidth(text) / 2, y + d / 2 + font_->getFontAscent() + 5,
                 text);
    dc->setFunction(3);
}

int32_t FXProgressBar::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    // The amount travels in the pointer value itself, whereas the int messages pass the address of
    // an int.
    setProgress(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
    return 1;
}

int32_t FXProgressBar::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    setProgress(static_cast<uint32_t>(*static_cast<const int32_t*>(argument)));
    return 1;
}

int32_t FXProgressBar::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<int32_t*>(argument) = static_cast<int32_t>(progress_);
    return 1;
}

int32_t FXProgressBar::onCmdSetIntRange(FXObject*, FXSelector, void* argument) {
    const auto* pair = static_cast<const int32_t*>(argument);
    // Only the recorded range changes; progress and total keep their values and nothing is
    // repainted.
    range_[0] = pair[0];
    range_[1] = pair[1];
    return 1;
}

void FXProgressBar::save(FXStream& store) const {
    FXFrame::save(store);
    // load reads the fields back in exactly this order, so any change to one has to be made in the
    // other.
    store << progress_ << total_ << barsize_;
    store.saveObject(font_);
    store << barBGColor_ << barColor_ << textNumColor_ << textAltColor_;
}

void FXProgressBar::load(FXStream& store) {
    FXFrame::load(store);
    store >> progress_ >> total_ >> barsize_;
    font_ = fxloadfont(store, getApp());
    store >> barBGColor_ >> barColor_ >> textNumColor_ >> textAltColor_;
}
