#include "toolkit/layout/fx_mdi_client.h"

#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/window/fx_root_window.h"

FXIMPLEMENT(FXMDIClient, FXComposite, nullptr, 0)

FXMDIClient::FXMDIClient(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                         int32_t h)
    : FXComposite(parent, options, x, y, w, h) {}

void FXMDIClient::layout() {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        auto* mdi = dynamic_cast<FXMDIChild*>(child);
        if (mdi != nullptr && mdi->isMaximized(true)) {
            child->position(0, 0, getWidth(), getHeight());
        } else if (mdi != nullptr && mdi->isMinimized()) {
            child->position(child->getX(), child->getY(), child->getDefaultWidth(),
                            child->getDefaultHeight());
        } else {
            child->position(child->getX(), child->getY(), child->getWidth(), child->getHeight());
        }
    }
    clearFlags(FLAG_DIRTY);
}

namespace {

// The root window's MDI client, filling the screen behind the frames of the top windows.
FXWindow* MakeRootClient(FXRootWindow* root) {
    return new FXMDIClient(root, 0x78000, 0, 0, 0, 0);
}

[[maybe_unused]] const bool kRootClientMaker = [] {
    FXRootWindow::clientMaker() = &MakeRootClient;
    return true;
}();

}  // namespace
