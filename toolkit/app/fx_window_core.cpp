#include "toolkit/app/fx_window_core.h"

#include "graphics/context/gr_context.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_window.h"

GrContext* FXWindowCore::getContext() {
    GrWindow* surface = static_cast<FXWindow*>(owner)->surface();
    return surface != nullptr ? GrWindowContext(surface) : nullptr;
}

void FXWindowCore::releaseContext(GrContext* context) {
    GrWindow* surface = static_cast<FXWindow*>(owner)->surface();
    if (context != nullptr && (surface == nullptr || context != surface->redirect)) {
        delete context;
    }
}
