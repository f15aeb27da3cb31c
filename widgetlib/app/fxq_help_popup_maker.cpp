#include "widgetlib/app/fxq_help_popup_maker.h"

#include <memory>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/FXQTextLayout/fxq_help_popup.h"
#include "widgetlib/app/fxq_dialogs.h"

namespace {

FXWindow* MakeHelpPopup(FXApp* app, FXWindow* owner, const FXString& markup, int32_t x, int32_t y) {
    if (owner == nullptr) {
        owner = app->core()->getRootWindow();
    }
    if (owner == nullptr) {
        return nullptr;
    }
    auto popup = std::make_unique<FXQHelpPopup>(owner);
    // Markup the page cannot read still shows, as the text the layout made of it.
    (void)popup->setText(markup);
    popup->create();
    popup->showAt(x, y);
    return popup.release();
}

}  // namespace

void FXQInstallHelpPopup() {
    fxqdialogmakers().helpPopup = &MakeHelpPopup;
}
