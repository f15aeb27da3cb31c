#include "widgetlib/dialogs/fxq_password_dialog_box.h"

#include <cstring>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {

constexpr uint32_t kUserNameMessage = 2294;
constexpr uint32_t kPasswordMessage = 1689;
constexpr uint32_t kPasswordHelp = 1753;
constexpr uint32_t kOldPasswordMessage = 1532;
constexpr uint32_t kOldPasswordHelp = 1756;
constexpr uint32_t kNewPasswordMessage = 1511;
constexpr uint32_t kNewPasswordHelp = 1755;
constexpr uint32_t kConfirmMessage = 2044;
constexpr uint32_t kConfirmHelp = 1754;
constexpr uint32_t kOkMessage = 166;
constexpr uint32_t kOkHelp = 1717;
constexpr uint32_t kCancelMessage = 126;
constexpr uint32_t kCancelHelp = 1712;
constexpr uint32_t kMismatchMessage = 1510;

// The dialog's option when the application offers help.
constexpr uint32_t kHelpOption = 0x2000000;
constexpr uint32_t kBannerOptions = 0x100000;
// The fields' frame fills the width only: filling the height too, it would take the room of
// the button row below it, which the packer places after it.
constexpr uint32_t kFieldFrameOptions = 0x400;
constexpr uint32_t kPromptOptions = 0x108480;
constexpr uint32_t kMatrixOptions = 0x20400;
constexpr uint32_t kCaptionOptions = 0x100000;
constexpr uint32_t kPlainFieldOptions = 0x1401;
constexpr uint32_t kMaskedFieldOptions = 0x801401;
constexpr uint32_t kButtonRowOptions = 0x10014;
constexpr uint32_t kOkOptions = 0x4106000;
constexpr uint32_t kCancelOptions = 0x106000;
constexpr int32_t kFieldColumns = 20;
// The banner: one frame (the getter's default options would cut it into three).
constexpr uint32_t kBannerIconOptions = 0x10;

// A text field whose text can be overwritten where it lies: the units are cleared in the
// field's own buffer before it is emptied, and so is what it last put on the clipboard.
class SecretField : public FXTextField {
public:
    using FXTextField::FXTextField;
    void wipe() {
        Clear(contents);
        Clear(clipped);
        setCursorPos(0);
        setAnchorPos(0);
        update();
    }

private:
    static void Clear(FXString& text) {
        const int32_t length = text.length();
        // A text shared with a copy is made private first, so the copy keeps its units and
        // the field's own are the ones cleared.
        char16_t* units = text.getBuffer(-1);
        if (units != nullptr) {
            std::memset(units, 0, static_cast<size_t>(length) * sizeof(char16_t));
        }
        text.releaseBuffer(0);
    }
};

FXTextField* Field(FXMatrix* matrix, uint32_t caption, uint32_t options, uint32_t help) {
    new FXLabel(matrix, FXString(catalog_message(caption)), nullptr, kCaptionOptions, 0, 0, 0, 0, 2,
                2, 2, 2);
    FXTextField* field =
        (options & TEXTFIELD_PASSWD) != 0
            ? new SecretField(matrix, kFieldColumns, nullptr, 0, options, 0, 0, 0, 0, 2, 2, 2, 2)
            : new FXTextField(matrix, kFieldColumns, nullptr, 0, options, 0, 0, 0, 0, 2, 2, 2, 2);
    if (help != 0) {
        field->setHelpText(FXString(catalog_message(help)));
    }
    return field;
}

// The field's text as a copy of the caller's own: made from the units, so that it shares no
// buffer with the field (a string copy would, until one of them changes) and the field's later
// wipe clears the field's units where they lie.
FXString OwnCopy(const FXTextField* field) {
    if (field == nullptr) {
        return FXString();
    }
    const FXString text = field->getText();
    return text.empty() ? FXString() : FXString(text.data(), text.length());
}

void Wipe(FXTextField* field) {
    if (auto* secret = dynamic_cast<SecretField*>(field)) {
        secret->wipe();
    }
}

uint32_t OptionsFor(FXWindow* owner, uint32_t options) {
    FXApp* app = owner != nullptr ? owner->getApp() : nullptr;
    return options | (app != nullptr && app->hasHelp() ? kHelpOption : 0);
}

const FXMapEntry FXQPasswordDialogBoxMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_ACCEPT, FXQPasswordDialogBox::onCmdAccept),
};

}  // namespace

FXIMPLEMENT(FXQPasswordDialogBox, FXDialogBox, FXQPasswordDialogBoxMap,
            ARRAYNUMBER(FXQPasswordDialogBoxMap))

FXQPasswordDialogBox::FXQPasswordDialogBox(FXWindow* owner, const FXString& title,
                                           const FXString& prompt, uint32_t options)
    : FXDialogBox(owner, title, OptionsFor(owner, options), 0, 0, 0, 0, 0, 0, 0, 0, 4, 4) {
    FXIcon* banner = nullptr;
    if (auto* quelmar = dynamic_cast<FXQuelmarApp*>(getApp())) {
        banner = quelmar->getSharedIcon(fxPasswordBannerArt.data, kBannerIconOptions, 0, false,
                                        fxPasswordBannerArt.size);
    }
    new FXLabel(this, FXString(), banner, kBannerOptions);
    auto* frame = new FXVerticalFrame(this, kFieldFrameOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    new FXLabel(frame, prompt, nullptr, kPromptOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* matrix = new FXMatrix(frame, 2, kMatrixOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    const uint32_t own = getOptions();
    if ((own & PASSWORD_USERNAME) != 0) {
        userName_ = Field(matrix, kUserNameMessage, kPlainFieldOptions, 0);
    }
    if ((own & PASSWORD_CHANGE) == 0) {
        password_ = Field(matrix, kPasswordMessage, kMaskedFieldOptions, kPasswordHelp);
    } else {
        if ((own & PASSWORD_NO_OLD) == 0) {
            password_ = Field(matrix, kOldPasswordMessage, kMaskedFieldOptions, kOldPasswordHelp);
        }
        newPassword_ = Field(matrix, kNewPasswordMessage, kMaskedFieldOptions, kNewPasswordHelp);
        confirm_ = Field(matrix, kConfirmMessage, kMaskedFieldOptions, kConfirmHelp);
    }
    auto* row = new FXHorizontalFrame(this, kButtonRowOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    frame->show();
    matrix->show();
    row->show();
    auto* ok = new FXButton(row, FXString(catalog_message(kOkMessage)), nullptr, this, ID_ACCEPT,
                            kOkOptions, 0, 0, 0, 0, 20, 20, 2, 2);
    ok->setHelpText(FXString(catalog_message(kOkHelp)));
    auto* cancel = new FXButton(row, FXString(catalog_message(kCancelMessage)), nullptr, this,
                                ID_CANCEL, kCancelOptions);
    cancel->setHelpText(FXString(catalog_message(kCancelHelp)));
    if (userName_ != nullptr) {
        userName_->setFocus();
    }
}

FXQPasswordDialogBox::~FXQPasswordDialogBox() {
    wipePassword();
}

void FXQPasswordDialogBox::setUserName(const FXString& name) {
    if (userName_ == nullptr) {
        return;
    }
    userName_->setText(name);
    if (!name.empty() && password_ != nullptr) {
        password_->setFocus();
    }
}

void FXQPasswordDialogBox::setPassword(const FXString& password) {
    if (password_ == nullptr) {
        return;
    }
    password_->setText(password);
    if (!password.empty() && newPassword_ != nullptr) {
        newPassword_->setFocus();
    }
}

FXString FXQPasswordDialogBox::getUserName() {
    return OwnCopy(userName_);
}

FXString FXQPasswordDialogBox::getPassword() {
    return OwnCopy(password_);
}

FXString FXQPasswordDialogBox::getNewPassword() {
    return OwnCopy(newPassword_);
}

void FXQPasswordDialogBox::wipePassword() {
    Wipe(password_);
    Wipe(newPassword_);
    Wipe(confirm_);
}

uint32_t FXQPasswordDialogBox::execute(uint32_t placement) {
    return static_cast<uint32_t>(FXDialogBox::execute(static_cast<int32_t>(placement)));
}

int32_t FXQPasswordDialogBox::onCmdAccept(FXObject* sender, FXSelector selector, void* argument) {
    if ((getOptions() & PASSWORD_CHANGE) != 0 && newPassword_ != nullptr && confirm_ != nullptr) {
        newPassword_->commitPending();
        confirm_->commitPending();
        if (newPassword_->getText() != confirm_->getText()) {
            (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR,
                                             FXString(catalog_message(kMismatchMessage)));
            return 1;
        }
    }
    return FXDialogBox::onCmdAccept(sender, selector, argument);
}
