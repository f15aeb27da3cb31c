// FXQDaLockDialog: asks what to do when a logical disk that a commit needs is still in use. The
// options word is the dialog's window options and chooses its buttons: Retry, Dismount, one of
// four reboot choices and, with the close decoration, "Choose another disk". The run answers the
// button's id less 70 (0 also for Escape and the close box).
#pragma once

#include <cstdint>

#include "toolkit/window/fx_dialog_box.h"

inline constexpr uint32_t LOCKDIALOG_DISMOUNT = 0x08000000;
inline constexpr uint32_t LOCKDIALOG_RETRY = 0x10000000;
inline constexpr uint32_t LOCKDIALOG_REBOOT_MASK = 0xE0000000;
inline constexpr uint32_t LOCKDIALOG_REBOOT_NOW = 0x20000000;
inline constexpr uint32_t LOCKDIALOG_REBOOT_LATER = 0x40000000;
inline constexpr uint32_t LOCKDIALOG_REBOOT_BASIC = 0x60000000;
inline constexpr uint32_t LOCKDIALOG_REBOOT_RESCUE = 0x80000000;

class FXQDaLockDialog : public FXDialogBox {
    FXDECLARE(FXQDaLockDialog)
public:
    enum {
        ID_MORE = 69,
        ID_ANOTHER_DISK = 70,
        ID_RETRY = 71,
        ID_DISMOUNT = 72,
        ID_REBOOT = 73,
        ID_REBOOT_LATER = 74,
        ID_LAST_ANSWER = 75,
    };
    static constexpr int32_t kMaxDefaultWidth = 400;

    FXQDaLockDialog(FXWindow* owner, uint32_t options);

    // The top window's, but never more than kMaxDefaultWidth.
    int32_t getDefaultWidth() override;

    // The "More" link: offered to the target with the dialog's message id.
    int32_t onCmdMore(FXObject* sender, FXSelector selector, void* argument);
    // A button: ends the run with its id less 70.
    int32_t onCmdAnswer(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQDaLockDialog() = default;
};
