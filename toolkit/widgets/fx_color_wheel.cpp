/*
 * Paints a square image of the colour disc and maps between points on it and hue and saturation. A
 * pointer event goes through hueSatAt() into the shared hsv_ array, placeSpot() turns that array
 * back into a spot, and tell() hands the same array to the target. A new value or dial size
 * renders the image again, while a new hue or saturation only moves the spot. The dial offsets and
 * the spot fit the widget's size only once layout() has run.
 */
#include "toolkit/widgets/fx_color_wheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/paint/fx_color_math.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/widgets/fx_color_parts.h"

namespace {

// Press and motion are handled by the wheel itself; release, tip and help come from the base pad.
const FXMapEntry FXColorWheelMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXColorWheel::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXColorWheel::onLeftBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXColorWheel::onMotion),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXColorWheel::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXColorWheel::onQueryHelp),
};

// Client pixels kept, owned, with alpha.
constexpr uint32_t kDialOptions = 0xCB;
constexpr int32_t kDialSize = 60;
// The spot covers a 9 x 9 square around its point.
constexpr int32_t kSpotReach = 4;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

FXIMPLEMENT(FXColorWheel, FXFrame, FXColorWheelMap, ARRAYNUMBER(FXColorWheelMap))

FXColorWheel::FXColorWheel() = default;

FXColorWheel::FXColorWheel(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                           int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                           int32_t padright, int32_t padtop, int32_t padbottom)
    : FXColorPad(parent, target, message, options, x, y, w, h, padleft, padright, padtop,
                 padbottom) {
    image_ = new FXImage(getApp(), nullptr, kDialOptions, kDialSize, kDialSize);
    // Fills the client pixels already here, so getDial() has a picture before create() renders it
    // again.
    updateDial();
}

FXColorWheel::~FXColorWheel() = default;

// The radius is a whole number, 30 for a width of 60 or 61, and spotOf() halves the same way so
// that the two agree. At width 60 the point (60, 30) has dx 30 and dy 0; d is not below r, so the
// result is hue 180, saturation 1 and false.
bool FXColorWheel::hueSatAt(int32_t width, int32_t x, int32_t y, float& hue, float& saturation) {
    const double r = width / 2;
    const double dx = x - r;
    const double dy = y - r;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0.0) {
        hue = 0.0f;
        saturation = 0.0f;
        return false;
    }
    // atan2 spans -180 to 180 degrees, so the shift gives 0 to 360 and puts hue 180 to the right
    // of the centre.
    hue = static_cast<float>(std::atan2(dy, dx) / kRadiansPerDegree + 180.0);
    if (d < r) {
        saturation = static_cast<float>(d / r);
        return true;
    }
    saturation = 1.0f;
    return false;
}

// The inverse of hueSatAt() up to rounding. With saturation in 0..1 the sums stay at 0.5 or more,
// so the truncating cast rounds to the nearest pixel: width 60, hue 180 and saturation 1 give (60,
// 30).
void FXColorWheel::spotOf(int32_t width, float hue, float saturation, int32_t& x, int32_t& y) {
    const double r = width / 2;
    const double angle = (hue - 180.0) * kRadiansPerDegree;
    x = static_cast<int32_t>(std::cos(angle) * r * saturation + r + 0.5);
    y = static_cast<int32_t>(std::sin(angle) * r * saturation + r + 0.5);
}

void FXColorWheel::updateDial() {
    const int32_t w = image_->getWidth();
    const int32_t h = image_->getHeight();
    const FXColor back = getBackColor();
    // The pointer runs on from row to row, which relies on rows of exactly w * 4 bytes. The centre
    // pixel takes the background colour too, as hueSatAt() returns false there.
    uint8_t* pixel = image_->getData();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x, pixel += 4) {
            float hue = 0.0f;
            float saturation = 0.0f;
            if (hueSatAt(w, x, y, hue, saturation)) {
                float r = 0.0f;
                float g = 0.0f;
                float b = 0.0f;
                fxhsv_to_rgb(r, g, b, hue, saturation, hsv_[2]);
                pixel[0] = fxcomponentbyte(r);
                pixel[1] = fxcomponentbyte(g);
                pixel[2] = fxcomponentbyte(b);
                pixel[3] = 255;
            } else {
                pixel[0] = static_cast<uint8_t>(fxredval(back));
                pixel[1] = static_cast<uint8_t>(fxgreenval(back));
                pixel[2] = static_cast<uint8_t>(fxblueval(back));
                pixel[3] = static_cast<uint8_t>(fxalphaval(back));
            }
        }
    }
    image_->render();
}

void FXColorWheel::create() {
    FXFrame::create();
    image_->create();
    updateDial();
}

void FXColorWheel::layout() {
    const int32_t ww = width_ - padleft_ - padright_ - border_ * 2;
    const int32_t hh = height_ - padtop_ - padbottom_ - border_ * 2;
    // A side of 3 keeps the radius at 1 or more; in a smaller widget the centring offsets below
    // can turn negative.
    const int32_t side = std::max(std::min(ww, hh), 3);
    if (image_->getWidth() != side) {
        image_->resize(side, side);
        updateDial();
    }
    dialx_ = border_ + padleft_ + (ww - side) / 2;
    dialy_ = border_ + padtop_ + (hh - side) / 2;
    // The radius may have changed, so the spot moves even when hue and saturation did not.
    spotOf(side, hsv_[0], hsv_[1], spotx_, spoty_);
    FXFrame::layout();
    clearFlags(FLAG_DIRTY);
}

int32_t FXColorWheel::getDefaultWidth() {
    return kDialSize + padleft_ + padright_ + border_ * 2;
}

int32_t FXColorWheel::getDefaultHeight(int32_t) {
    return kDialSize + padtop_ + padbottom_ + border_ * 2;
}

void FXColorWheel::updateSpotArea() {
    update(dialx_ + spotx_ - kSpotReach, dialy_ + spoty_ - kSpotReach, 2 * kSpotReach + 1,
           2 * kSpotReach + 1);
}

void FXColorWheel::placeSpot() {
    // This must come before spotOf() overwrites the position, or the old spot would stay on
    // screen.
    updateSpotArea();
    spotOf(image_->getWidth(), hsv_[0], hsv_[1], spotx_, spoty_);
    updateSpotArea();
}

void FXColorWheel::setHue(float hue) {
    if (fxsetcomponent(hsv_[0], hue, 360.0f)) {
        placeSpot();
    }
}

void FXColorWheel::setSat(float saturation) {
    if (fxsetcomponent(hsv_[1], saturation, 1.0f)) {
        placeSpot();
    }
}

void FXColorWheel::setVal(float value) {
    if (fxsetcomponent(hsv_[2], value, 1.0f)) {
        // Each disc pixel depends on the value, so the image is rendered again; the spot stays
        // where it is.
        updateDial();
        update();
    }
}

// The result is ignored on purpose: a point beyond the disc still gives a hue by its direction,
// with the spot held on the rim.
void FXColorWheel::moveSpotTo(int32_t x, int32_t y) {
    (void)hueSatAt(image_->getWidth(), x - dialx_, y - dialy_, hsv_[0], hsv_[1]);
    placeSpot();
}

void FXColorWheel::drawDefault(FXDC* dc, const FXRectangle&) {
    const int32_t dw = image_->getWidth();
    const int32_t dh = image_->getHeight();
    dc->setForeground(getBackColor());
    // Four strips fill the area around the dial, and the image covers the rest.
    dc->fillRectangle(border_, border_, dialx_ - border_, height_ - 2 * border_);
    dc->fillRectangle(dialx_ + dw, border_, width_ - border_ - dialx_ - dw, height_ - 2 * border_);
    dc->fillRectangle(dialx_, border_, dw, dialy_ - border_);
    dc->fillRectangle(dialx_, dialy_ + dh, dw, height_ - border_ - dialy_ - dh);
    dc->drawImage(image_, dialx_, dialy_);
    // The bevel: a dark outer and a light inner ring, lit from the upper left.
    dc->setForeground(getBorderColor());
    // Angles count in 64ths of a degree, so 5760 is 90 degrees and 23040 a full turn.
    dc->drawArc(dialx_ + 1, dialy_, dw, dh, 5760, 2880);
    dc->drawArc(dialx_, dialy_ + 1, dw, dh, 8640, 2880);
    dc->setForeground(getBaseColor());
    dc->drawArc(dialx_ - 1, dialy_, dw, dh, 17280, 2880);
    dc->drawArc(dialx_, dialy_ - 1, dw, dh, 20160, 2880);
    dc->setForeground(getShadowColor());
    dc->drawArc(dialx_, dialy_, dw, dh, 2880, 11520);
    dc->setForeground(getHiliteColor());
    dc->drawArc(dialx_, dialy_, dw, dh, 14400, 11520);
    const int32_t sx = dialx_ + spotx_;
    const int32_t sy = dialy_ + spoty_;
    // Drawn after the bevel so that a spot on the rim stays visible.
    dc->setForeground(0xFFFFFFFFu);
    dc->fillArc(sx - 3, sy - 3, 7, 7, 0, 23040);
    dc->setForeground(0xFF000000u);
    dc->fillArc(sx - 2, sy - 2, 5, 5, 0, 23040);
    drawFrame(dc, 0, 0, width_, height_);
}

int32_t FXColorWheel::tell(uint32_t type) {
    if (getTarget() == nullptr) {
        return 0;
    }
    // The target gets the live array, not a copy, and must copy the floats it wants to keep.
    return getTarget()->handle(this, FXSEL(type, getSelector()), hsv_);
}

int32_t FXColorWheel::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    if (!fxcolorpress(this, argument)) {
        return isEnabled() ? 1 : 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    moveSpotTo(event->win_x, event->win_y);
    (void)tell(SEL_CHANGED);
    // FLAG_PRESSED is what lets onMotion() act on the drag that follows.
    setFlags(FLAG_PRESSED | FLAG_CHANGED);
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXColorWheel::onMotion(FXObject*, FXSelector, void* argument) {
    if ((flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    moveSpotTo(event->win_x, event->win_y);
    (void)tell(SEL_CHANGED);
    setFlags(FLAG_CHANGED);
    return 1;
}
