#include "widgetlib/widgets/fxq_sizer.h"

#include <algorithm>
#include <climits>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_region.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

// Horizontal, without arrows, the head inside the bar.
constexpr uint32_t kClearedOptions = SLIDER_VERTICAL | SLIDER_ARROW_UP | SLIDER_ARROW_DOWN;
constexpr FXColor kBarColor = 0xFFFF0000;

uint32_t SizerOptions(uint32_t options) {
    return (options & ~kClearedOptions) | SLIDER_INSIDE_BAR;
}

int32_t AsInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// One text from its format and two numbers: a message pattern ("{0} of {1}") through the
// message formatter, a small format without arguments of that kind ("%d%%") in the printf
// manner, each with the two numbers in order.
void FormatText(FXString& out, const FXString& format, int32_t first, int64_t second) {
    const char16_t* units = format.text();
    bool pattern = false;
    for (int32_t i = 0; i < format.length(); ++i) {
        pattern = pattern || units[i] == u'{';
    }
    if (pattern) {
        formatMessage(out, format, FXQFormatArg(first),
                      FXQFormatArg(static_cast<long long>(second)));
        return;
    }
    out.format(units, first, AsInt(second));
}

}  // namespace

FXIMPLEMENT(FXQSizer, FXSlider, nullptr, 0)

FXQSizer::FXQSizer() = default;

FXQSizer::FXQSizer(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                   int32_t padtop, int32_t padbottom)
    : FXSlider(parent, target, selector, SizerOptions(options), x, y, w, h, padleft, padright,
               padtop, padbottom),
      font_(reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())) {
    setSlotColor(kBarColor);
}

void FXQSizer::setLeftFormat(const FXString& format) {
    leftFormat_ = format;
    shownValue_ = -1;
    (void)makeTexts(pos);
    update();
}

void FXQSizer::setRightFormat(const FXString& format) {
    rightFormat_ = format;
    shownValue_ = -1;
    (void)makeTexts(pos);
    update();
}

int32_t FXQSizer::scaledValue(int32_t value) const {
    const int64_t span = int64_t{high} - low;
    if (span <= 0) {
        return 0;
    }
    const int64_t from = std::clamp(int64_t{value}, int64_t{low}, int64_t{high}) - low;
    return static_cast<int32_t>(from * total_ / span);
}

bool FXQSizer::makeTexts(int32_t value) {
    const int32_t scaled = scaledValue(value);
    if (scaled == shownValue_) {
        return false;
    }
    shownValue_ = scaled;
    // The second arguments are the value itself and what is left of the range above it.
    FormatText(leftText_, leftFormat_, scaled, value);
    FormatText(rightText_, rightFormat_, total_ - scaled, int64_t{high} - value);
    return true;
}

void FXQSizer::setValue(int32_t value) {
    FXSlider::setValue(value);
    updateTexts(pos);
}

void FXQSizer::updateTexts(int32_t value) {
    if (makeTexts(value)) {
        update();
    }
}

int32_t FXQSizer::getDefaultHeight(int32_t) {
    return (font_ != nullptr ? font_->getFontHeight() : 0) + 10;
}

void FXQSizer::drawDefault(FXDC* dc, const FXRectangle&) {
    // The slider moves its head itself while it is dragged or stepped: the texts follow the
    // value being drawn.
    (void)makeTexts(pos);
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const int32_t b = getBorderWidth();
    drawFrame(dc, 0, 0, width, height);
    const int32_t x = b + getPadLeft();
    const int32_t y = b + getPadTop();
    const int32_t w = width - 2 * b - getPadLeft() - getPadRight();
    const int32_t h = height - 2 * b - getPadTop() - getPadBottom();
    dc->setForeground(getBackColor());
    dc->fillRectangle(b, b, width - 2 * b, y - b);
    dc->fillRectangle(b, y + h, width - 2 * b, height - b - y - h);
    dc->fillRectangle(b, y, x - b, h);
    dc->fillRectangle(x + w, y, width - b - x - w, h);
    drawDoubleSunkenRectangle(dc, x, y, w, h);
    const int32_t inX = x + 2;
    const int32_t inY = y + 2;
    const int32_t inW = w - 4;
    const int32_t inH = h - 4;
    if (inW <= 0 || inH <= 0) {
        return;
    }
    const int32_t headX = std::clamp(headpos, inX, inX + inW);
    const int32_t headEnd = std::clamp(headpos + headsize, inX, inX + inW);
    const int32_t textY =
        font_ != nullptr ? inY + (inH - font_->getFontHeight()) / 2 + font_->getFontAscent() : inY;
    if (font_ != nullptr) {
        dc->setTextFont(font_);
    }
    // Left of the head: the bar colour, the left text in the text colour, centred in that part
    // but at least 2 pixels from its left edge.
    dc->setForeground(getSlotColor());
    dc->fillRectangle(inX, inY, headX - inX, inH);
    if (font_ != nullptr && !leftText_.empty()) {
        FXRegion clip;
        dc->getClipRegion(clip);
        dc->setClipRegion(clip * FXRegion(inX, inY, headX - inX, inH));
        const int32_t tw = font_->getTextWidth(leftText_);
        const int32_t tx = std::max(inX + 2, inX + (headX - inX - tw) / 2);
        dc->setForeground(textColor_);
        dc->setBackground(getSlotColor());
        dc->drawImageText(tx, textY, leftText_.text(), static_cast<uint32_t>(leftText_.length()));
        dc->setClipRegion(clip);
    }
    if (isEnabled()) {
        drawSliderHead(dc, headpos, inY, headsize, inH);
    }
    // Right of the head: the back colour, the right text in the bar colour, centred there but
    // not left of it.
    dc->setForeground(getBackColor());
    dc->fillRectangle(headEnd, inY, inX + inW - headEnd, inH);
    if (font_ != nullptr && !rightText_.empty()) {
        FXRegion clip;
        dc->getClipRegion(clip);
        dc->setClipRegion(clip * FXRegion(headEnd, inY, inX + inW - headEnd, inH));
        const int32_t tw = font_->getTextWidth(rightText_);
        const int32_t tx = std::max(headEnd, headEnd + (inX + inW - headEnd - tw) / 2);
        dc->setForeground(getSlotColor());
        dc->setBackground(getBackColor());
        dc->drawImageText(tx, textY, rightText_.text(), static_cast<uint32_t>(rightText_.length()));
        dc->setClipRegion(clip);
    }
}
