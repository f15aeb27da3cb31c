/*
 * Builds a modal question from the bits of an options word and turns the pressed button into the
 * result of the run. The constructor puts the explanation above a column of buttons, each of which
 * sends its id to the dialog as a command. The message map routes the answer ids to onCmdAnswer,
 * which ends the modal loop, while the link in the text goes to onCmdMore, which asks the dialog's
 * target and leaves the loop running.
 */
#include "app/dialogs/fxq_da_lock_dialog.h"

#include <algorithm>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"

namespace {

// ID_MORE is 69, just below the answer range of 70 to 75, so the link never reaches the handler
// that closes the dialog.
const FXMapEntry FXQDaLockDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQDaLockDialog::ID_MORE, FXQDaLockDialog::onCmdMore),
    FXMAPFUNCS(SEL_COMMAND, FXQDaLockDialog::ID_ANOTHER_DISK, FXQDaLockDialog::ID_LAST_ANSWER,
               FXQDaLockDialog::onCmdAnswer),
};

constexpr uint32_t kTitleMessage = 1284;
constexpr uint32_t kTextMessage = 1283;
constexpr uint32_t kRescueTextMessage = 1282;
constexpr uint32_t kRetryMessage = 1281;
constexpr uint32_t kDismountMessage = 1276;
constexpr uint32_t kRebootNowMessage = 1278;
constexpr uint32_t kRebootLaterMessage = 1277;
constexpr uint32_t kRebootBasicMessage = 1279;
constexpr uint32_t kRebootRescueMessage = 1280;
constexpr uint32_t kAnotherDiskMessage = 1275;

// The close decoration, which also asks for the "Choose another disk" button.
constexpr uint32_t kCloseDecoration = 0x00100000;
constexpr uint32_t kTextRowOptions = 0x400;
constexpr uint32_t kTextViewOptions = 0x140420;
// Filling both ways, buttons of one width.
constexpr uint32_t kButtonColumnOptions = 0x8C00;
// Tool-bar style, icon before the text, text left-justified, raised frame, filling the width.
constexpr uint32_t kButtonOptions = 0x210A400;
constexpr uint32_t kIconOptions = 0x200;
constexpr FXColor kIconTransparent = 0xFF000000;
// Equal to ID_ANOTHER_DISK, which makes that button answer 0; it has to move together with the ids
// in the header.
constexpr uint32_t kAnswerBase = 70;

// The pictures in the program's data, by button.
enum Picture { kRetryPicture = 0, kDismountPicture = 1, kRebootPicture = 2, kAnotherPicture = 3 };

// Three of the four rows share ID_REBOOT and so answer 3. The caller tells them apart by the
// choice it passed in the options.
struct Reboot {
    uint32_t choice;
    uint32_t message;
    uint32_t id;
};
constexpr Reboot kReboots[] = {
    {LOCKDIALOG_REBOOT_NOW, kRebootNowMessage, FXQDaLockDialog::ID_REBOOT},
    {LOCKDIALOG_REBOOT_LATER, kRebootLaterMessage, FXQDaLockDialog::ID_REBOOT_LATER},
    {LOCKDIALOG_REBOOT_BASIC, kRebootBasicMessage, FXQDaLockDialog::ID_REBOOT},
    {LOCKDIALOG_REBOOT_RESCUE, kRebootRescueMessage, FXQDaLockDialog::ID_REBOOT},
};

// The picture's value indexes the art table directly, so the enum must keep the table's order. An
// application of another class gets null, and the button is then made without an icon.
FXIcon* PictureIcon(FXApp* app, Picture picture) {
    auto* quelmar = dynamic_cast<FXQuelmarApp*>(app);
    if (quelmar == nullptr) {
        return nullptr;
    }
    const FXArtData& art = fxLockDialogPictureArt[picture];
    return quelmar->getSharedIcon(art.data, kIconOptions, kIconTransparent, false, art.size);
}

}  // namespace

FXIMPLEMENT(FXQDaLockDialog, FXDialogBox, FXQDaLockDialogMap, ARRAYNUMBER(FXQDaLockDialogMap))

FXQDaLockDialog::FXQDaLockDialog(FXWindow* owner, uint32_t options)
    : FXDialogBox(owner, FXString(catalog_message(kTitleMessage)), options, 0, 0, 0, 0, 10, 10, 10,
                  10, 4, 4) {
    // The choice is a three-bit number, not three flags: 0x30320000 gives 0x20000000, reboot now,
    // and the retry bit falls away.
    const uint32_t reboot = options & LOCKDIALOG_REBOOT_MASK;
    auto* row = new FXHorizontalFrame(this, kTextRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    row->show();
    // The dialog is the view's target, with ID_MORE as the message, so a click on the link arrives
    // at onCmdMore.
    auto* text = new FXQTextView(row, this, ID_MORE, kTextViewOptions);
    text->show();
    (void)text->setText(FXString(
        catalog_message(reboot == LOCKDIALOG_REBOOT_RESCUE ? kRescueTextMessage : kTextMessage)));

    auto* column = new FXVerticalFrame(this, kButtonColumnOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    column->show();
    // The column shows its buttons in the order they are made, so the order of the tests below is
    // the order on screen.
    const auto button = [&](uint32_t message, Picture picture, uint32_t id) {
        new FXButton(column, FXString(catalog_message(message)), PictureIcon(getApp(), picture),
                     this, id, kButtonOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    };
    if ((options & LOCKDIALOG_RETRY) != 0) {
        button(kRetryMessage, kRetryPicture, ID_RETRY);
    }
    if ((options & LOCKDIALOG_DISMOUNT) != 0) {
        button(kDismountMessage, kDismountPicture, ID_DISMOUNT);
    }
    // Compares the whole field, since LOCKDIALOG_REBOOT_BASIC (0x60000000) contains the bits of
    // both REBOOT_NOW and REBOOT_LATER. Zero and the values 0xA0000000, 0xC0000000 and 0xE0000000
    // match no row and add no button.
    for (const Reboot& choice : kReboots) {
        if (choice.choice == reboot) {
            button(choice.message, kRebootPicture, choice.id);
        }
    }
    if ((options & kCloseDecoration) != 0) {
        button(kAnotherDiskMessage, kAnotherPicture, ID_ANOTHER_DISK);
    }
}

int32_t FXQDaLockDialog::getDefaultWidth() {
    // A natural width of 650 becomes 400, while 300 stays 300.
    return std::min(kMaxDefaultWidth, FXDialogBox::getDefaultWidth());
}

int32_t FXQDaLockDialog::onCmdMore(FXObject*, FXSelector, void*) {
    // Without a target the link counts as not handled. Otherwise the target sees the dialog as the
    // sender, not the text view, and its answer is handed back unchanged.
    if (getTarget() == nullptr) {
        return 0;
    }
    return getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), nullptr);
}

int32_t FXQDaLockDialog::onCmdAnswer(FXObject*, FXSelector selector, void*) {
    // ID_DISMOUNT, 72, gives 2. The map lets only ids from 70 up in here, so the unsigned
    // subtraction cannot wrap.
    getApp()->core()->stopModal(this, static_cast<int32_t>(FXSELID(selector) - kAnswerBase));
    hide();
    return 1;
}
