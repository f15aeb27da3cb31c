#include "toolkit/window/fx_window_paint.h"

#include <memory>

#include "graphics/image/gr_image.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_paint_device.h"

void FXPaintThroughEntry(FXWindow* window, FXDC* dc, const FXRectangle& rectangle) {
    if (fxpaintentry() == FXPaintEntry::kDraw) {
        window->draw(dc, rectangle);
    } else {
        window->drawDefault(dc, rectangle);
    }
}

FXDC* FXBeginPaintPass(FXWindow* window, const FXRectangle& rectangle, FXDC* dc,
                       FXPaintDevice*& own) {
    own = nullptr;
    if (dc == nullptr) {
        own = FXPaintDevice::beginWindowRect(window, rectangle);
        own->setClipRectangle(rectangle);
        return own;
    }
    FXRegion clip;
    dc->getClipRegion(clip);
    clip *= FXRegion(rectangle);
    dc->setClipRegion(clip);
    return dc;
}

FXImage* FXEnsureBackBuffer(FXWindow* window) {
    FXImage* buffer = window->backBuffer();
    if (buffer != nullptr && buffer->getWidth() == window->getWidth() &&
        buffer->getHeight() == window->getHeight()) {
        return buffer;
    }
    if (buffer != nullptr) {
        buffer->destroy();
        delete buffer;
    }
    buffer = new FXImage(window->getApp(), nullptr, 0, window->getWidth(), window->getHeight());
    buffer->create();
    window->setBackBuffer(buffer);
    window->validRegion() = FXRegion();
    return buffer;
}

void FXCopyBackBuffer(FXWindow* window, const FXRectangle& rectangle, FXDC* dc) {
    FXPaintDevice* own = nullptr;
    if (dc == nullptr) {
        own = FXPaintDevice::beginWindowRect(window, rectangle);
        dc = own;
    }
    dc->drawImagePart(rectangle, window->backBuffer(), rectangle.x, rectangle.y);
    if (own != nullptr) {
        FXPaintDevice::endAndDelete(own);
    }
}

void FXPaintWindowRegion(FXWindow* window, const FXRectangle& rectangle, FXDC* dc) {
    if ((window->flags() & FLAG_BUFFERED) != 0) {
        FXImage* buffer = FXEnsureBackBuffer(window);
        {
            FXPaintScope scope(buffer);
            if (!(FXRegion(rectangle) - window->validRegion()).empty()) {
                FXPaintThroughEntry(window, scope.device(), rectangle);
                window->validRegion() += FXRegion(rectangle);
            }
        }
        FXCopyBackBuffer(window, rectangle, dc);
        return;
    }
    FXPaintDevice* own = nullptr;
    FXDC* device = FXBeginPaintPass(window, rectangle, dc, own);
    FXPaintThroughEntry(window, device, rectangle);
    if (own != nullptr) {
        FXPaintDevice::endAndDelete(own);
    }
}

namespace {

// Hands the paint pass to FXWindow before main, as the class records register themselves.
const bool kPaintPassSet = [] {
    fxappmakers().paintRegion = &FXPaintWindowRegion;
    return true;
}();

}  // namespace
