/*
 * Keeps the given application pointer and reports a null one through fxerror.
 */
#include "toolkit/paint/fx_paint_base.h"

#include "toolkit/core/fx_error.h"

FXPaintBase::FXPaintBase(FXApp* app) : app_(app) {
    if (app == nullptr) {
        fxerror("Application object cannot be NULL\n");
    }
}
