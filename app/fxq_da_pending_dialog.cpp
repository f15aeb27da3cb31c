/*
 * Lets the base class finish its own cancel handling, then forwards the cancel to the commit of
 * the application that getApp() returns.
 */
#include "app/fxq_da_pending_dialog.h"

#include "app/fxq_da_app.h"

FXIMPLEMENT(FXQDaPendingDialog, FXQPendingDialog, nullptr, 0)

FXQDaPendingDialog::FXQDaPendingDialog(FXWindow* owner, const FXString& title, uint32_t options,
                                       int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                                       int32_t padright, int32_t padtop, int32_t padbottom,
                                       int32_t hspacing, int32_t vspacing)
    : FXQPendingDialog(owner, title, options, x, y, w, h, padleft, padright, padtop, padbottom,
                       hspacing, vspacing) {}

void FXQDaPendingDialog::setCancelled() {
    FXQPendingDialog::setCancelled();
    // With an application of another class, or one that has no commit, the cancel ends with the
    // base class's handling.
    if (FXQDaApp* app = dynamic_cast<FXQDaApp*>(getApp())) {
        if (FXQDaAppCommit* commit = app->getCommit()) {
            commit->cancel();
        }
    }
}
