// The dialogs the application shows (error dialog, wait windows, the password dialog, the help
// popup, the column chooser) and its keyboard indicator, as the application sees them. The widget
// floors that build them install their makers in fxqdialogmakers(); until they do, the
// application shows nothing of that kind (an error is answered as "carry on", no wait window
// appears, a password request and a help popup are answered false). Message boxes are the
// application's own (fxq_message_box.h); a test may install a maker of its own for them.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/app/fxq_message_box.h"

class FXApp;
class FXIcon;
class FXImage;
class FXQHeader;
class FXWindow;

// The progress view inside a wait window: a text line, a progress bar and an animated icon.
class FXQProgressBase {
public:
    virtual ~FXQProgressBase() = default;
    // Shows the bar at the position (0 to 100).
    virtual void setProgress(uint32_t position) = 0;
    virtual void showProgress() = 0;
    virtual void hideProgress() = 0;
    // The dialog's title and its message label.
    virtual void setTitle(const FXString& text) = 0;
    virtual void setText(const FXString& text) = 0;
    // The wait window's own icon (its title bar's); the caller keeps the icon.
    virtual void setIcon(FXIcon* icon) = 0;
    // The dialog's animation: a strip of frames side by side (null for the dialog's own
    // animation), its frame count (0: square frames) and the interval between frames in
    // milliseconds (0: the animation's default).
    virtual void setAnimation(FXImage* image, uint32_t frames, uint32_t interval) = 0;
};

// The dialog that asks for a user name and password to log on to a network share, or for an old
// and a new password. Its masked fields are wiped when it goes; the texts its getters answer are
// the caller's own copies, which the wipe does not reach.
class FXQPasswordDialog {
public:
    // Options of the dialog, in its option word beside the decorations.
    enum : uint32_t {
        // A user-name field above the password.
        PASSWORD_USERNAME = 0x10000000,
        // Change mode: the old password, then the new one typed twice.
        PASSWORD_CHANGE = 0x20000000,
        // In change mode: no old-password field.
        PASSWORD_NO_OLD = 0x40000000,
    };

    virtual ~FXQPasswordDialog() = default;
    // The dialog's window; it is created while the dialog is on screen.
    virtual FXWindow* window() = 0;
    // Fills the user-name field; a name that is not empty moves the focus to the password.
    virtual void setUserName(const FXString& name) = 0;
    // Fills the password field (the old password in change mode); a text that is not empty
    // moves the focus to the new password.
    virtual void setPassword(const FXString& password) = 0;
    // The fields' texts ("" for a field the dialog lacks).
    virtual FXString getUserName() = 0;
    virtual FXString getPassword() = 0;
    virtual FXString getNewPassword() = 0;
    // Overwrites the text of the masked fields in place and empties them, so that no password
    // stays in memory once it was handed on.
    virtual void wipePassword() = 0;
    // Shows the dialog modally at the placement; non-zero when the user confirmed.
    virtual uint32_t execute(uint32_t placement) = 0;
};

// The column chooser of a detail list: a modal dialog that lists the header's columns and lets
// the user show, hide and order them. It changes the header's columns (their hidden bit and
// their order) in place before execute returns; the caller deletes it. The icon list's floor
// builds it (widgetlib/iconlist/fxq_choose_details_dialog.h, FXQInstallChooseDetailsDialog).
class FXQChooseDetailsDialog {
public:
    virtual ~FXQChooseDetailsDialog() = default;
    // The dialog's window; it is created while the dialog is on screen.
    virtual FXWindow* window() = 0;
    // Shows the dialog modally at the placement (4: centred on its owner); non-zero when the
    // user confirmed.
    virtual uint32_t execute(uint32_t placement) = 0;
};

// The wait windows: a top-level dialog together with its progress view.
struct FXQWaitDialog {
    FXWindow* window = nullptr;
    FXQProgressBase* view = nullptr;
};

struct FXQDialogMakers {
    // Shows the error in a dialog owned by `owner` (null: the screen) and answers the id of the
    // button chosen; its "&Quit" button answers 71.
    uint32_t (*errorDialog)(FXApp* app, FXWindow* owner, const Common::Error& error,
                            uint32_t options) = nullptr;
    // The wait windows, not created nor shown.
    FXQWaitDialog (*progressDialog)(FXApp* app, FXWindow* owner, const FXString& title,
                                    uint32_t options, int32_t x, int32_t y, int32_t w,
                                    int32_t h) = nullptr;
    FXQWaitDialog (*splashDialog)(FXApp* app, FXWindow* owner, const FXString& title,
                                  FXImage* image, uint32_t options) = nullptr;
    // The progress view of a wait window made by one of the two makers above.
    FXQProgressBase* (*progressView)(FXWindow* waitWindow) = nullptr;
    // Tests: a new message box for the request in place of FXQMessageBox::build's own (the
    // caller deletes it).
    FXQMessageBox* (*messageBox)(FXApp* app, const FXQMessageBox::Request& request) = nullptr;
    // A new password dialog owned by `owner` (the caller deletes it), not created.
    FXQPasswordDialog* (*passwordDialog)(FXApp* app, FXWindow* owner, const FXString& title,
                                         const FXString& text, uint32_t options) = nullptr;
    // The help popup of `owner` showing the page markup with its lower-left corner beside the
    // point (x, y), created and on screen; the caller runs it modally, then destroys and deletes
    // it. Null when no popup could be shown.
    FXWindow* (*helpPopup)(FXApp* app, FXWindow* owner, const FXString& markup, int32_t x,
                           int32_t y) = nullptr;
    // A new column chooser owned by `owner` for the header's columns (the caller deletes it),
    // not created.
    FXQChooseDetailsDialog* (*chooseDetailsDialog)(FXApp* app, FXWindow* owner,
                                                   FXQHeader* header) = nullptr;
    // The keyboard indicator on the root window (not created).
    FXWindow* (*keyboardIndicator)(FXApp* app, FXWindow* root, uint32_t options) = nullptr;
};
FXQDialogMakers& fxqdialogmakers();
