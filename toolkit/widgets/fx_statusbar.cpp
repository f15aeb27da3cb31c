/*
 * Keeps a strip with two children, a drag corner and a status line, and paints its background from
 * a cached image. draw() builds that image when there is none, at the bar's current size, and
 * layout() drops it once the sizes differ, so a resize shows after a layout followed by a draw.
 * destroy(), the destructor and a display change in the skinned look drop it as well. layout()
 * also decides whether the drag corner is visible.
 */
#include "toolkit/widgets/fx_statusbar.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"
#include "toolkit/window/fx_top_window.h"

namespace {

const FXMapEntry FXStatusbarMap[] = {
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXStatusbar::onDisplayChanged),
};

// The picture's alpha blended against the device's background.
constexpr uint32_t kPictureOptions = IMAGE_ALPHA | IMAGE_OPAQUE_BLEND;
// Corners kept, edges and middle stretched, composed off screen on low colour depths.
constexpr uint32_t kSkinFlags = SKIN_ALL | SKIN_OFFSCREEN;

bool Skinned() {
    return fxpaintentry() == FXPaintEntry::kDraw;
}

// The casts narrow to 16 bits, so each argument has to lie between -32768 and 32767.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

}  // namespace

FXIMPLEMENT(FXStatusbar, FXHorizontalFrame, FXStatusbarMap, ARRAYNUMBER(FXStatusbarMap))

FXStatusbar::FXStatusbar(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                         int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                         int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXHorizontalFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
                        vspacing) {
    // The corner is made before the status line, which makes it the bar's first child.
    corner_ = new FXDragCorner(this);
    statusline_ = new FXStatusline(this, nullptr, 0);
    if (Skinned()) {
        setFlags(FLAG_WINDOWLESS_CHILDREN);
    }
}

FXStatusbar::~FXStatusbar() {
    dropBackImage();
    // The children are not deleted here; the pointers get an all-ones address, so that a stale use
    // cannot pass for a null or a live child.
    corner_ = reinterpret_cast<FXDragCorner*>(~uintptr_t{0});
    statusline_ = reinterpret_cast<FXStatusline*>(~uintptr_t{0});
}

// Resetting the pointer lets this run repeatedly, as when destroy() is followed by the destructor,
// and makes the next draw() build a new image.
void FXStatusbar::dropBackImage() {
    if (backImage_ != nullptr) {
        backImage_->destroy();
        delete backImage_;
        backImage_ = nullptr;
    }
}

void FXStatusbar::setCornerStyle(bool withCorner) {
    const uint32_t options = withCorner ? getOptions() | STATUSBAR_WITH_DRAGCORNER
                                        : getOptions() & ~STATUSBAR_WITH_DRAGCORNER;
    // Options that come out the same cost no new layout. The corner itself is shown or hidden
    // later, in layout().
    if (options != getOptions()) {
        setOptions(options);
        recalc();
        update();
    }
}

void FXStatusbar::destroy() {
    if (isCreated()) {
        dropBackImage();
    }
    FXHorizontalFrame::destroy();
}

void FXStatusbar::layout() {
    // An image of 200 by 30 is of no use to a bar now 260 by 40, since draw() tests only for null
    // and not for the size.
    if (backImage_ != nullptr &&
        (backImage_->getWidth() != getWidth() || backImage_->getHeight() != getHeight())) {
        dropBackImage();
    }
    FXWindow* shell = getShell();
    const bool resizable = shell != nullptr && shell->isMemberOf(&FXTopWindow::metaClass) &&
                           !static_cast<FXTopWindow*>(shell)->isMaximized();
    if (getCornerStyle() && resizable) {
        corner_->show();
        corner_->raise();
    } else {
        corner_->hide();
    }
    FXHorizontalFrame::layout();
}

void FXStatusbar::draw(FXDC* dc, const FXRectangle& rectangle) {
    if (backImage_ == nullptr) {
        const int32_t w = getWidth();
        const int32_t h = getHeight();
        backImage_ = new FXImage(getApp(), nullptr, 0, w, h);
        backImage_->create();
        // The image has to be created before it can be drawn into, and the device ended before the
        // image serves as a source below.
        FXPaintDevice* device = FXPaintDevice::beginDrawable(backImage_);
        auto* picture = new FXPNGImage(getApp(), fxStatusBarArt.data, fxStatusBarArt.size,
                                       kPictureOptions, 1, 1);
        picture->create();
        device->setBackground(getBackColor());
        fxdrawSkinImage(device, Rect(0, 0, w, h), picture,
                        Rect(0, 0, picture->getWidth(), picture->getHeight()), kSkinFlags);
        FXPaintDevice::endAndDelete(device);
        picture->destroy();
        delete picture;
    }
    // The source offset equals the target position, so a repaint at (50, 4) takes the image from
    // (50, 4) and partial repaints join without a seam.
    dc->drawImagePart(rectangle, backImage_, rectangle.x, rectangle.y);
}

int32_t FXStatusbar::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    if (Skinned()) {
        dropBackImage();
        // The flag is set in the constructor only if the skinned look is already on; here the
        // children that already exist are converted one by one.
        setFlags(FLAG_WINDOWLESS_CHILDREN);
        for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
            child->makeWindowless();
        }
    }
    return FXWindow::onDisplayChanged(sender, selector, argument);
}

void FXStatusbar::save(FXStream& store) const {
    FXHorizontalFrame::save(store);
    store.saveObject(corner_);
    store.saveObject(statusline_);
}

void FXStatusbar::load(FXStream& store) {
    FXHorizontalFrame::load(store);
    // The order must match save(): corner first, then status line. The background image is not
    // stored, as draw() can rebuild it.
    fxloadobjects(store, corner_, statusline_);
}
