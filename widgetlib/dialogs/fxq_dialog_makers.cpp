/*
 * Builds the error, wait and password dialogs and registers the functions that do so in the table
 * from fxqdialogmakers(). Each builder first settles on an owner and gives up with a neutral
 * answer when there is none. The error dialog runs to its end inside its maker, while the others
 * are handed back alive.
 */
#include "widgetlib/dialogs/fxq_dialog_makers.h"

#include <memory>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "widgetlib/app/fxq_box_parts.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/dialogs/fxq_error_dialog.h"
#include "widgetlib/dialogs/fxq_password_dialog_box.h"
#include "widgetlib/dialogs/fxq_progress_dialog.h"

namespace {

// May still give null, when the application has no root window either, so each caller checks the
// result.
FXWindow* OwnerOrRoot(FXApp* app, FXWindow* owner) {
    return owner != nullptr ? owner : app->core()->getRootWindow();
}

uint32_t MakeErrorDialog(FXApp* app, FXWindow* owner, const Common::Error& error,
                         uint32_t options) {
    owner = OwnerOrRoot(app, owner);
    if (owner == nullptr) {
        // Without an owner nothing is shown and the answer is 1; otherwise it is the code the box
        // ended with.
        return 1;
    }
    const auto dialog = std::make_unique<FXQErrorDialog>(owner, error, options);
    return static_cast<uint32_t>(fxqExecuteBox(dialog.get(), PLACEMENT_SCREEN));
}

FXQWaitDialog MakeProgressDialog(FXApp* app, FXWindow* owner, const FXString& title,
                                 uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h) {
    owner = OwnerOrRoot(app, owner);
    if (owner == nullptr) {
        return {};
    }
    auto* dialog = new FXQProgressDialog(owner, title, options, x, y, w, h);
    // Both fields refer to the same object, so it must be deleted only once.
    return FXQWaitDialog{dialog, dialog};
}

FXQWaitDialog MakeSplashDialog(FXApp* app, FXWindow* owner, const FXString& title, FXImage* image,
                               uint32_t options) {
    owner = OwnerOrRoot(app, owner);
    if (owner == nullptr) {
        // The image belongs to this function from the call on, so it is freed when no dialog can
        // take it.
        delete image;
        return {};
    }
    auto* dialog = new FXQSplashDialog(owner, title, image, options);
    return FXQWaitDialog{dialog, dialog};
}

// Null for a window of another class, the splash dialog included, and for null.
FXQProgressBase* ProgressView(FXWindow* window) {
    return dynamic_cast<FXQProgressDialog*>(window);
}

FXQPasswordDialog* MakePasswordDialog(FXApp* app, FXWindow* owner, const FXString& title,
                                      const FXString& text, uint32_t options) {
    owner = OwnerOrRoot(app, owner);
    if (owner == nullptr) {
        return nullptr;
    }
    return new FXQPasswordDialogBox(owner, title, text, options);
}

}  // namespace

void FXQInstallDialogs() {
    FXQDialogMakers& makers = fxqdialogmakers();
    makers.errorDialog = &MakeErrorDialog;
    makers.progressDialog = &MakeProgressDialog;
    makers.splashDialog = &MakeSplashDialog;
    makers.progressView = &ProgressView;
    makers.passwordDialog = &MakePasswordDialog;
}
