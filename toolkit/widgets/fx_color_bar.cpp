/*
 * Fills an owned image with the values of one hue and saturation, and turns pointer positions over
 * it into a value of 0 to 1. The floats in hsv_ tie this together: updateBar reads the first two
 * to fill the pixels, while drawDefault reads the third to place the marker. A new hue or
 * saturation therefore needs the image rendered again, and a new value needs a repaint. A press
 * clears FLAG_CHANGED, valueFromPointer sets it and sends SEL_CHANGED, and the release inherited
 * from FXColorPad sends SEL_COMMAND if the flag is set.
 */
#include "toolkit/widgets/fx_color_bar.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/paint/fx_color_math.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/widgets/fx_color_parts.h"

namespace {

// The release, tip and help handlers come from FXColorPad, which declares no map of its own, so
// they have to be listed here.
const FXMapEntry FXColorBarMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXColorBar::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXColorBar::onLeftBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXColorBar::onMotion),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXColorBar::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXColorBar::onQueryHelp),
};

constexpr uint32_t kBarOptions = 0xCB;
// The image sits two pixels inside the sunken bands around it.
constexpr int32_t kInset = 2;

}  // namespace

FXIMPLEMENT(FXColorBar, FXFrame, FXColorBarMap, ARRAYNUMBER(FXColorBarMap))

FXColorBar::FXColorBar() = default;

FXColorBar::FXColorBar(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                       int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                       int32_t padright, int32_t padtop, int32_t padbottom)
    : FXColorPad(parent, target, message, options, x, y, w, h, padleft, padright, padtop,
                 padbottom) {
    // A one pixel image stands in until layout knows the real size; the FXColorPad destructor
    // deletes it.
    image_ = new FXImage(getApp(), nullptr, kBarOptions, 1, 1);
}

FXColorBar::~FXColorBar() = default;

int32_t FXColorBar::getBarX() const {
    return border_ + padleft_ + kInset;
}

int32_t FXColorBar::getBarY() const {
    return border_ + padtop_ + kInset;
}

void FXColorBar::updateBar() {
    const int32_t w = image_->getWidth();
    const int32_t h = image_->getHeight();
    const int32_t steps = vertical() ? h : w;
    // A bar one pixel long has no range of values to show: its pixels stay as they were.
    if (steps <= 1) {
        return;
    }
    uint8_t* pixels = image_->getData();
    for (int32_t i = 0; i < steps; ++i) {
        // Dividing by one less than the length makes both ends exact. A vertical bar 101 high has
        // 1.0 in row 0, 0.5 in row 50 and 0.0 in row 100.
        const float value =
            vertical() ? 1.0f - static_cast<float>(i) / (h - 1) : static_cast<float>(i) / (w - 1);
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        fxhsv_to_rgb(r, g, b, hsv_[0], hsv_[1], value);
        const uint8_t rgba[4] = {fxcomponentbyte(r), fxcomponentbyte(g), fxcomponentbyte(b), 255};
        // A column of the horizontal bar, a row of the vertical one.
        const int32_t across = vertical() ? w : h;
        for (int32_t j = 0; j < across; ++j) {
            const int32_t x = vertical() ? j : i;
            const int32_t y = vertical() ? i : j;
            // Four bytes a pixel, row after row; the cast comes before the multiplication so that
            // the offset is computed in size_t.
            std::copy(rgba, rgba + 4, pixels + (static_cast<size_t>(y) * w + x) * 4);
        }
    }
    image_->render();
}

void FXColorBar::create() {
    FXFrame::create();
    image_->create();
    updateBar();
}

void FXColorBar::layout() {
    // Held at 1 or more, so a widget smaller than its padding still asks for a valid image size.
    // With no border or padding, a width of 30 leaves 26.
    const int32_t w = std::max(width_ - padleft_ - padright_ - border_ * 2 - 2 * kInset, 1);
    const int32_t h = std::max(height_ - padtop_ - padbottom_ - border_ * 2 - 2 * kInset, 1);
    if (image_->getWidth() != w || image_->getHeight() != h) {
        image_->resize(w, h);
        updateBar();
    }
    FXFrame::layout();
    clearFlags(FLAG_DIRTY);
}

int32_t FXColorBar::getDefaultWidth() {
    return (vertical() ? 30 : 1) + 2 * kInset + padleft_ + padright_ + border_ * 2;
}

int32_t FXColorBar::getDefaultHeight(int32_t) {
    return (vertical() ? 1 : 30) + 2 * kInset + padtop_ + padbottom_ + border_ * 2;
}

void FXColorBar::setHue(float hue) {
    if (fxsetcomponent(hsv_[0], hue, 360.0f)) {
        updateBar();
        update();
    }
}

void FXColorBar::setSat(float saturation) {
    if (fxsetcomponent(hsv_[1], saturation, 1.0f)) {
        updateBar();
        update();
    }
}

// The strip's pixels do not depend on the value, so a repaint that moves the marker is enough.
void FXColorBar::setVal(float value) {
    if (fxsetcomponent(hsv_[2], value, 1.0f)) {
        update();
    }
}

void FXColorBar::setBarStyle(uint32_t style) {
    restyle(COLORBAR_VERTICAL, style, true);
}

void FXColorBar::valueFromPointer(int32_t x, int32_t y) {
    const int32_t bx = getBarX();
    const int32_t by = getBarY();
    // A vertical bar is measured up from its bottom edge, so that moving up raises the value.
    const int32_t p = vertical() ? by + image_->getHeight() - y : x - bx;
    // The marker is 4 pixels long, so it travels 4 less than the image; drawDefault uses the same
    // 4 and must change with it.
    const int32_t extent = (vertical() ? image_->getHeight() : image_->getWidth()) - 4;
    if (extent <= 0) {
        return;
    }
    // Taking off 2 centres the marker on the pointer. For an image 104 long, extent is 100: p of
    // 52 gives 0.5, p of 1 gives 0 and p of 110 gives 1.
    const float value = static_cast<float>(std::min(extent, std::max(p - 2, 0))) / extent;
    if (value == hsv_[2]) {
        return;
    }
    hsv_[2] = value;
    setFlags(FLAG_CHANGED);
    update(bx, by, image_->getWidth(), image_->getHeight());
    if (getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), hsv_);
    }
}

void FXColorBar::drawDefault(FXDC* dc, const FXRectangle&) {
    const int32_t bx = getBarX();
    const int32_t by = getBarY();
    const int32_t bw = image_->getWidth();
    const int32_t bh = image_->getHeight();
    dc->setForeground(getBackColor());
    // Background is filled as four strips, above, below, left and right of the sunken band, so the
    // image's own area is not painted twice.
    dc->fillRectangle(border_, border_, width_ - 2 * border_, by - kInset - border_);
    dc->fillRectangle(border_, by + bh + kInset, width_ - 2 * border_,
                      height_ - border_ - by - bh - kInset);
    dc->fillRectangle(border_, by - kInset, bx - kInset - border_, bh + 2 * kInset);
    dc->fillRectangle(bx + bw + kInset, by - kInset, width_ - border_ - bx - bw - kInset,
                      bh + 2 * kInset);
    dc->drawImage(image_, bx, by);
    drawDoubleSunkenRectangle(dc, bx - kInset, by - kInset, bw + 2 * kInset, bh + 2 * kInset);
    drawFrame(dc, 0, 0, width_, height_);
    if (vertical()) {
        drawDoubleRaisedRectangle(dc, bx, by + static_cast<int32_t>((1.0f - hsv_[2]) * (bh - 4)),
                                  bw, 4);
    } else {
        drawDoubleRaisedRectangle(dc, bx + static_cast<int32_t>(hsv_[2] * (bw - 4)), by, 4, bh);
    }
}

int32_t FXColorBar::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    // A refused press still counts as handled on an enabled bar, because then the target took it.
    if (!fxcolorpress(this, argument)) {
        return isEnabled() ? 1 : 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    setFlags(FLAG_PRESSED);
    // FLAG_CHANGED starts clear so that a press that leaves the value alone ends without a
    // command; the release sets FLAG_UPDATE again.
    clearFlags(FLAG_UPDATE | FLAG_CHANGED);
    valueFromPointer(event->win_x, event->win_y);
    return 1;
}

int32_t FXColorBar::onMotion(FXObject*, FXSelector, void* argument) {
    if ((flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    valueFromPointer(event->win_x, event->win_y);
    return 1;
}
