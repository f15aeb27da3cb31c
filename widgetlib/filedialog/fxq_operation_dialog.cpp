/*
 * Assembles the dialog's nested frames in two steps and turns OK and Cancel into either an
 * immediate close or a polled wait. The constructors create header and content through build;
 * setButtons has to run before the button texts can be changed. A command passes canAccept or
 * canCancel and then isDone: true leads straight to finish, false to startPolling, which stores
 * the outcome and queues an idle chore. onChorePoll requeues itself until isDone answers true,
 * then hands the stored outcome to finish. The members pollChore, result and waiting carry the
 * state between these steps.
 */
#include "widgetlib/filedialog/fxq_operation_dialog.h"

#include <algorithm>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/filedialog/fxq_dialog_parts.h"
#include "widgetlib/widgets/fxq_gradient_frame.h"

namespace {

// Routing ID_ACCEPT and ID_CANCEL to this class's own handlers is what lets the two be held back;
// finish later calls the base dialog's handlers directly, so it does not come round to these
// entries again.
const FXMapEntry FXQOperationDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_ACCEPT, FXQOperationDialog::onCmdAccept),
    FXMAPFUNC(SEL_COMMAND, ID_CANCEL, FXQOperationDialog::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, FXQOperationDialog::ID_APPLY, FXQOperationDialog::onCmdApply),
    FXMAPFUNC(SEL_CHORE, FXQOperationDialog::ID_POLL, FXQOperationDialog::onChorePoll),
};

using FXQDialogParts::Msg;
using FXQDialogParts::Shown;

constexpr uint32_t kMsgApply = 121;
constexpr uint32_t kMsgCancel = 126;
constexpr uint32_t kMsgHelp = 154;
constexpr uint32_t kMsgOk = 166;

constexpr uint32_t kHeaderOptions = 0x100400;
constexpr uint32_t kFillX = 0x400;
constexpr uint32_t kFill = 0xC00;
constexpr uint32_t kHeaderTextOptions = 0x1504a0;
constexpr uint32_t kHeaderIconOptions = 0x80020;
constexpr uint32_t kRowOptions = 0x414;
constexpr uint32_t kInnerRowOptions = 0x14;
constexpr uint32_t kButtonFrameOptions = 0x10414;
constexpr uint32_t kOkOptions = 0x326000;
constexpr uint32_t kOtherOptions = 0x106000;
constexpr uint32_t kDefaultButton = 0x4000000;
constexpr uint32_t kHelpOptions = 0x108020;

// The application's banner colours: gradient, back and text.
constexpr uint32_t kBannerGradient = 15;
constexpr uint32_t kBannerBack = 16;
constexpr uint32_t kBannerText = 18;

}  // namespace

FXIMPLEMENT(FXQOperationDialog, FXDialogBox, FXQOperationDialogMap,
            ARRAYNUMBER(FXQOperationDialogMap))

FXQOperationDialog::FXQOperationDialog(FXWindow* owner, const FXString& title, const FXString& text,
                                       FXIcon* icon, uint32_t options)
    : FXDialogBox(owner, title, options, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) {
    build(text, icon, options);
}

FXQOperationDialog::FXQOperationDialog(FXApp* app, const FXString& title, const FXString& text,
                                       FXIcon* icon, uint32_t options)
    : FXDialogBox(app, title, options, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) {
    build(text, icon, options);
}

FXQOperationDialog::~FXQOperationDialog() {
    // Destruction can cut a wait short. A chore still queued would fire at a deleted object, and
    // the wait cursor begun in startPolling needs its matching end.
    if (pollChore) {
        (void)getApp()->removeChore(pollChore);
    }
    if (waiting) {
        (void)getApp()->endWaitCursor();
    }
}

void FXQOperationDialog::build(const FXString& text, FXIcon* icon, uint32_t options) {
    // With neither icon nor text there is no header at all, so header and headerText stay null and
    // the colour setters have to check for that. One of the two is enough: text alone still gets
    // the label, with a null icon.
    if (icon != nullptr || !text.empty()) {
        header = Shown(new FXQGradientFrame(this, kHeaderOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
        header->setGradientColor(getApp()->getColor(kBannerGradient).color());
        header->setBackColor(getApp()->getColor(kBannerBack).color());
        auto* row = Shown(new FXHorizontalFrame(header, kFillX, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0));
        headerText = Shown(new FXQTextView(row, nullptr, 0, kHeaderTextOptions));
        headerText->setTextColor(getApp()->getColor(kBannerText));
        (void)headerText->setText(text);
        auto* label =
            new FXLabel(row, FXString(), icon, kHeaderIconOptions, 0, 0, 0, 0, 2, 2, 2, 2);
        label->setBackColor(getApp()->getColor(kBannerBack).color());
    }
    auto* body = Shown(new FXVerticalFrame(this, kFill, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4));
    content = Shown(new FXVerticalFrame(body, kFill, 0, 0, 0, 0, 10, 10, 10, 0, 4, 4));
    // The grip picture of the resizable form is not part of the program's art yet; the drag
    // corner of the button row does the resizing.
    (void)options;
}

// Takes two masks of BUTTON_ bits: which buttons to create, and which of those get the
// default-button option. Buttons left out keep a null pointer, which the other methods test for.
void FXQOperationDialog::setButtons(uint32_t mask, uint32_t defaultMask) {
    // buttonFrame doubles as the "already built" mark, so a second call changes nothing, even with
    // a different mask.
    if (buttonFrame != nullptr) {
        return;
    }
    // build created content directly inside the body frame, which makes this cast valid. The
    // body's bottom padding of 4 is dropped because the button row brings its own spacing.
    auto* body = static_cast<FXPacker*>(content->getParent());
    body->setPadBottom(0);
    auto* row = Shown(new FXHorizontalFrame(body, kRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    const bool corner = (getDecorations() & kDecorGrip) != 0;
    if (corner) {
        (void)new FXDragCorner(row);
    }
    auto* inner =
        Shown(new FXHorizontalFrame(row, kInnerRowOptions, 0, 0, 0, 0, 0, 0, 0, 10, 4, 4));
    // The right margin of 10 is left out when the drag corner shares the row.
    buttonFrame = Shown(new FXHorizontalFrame(inner, kButtonFrameOptions, 0, 0, 0, 0, 0,
                                              corner ? 0 : 10, 10, 0, 4, 4));
    // Help goes into the outer row rather than buttonFrame, apart from the other buttons, and
    // ignores defaultMask.
    if ((mask & BUTTON_HELP) != 0 && getApp()->hasHelp()) {
        FXIcon* icon = nullptr;
        // The shared icon comes from FXQuelmarApp; under another application class the cast gives
        // null and the button shows its text alone.
        if (auto* app = dynamic_cast<FXQuelmarApp*>(getApp())) {
            icon = app->getSharedIcon(fxWizardHelpIconArt.data, 0, 0xFF000000, false,
                                      fxWizardHelpIconArt.size);
        }
        helpButton = new FXButton(row, Msg(kMsgHelp), icon, this, ID_HELP, kHelpOptions, 0, 0, 0, 0,
                                  10, 20, 2, 2);
    }
    // Adds the default bit to a button's plain options when defaultMask names it: for OK, 0x326000
    // becomes 0x4326000.
    const auto options = [defaultMask](uint32_t bit, uint32_t plain) {
        return (defaultMask & bit) != 0 ? plain | kDefaultButton : plain;
    };
    if ((mask & BUTTON_OK) != 0) {
        okButton = new FXButton(buttonFrame, Msg(kMsgOk), nullptr, this, ID_ACCEPT,
                                options(BUTTON_OK, kOkOptions), 0, 0, 0, 0, 20, 20, 2, 2);
    }
    if ((mask & BUTTON_CANCEL) != 0) {
        cancelButton =
            new FXButton(buttonFrame, Msg(kMsgCancel), nullptr, this, ID_CANCEL,
                         options(BUTTON_CANCEL, kOtherOptions), 0, 0, 0, 0, 20, 20, 2, 2);
    }
    if ((mask & BUTTON_APPLY) != 0) {
        applyButton = new FXButton(buttonFrame, Msg(kMsgApply), nullptr, this, ID_APPLY,
                                   options(BUTTON_APPLY, kOtherOptions), 0, 0, 0, 0, 20, 20, 2, 2);
        // Apply starts disabled, so the owner must enable it through getApplyButton once there is
        // something to apply.
        applyButton->disable();
    }
}

// Has an effect only after setButtons has created an OK button; an earlier call is dropped, not
// remembered.
void FXQOperationDialog::setOkText(const FXString& text) {
    if (okButton != nullptr) {
        okButton->setText(text);
    }
}

void FXQOperationDialog::setCancelText(const FXString& text) {
    if (cancelButton != nullptr) {
        cancelButton->setText(text);
    }
}

// Gives gradient and background the same colour, replacing the two separate banner colours set in
// build.
void FXQOperationDialog::setHeaderColor(FXColor color) {
    if (header != nullptr) {
        header->setGradientColor(color);
        header->setBackColor(color);
    }
}

void FXQOperationDialog::setTextColor(FXColor color) {
    if (headerText != nullptr) {
        headerText->setTextColor(FXResourceRef(color));
    }
}

void FXQOperationDialog::create() {
    if (grip != nullptr) {
        grip->create();
    }
    FXDialogBox::create();
}

void FXQOperationDialog::destroy() {
    // The chore must not fire once the window is destroyed. Clearing the handle as well keeps the
    // destructor from removing it a second time.
    if (pollChore) {
        (void)getApp()->removeChore(pollChore);
        pollChore = FXChore();
    }
    FXDialogBox::destroy();
}

void FXQOperationDialog::layout() {
    if (grip != nullptr) {
        gripHalfWidth = static_cast<int16_t>(grip->getWidth() / 2);
        gripHeight = static_cast<int16_t>(grip->getHeight());
        gripX = static_cast<int16_t>(getWidth() - gripHalfWidth);
        gripY = static_cast<int16_t>(getHeight() - gripHeight);
    }
    FXDialogBox::layout();
}

// The natural width counts only above the minimum: 280 gives 350, 500 stays 500.
int32_t FXQOperationDialog::getDefaultWidth() {
    return std::max(FXDialogBox::getDefaultWidth(), kMinimumWidth);
}

int32_t FXQOperationDialog::getWidthForHeight(int32_t) {
    return kMinimumWidth;
}

// Closes the dialog through the base class: 1 accepts, any other value cancels. The qualified
// calls matter, since this class's own handlers would ask canAccept and isDone again.
void FXQOperationDialog::finish(int32_t outcome) {
    if (outcome == 1) {
        (void)FXDialogBox::onCmdAccept(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    } else {
        (void)FXDialogBox::onCmdCancel(this, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    }
}

void FXQOperationDialog::startPolling(int32_t outcome) {
    // The cursor is begun once however often polling restarts, because onChorePoll or the
    // destructor ends it only once.
    if (!waiting) {
        (void)getApp()->beginWaitCursor();
        waiting = true;
    }
    for (FXButton* button : {okButton, cancelButton, applyButton}) {
        if (button != nullptr) {
            button->disable();
        }
    }
    // A command can arrive while a poll is pending. The old chore is replaced so that at most one
    // is queued, and the later outcome wins: Cancel after OK changes result from 1 to 0.
    if (pollChore) {
        (void)getApp()->removeChore(pollChore);
    }
    pollChore = getApp()->addChore(this, ID_POLL);
    result = outcome;
}

int32_t FXQOperationDialog::onCmdAccept(FXObject*, FXSelector, void*) {
    // A refusal from canAccept leaves the dialog open and still returns 1, so the message counts
    // as handled.
    if (canAccept()) {
        if (isDone()) {
            finish(1);
        } else {
            startPolling(1);
        }
    }
    return 1;
}

int32_t FXQOperationDialog::onCmdCancel(FXObject*, FXSelector, void*) {
    if (canCancel()) {
        if (isDone()) {
            finish(0);
        } else {
            startPolling(0);
        }
    }
    return 1;
}

int32_t FXQOperationDialog::onCmdApply(FXObject*, FXSelector, void*) {
    // apply runs even when there is no Apply button; if it returns false the button stays enabled
    // for another try.
    if (apply() && applyButton != nullptr) {
        applyButton->disable();
    }
    return 1;
}

int32_t FXQOperationDialog::onChorePoll(FXObject*, FXSelector, void*) {
    // The chore that brought us here is used up, so its handle is cleared first. Otherwise
    // isPolling would still answer true after the dialog has closed.
    pollChore = FXChore();
    if (isDone()) {
        finish(result);
        // The flag is cleared together with ending the cursor, so the destructor does not end it
        // again.
        if (waiting) {
            waiting = false;
            (void)getApp()->endWaitCursor();
        }
    } else {
        pollChore = getApp()->addChore(this, ID_POLL);
    }
    return 1;
}
