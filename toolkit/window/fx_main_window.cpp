/*
 * Ties the application's run to one window: construction registers it with the application core,
 * destruction clears that entry, and a close request becomes the application's quit command.
 */
#include "toolkit/window/fx_main_window.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"

namespace {

const FXMapEntry FXMainWindowMap[] = {
    FXMAPFUNC(SEL_CLOSE, 0, FXMainWindow::onClose),
};

}  // namespace

FXIMPLEMENT(FXMainWindow, FXTopWindow, FXMainWindowMap, ARRAYNUMBER(FXMainWindowMap))

FXMainWindow::FXMainWindow(FXApp* app, const FXString& title, FXIcon* icon, FXIcon* miniIcon,
                           uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                           int32_t hspacing, int32_t vspacing)
    : FXTopWindow(app, title, icon, miniIcon, options, x, y, w, h, padleft, padright, padtop,
                  padbottom, hspacing, vspacing) {
    app->core()->setActiveWindow(this);
}

FXMainWindow::~FXMainWindow() {
    if (getApp() != nullptr) {
        getApp()->core()->setActiveWindow(nullptr);
    }
}

// Nobody objecting to the close ends the application.
int32_t FXMainWindow::onClose(FXObject*, FXSelector, void*) {
    // A missing target, or one that answers 0, lets ID_QUIT go out; a nonzero answer is the
    // objection that keeps the application running.
    if (getTarget() == nullptr ||
        getTarget()->handle(this, FXSEL(SEL_CLOSE, getSelector()), nullptr) == 0) {
        (void)getApp()->handle(this, FXSEL(SEL_COMMAND, FXApp::ID_QUIT), nullptr);
    }
    // Answers 1 in both cases, so an objected close counts as handled too.
    return 1;
}
