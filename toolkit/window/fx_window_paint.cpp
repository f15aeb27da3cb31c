#include "toolkit/window/fx_window_paint.h"

#include "toolkit/app/fx_app_core.h"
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

void FXPaintWindowRegion(FXWindow* window, const FXRectangle& rectangle, FXDC* dc) {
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
