// FXQPasswordDialogBox: the password dialog as a dialog box. A banner, the prompt, and the
// fields its options ask for: a user name, then either the password, or in change mode the old
// password (unless left out) and the new one typed twice. OK in change mode checks that the two
// new texts agree; the masked fields are wiped in place when the dialog goes.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_dialogs.h"

class FXTextField;

class FXQPasswordDialogBox : public FXDialogBox, public FXQPasswordDialog {
    FXDECLARE(FXQPasswordDialogBox)
public:
    FXQPasswordDialogBox(FXWindow* owner, const FXString& title, const FXString& prompt,
                         uint32_t options);
    ~FXQPasswordDialogBox() override;

    FXWindow* window() override { return this; }
    void setUserName(const FXString& name) override;
    void setPassword(const FXString& password) override;
    FXString getUserName() override;
    FXString getPassword() override;
    FXString getNewPassword() override;
    void wipePassword() override;
    uint32_t execute(uint32_t placement) override;
    using FXDialogBox::execute;

    FXTextField* userNameField() const { return userName_; }
    FXTextField* passwordField() const { return password_; }
    FXTextField* newPasswordField() const { return newPassword_; }
    FXTextField* confirmField() const { return confirm_; }

    // In change mode, different new and confirmed texts are refused with a message and the
    // dialog stays open; otherwise the dialog ends with 1.
    int32_t onCmdAccept(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQPasswordDialogBox() = default;

private:
    FXTextField* userName_ = nullptr;
    FXTextField* password_ = nullptr;
    FXTextField* newPassword_ = nullptr;
    FXTextField* confirm_ = nullptr;
};
