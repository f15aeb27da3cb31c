/*
 * Runs a top window modally and turns the way it ends into the return value of execute. Escape is
 * turned into a close, a close that the target does not take into a cancel, and cancel and accept
 * each stop the modal loop with their own value. Keys pass through the shell's routing first, and
 * only what is left over is tried as a mnemonic.
 */
#include "toolkit/window/fx_dialog_box.h"

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"

namespace {

const FXMapEntry FXDialogBoxMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXDialogBox::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXDialogBox::onKeyRelease),
    FXMAPFUNC(SEL_CLOSE, 0, FXDialogBox::onClose),
    FXMAPFUNC(SEL_COMMAND, ID_CANCEL, FXDialogBox::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, ID_ACCEPT, FXDialogBox::onCmdAccept),
};

}  // namespace

FXIMPLEMENT(FXDialogBox, FXTopWindow, FXDialogBoxMap, ARRAYNUMBER(FXDialogBoxMap))

FXDialogBox::FXDialogBox(FXApp* app, const FXString& title, uint32_t options, int32_t x, int32_t y,
                         int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                         int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXTopWindow(app, title, nullptr, nullptr, options, x, y, w, h, padleft, padright, padtop,
                  padbottom, hspacing, vspacing) {}

FXDialogBox::FXDialogBox(FXWindow* owner, const FXString& title, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                         int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXTopWindow(owner, title, nullptr, nullptr, options, x, y, w, h, padleft, padright, padtop,
                  padbottom, hspacing, vspacing) {}

int32_t FXDialogBox::execute(int32_t placement) {
    // The window must exist before it can be placed and shown. destroy() undoes create() once the
    // loop has ended, so the same object can be executed again.
    create();
    showPlacement(placement);
    const int32_t result = getApp()->runModalFor(this);
    destroy();
    return result;
}

int32_t FXDialogBox::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    // A widget that handles Escape or a letter itself therefore keeps it from closing the dialog
    // or reaching a mnemonic.
    if (FXShell::onKeyPress(sender, selector, argument) != 0) {
        return 1;
    }
    if (static_cast<const FXEvent*>(argument)->code == KEY_Escape) {
        (void)handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
        return 1;
    }
    return fxoffermnemonic(this, getShell()->getAccelTable(), selector, argument, true);
}

int32_t FXDialogBox::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    // Escape has acted on its press, so its release is swallowed here before the mnemonic attempt,
    // which can rewrite the event record.
    if (FXShell::onKeyRelease(sender, selector, argument) != 0 ||
        static_cast<const FXEvent*>(argument)->code == KEY_Escape) {
        return 1;
    }
    return fxoffermnemonic(this, getShell()->getAccelTable(), selector, argument, false);
}

// Closing is cancelling, unless the target takes the close.
int32_t FXDialogBox::onClose(FXObject*, FXSelector, void*) {
    if (getTarget() == nullptr ||
        getTarget()->handle(this, FXSEL(SEL_CLOSE, getSelector()), nullptr) == 0) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    }
    return 1;
}

int32_t FXDialogBox::onCmdCancel(FXObject*, FXSelector, void*) {
    // The 0 comes back from runModalFor in execute, which destroys the window that is only hidden
    // here.
    getApp()->core()->stopModal(this, 0);
    hide();
    return 1;
}

int32_t FXDialogBox::onCmdAccept(FXObject*, FXSelector, void*) {
    getApp()->core()->stopModal(this, 1);
    hide();
    return 1;
}
