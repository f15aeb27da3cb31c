// FXQDaPendingDialog: the application's pending-operation dialog, shown while a long operation
// of the disk-administration layer runs. Its cancel question, answered Yes, asks the
// application's commit to cancel; the dialog stays until the operation has ended by itself.
#pragma once

#include "widgetlib/pending/fxq_pending_dialog.h"

class FXQDaPendingDialog : public FXQPendingDialog {
    FXDECLARE(FXQDaPendingDialog)
public:
    FXQDaPendingDialog(FXWindow* owner, const FXString& title, uint32_t options, int32_t x,
                       int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                       int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing);

    void setCancelled() override;

protected:
    FXQDaPendingDialog() = default;
};
