#include "widgetlib/pending/fxq_pending_dialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/catalog/message_catalog.h"
#include "platform/clock.h"
#include "processor/commit/progress_state.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/widgets/fx_switcher.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {

const FXMapEntry FXQPendingDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_DESCRIPTION,
              FXQPendingDialog::onCmdSetDescription),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_PROGRESS, FXQPendingDialog::onCmdSetProgress),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_TOTAL, FXQPendingDialog::onCmdSetTotal),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_CAPTION, FXQPendingDialog::onCmdSetCaption),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_WAKE, FXQPendingDialog::onCmdWake),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_TOTAL_PROGRESS,
              FXQPendingDialog::onCmdSetTotalProgress),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_TOTAL_TOTAL,
              FXQPendingDialog::onCmdSetTotalTotal),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_ELAPSED, FXQPendingDialog::onCmdSetElapsed),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_SET_CANCEL_ENABLED,
              FXQPendingDialog::onCmdSetCancelEnabled),
    FXMAPFUNC(SEL_COMMAND, ID_CANCEL, FXQPendingDialog::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_CANCEL_ANSWER, FXQPendingDialog::onCancelAnswer),
    FXMAPFUNC(SEL_CHORE, FXQPendingDialog::ID_CANCEL_ANSWER, FXQPendingDialog::onCancelAnswer),
    FXMAPFUNC(SEL_CLOSE, 0, FXQPendingDialog::onClose),
    FXMAPFUNC(SEL_COMMAND, FXQPendingDialog::ID_CLOSE, FXQPendingDialog::onClose),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQPendingDialog::onKeyPress),
};

// Options of the parts.
constexpr uint32_t kFill = 0xC00;
constexpr uint32_t kBannerColumnOptions = 0x3900;
constexpr uint32_t kBannerLabelOptions = 0x8808;
constexpr uint32_t kDescriptionFrameOptions = 0x3C03;
constexpr uint32_t kProgressFrameOptions = 0x403;
constexpr uint32_t kStepCaptionOptions = 0x8400;
constexpr uint32_t kStepCaptionStyle = 7;
constexpr uint32_t kSwitcherOptions = 0xE00;
constexpr uint32_t kStepBarOptions = 0x5C00;
constexpr uint32_t kPaneLabelOptions = 0x8400;
constexpr uint32_t kTotalRowOptions = 0x400;
constexpr uint32_t kTotalCaptionOptions = 0x48800;
constexpr uint32_t kRemainingOptions = 0x50400;
constexpr uint32_t kTotalBarOptions = 0x5600;
// Uniform widths, right-aligned, along the bottom edge. The bar is placed before the filling
// row (see create), so that the row's fill cannot push it out of the dialog.
constexpr uint32_t kButtonBarOptions = 0x10005;
constexpr uint32_t kCancelOptions = 0x106000;
constexpr uint32_t kCloseOptions = 0xC106000;
constexpr int32_t kBarHeight = 30;
// The banner and the logo are single pictures with alpha. Taken as three stacked frames (the
// icons' default) each showed its top third, and the dialog, as high as its banner column, left
// the operation's description a strip a few pixels high.
constexpr uint32_t kPictureOptions = 0x18;
constexpr int32_t kDefaultWidth = 370;
constexpr int32_t kDefaultHeight = 400;
// The remaining time stays empty this long after the total bar first moved, and a growing
// estimate is written at most this often.
constexpr uint32_t kQuietSeconds = 10;

FXString Msg(uint32_t number) {
    return FXString(catalog_message(number));
}

template <class Window>
Window* Shown(Window* window) {
    window->show();
    return window;
}

FXQuelmarApp* Quelmar(FXApp* app) {
    return dynamic_cast<FXQuelmarApp*>(app);
}

namespace Mask = Processor::ProgressMask;

}  // namespace

FXIMPLEMENT(FXQPendingDialog, FXDialogBox, FXQPendingDialogMap, ARRAYNUMBER(FXQPendingDialogMap))

FXQPendingDialog::FXQPendingDialog(FXWindow* owner, const FXString& title, uint32_t options,
                                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                                   int32_t padright, int32_t padtop, int32_t padbottom,
                                   int32_t hspacing, int32_t vspacing)
    : FXDialogBox(owner, title, options | OPTION_CANCEL, x, y, w, h, padleft, padright, padtop,
                  padbottom, hspacing, vspacing) {}

FXQPendingDialog::~FXQPendingDialog() {
    delete cancelQuestion_;
    cancelQuestion_ = nullptr;
}

uint64_t FXQPendingDialog::nowSeconds() {
    return Platform::MonotonicMilliseconds() / 1000;
}

void FXQPendingDialog::create() {
    FXQuelmarApp* app = Quelmar(getApp());
    FXHorizontalFrame* row =
        Shown(new FXHorizontalFrame(this, kFill, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    if (app != nullptr && bannerIcon_ == nullptr) {
        bannerIcon_ = app->getSharedIcon("banner.png", kPictureOptions, 0, true);
        if (bannerIcon_ != nullptr) {
            logoIcon_ = app->getSharedIcon("quelmar.png", kPictureOptions, 0, true);
        }
    }
    if (bannerIcon_ != nullptr) {
        bannerPanel_ =
            Shown(new FXVerticalFrame(row, kBannerColumnOptions, 0, 0, bannerIcon_->getWidth(), 0));
        // The column's frame lies inside its width: the banner's width inside the frame.
        bannerPanel_->setWidth(bannerIcon_->getWidth() + 2 * bannerPanel_->getBorderWidth());
        Shown(new FXLabel(bannerPanel_, FXString(), bannerIcon_, kBannerLabelOptions));
        Shown(new FXLabel(bannerPanel_, FXString(), logoIcon_, kBannerLabelOptions));
        // The column takes the colour set before create (the default when none was).
        const FXColor wanted = panelColor_;
        panelColor_ = 0xFF000000;
        setPanelColor(wanted);
    }
    FXVerticalFrame* rest = Shown(new FXVerticalFrame(row, kFill));
    FXVerticalFrame* descriptionFrame =
        Shown(new FXVerticalFrame(rest, kDescriptionFrameOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    if (app != nullptr) {
        descriptionFrame->setBackColor(app->getBaseColor());
    }
    description_ = Shown(new FXQTextView(descriptionFrame, nullptr, 0, kFill));
    FXVerticalFrame* progress =
        Shown(new FXVerticalFrame(rest, kProgressFrameOptions, 0, 0, 0, 0, 4, 4, 4, 4));
    stepCaption_ = Shown(new FXLabel(progress, Msg(kMsgStepCaption), nullptr, kStepCaptionOptions,
                                     0, 0, 0, 0, 2, 2, 2, 2));
    stepCaption_->setTextStyle(kStepCaptionStyle);
    stepSwitcher_ = Shown(new FXSwitcher(progress, kSwitcherOptions, 0, 0, 0, kBarHeight));
    stepBar_ = Shown(
        new FXProgressBar(stepSwitcher_, nullptr, 0, kStepBarOptions, 0, 0, 0, 0, 2, 2, 2, 2));
    analyzingLabel_ = Shown(new FXLabel(stepSwitcher_, Msg(kMsgAnalyzing), nullptr,
                                        kPaneLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2));
    cancellingLabel_ = Shown(new FXLabel(stepSwitcher_, Msg(kMsgCancelling), nullptr,
                                         kPaneLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2));
    stepSwitcher_->setCurrent(0);
    FXHorizontalFrame* totalRow = Shown(new FXHorizontalFrame(progress, kTotalRowOptions));
    totalCaption_ =
        Shown(new FXLabel(totalRow, Msg(kMsgTotalCaption), nullptr, kTotalCaptionOptions));
    remainingLabel_ = Shown(new FXLabel(totalRow, FXString(), nullptr, kRemainingOptions));
    totalBar_ = Shown(
        new FXProgressBar(progress, nullptr, 0, kTotalBarOptions, 0, 0, 0, kBarHeight, 2, 2, 2, 2));
    const uint32_t options = getOptions();
    if ((options & (OPTION_CANCEL | OPTION_CLOSE)) != 0) {
        FXHorizontalFrame* buttons =
            Shown(new FXHorizontalFrame(this, kButtonBarOptions, 0, 0, 0, 0, 4, 4, 4, 4));
        // The dialog lays its children out in order and the row takes all the height that is
        // left when its turn comes: the bar goes first, along the bottom edge.
        buttons->linkBefore(row);
        if ((options & OPTION_CANCEL) != 0) {
            cancelButton_ = Shown(new FXButton(buttons, Msg(kMsgCancel), nullptr, this, ID_CANCEL,
                                               kCancelOptions, 0, 0, 0, 0, 20, 20, 2, 2));
        }
        if ((options & OPTION_CLOSE) != 0) {
            const bool overRoot =
                getOwner() == nullptr || getOwner() == getApp()->core()->getRootWindow();
            Shown(new FXButton(buttons, Msg(overRoot ? kMsgClose : kMsgHide), nullptr, this,
                               ID_CLOSE, kCloseOptions, 0, 0, 0, 0, 20, 20, 2, 2));
        }
    }
    FXTopWindow::create();
}

void FXQPendingDialog::destroy() {
    if (FXQuelmarApp* app = Quelmar(getApp())) {
        if (bannerIcon_ != nullptr) {
            app->deleteResource(bannerIcon_);
        }
        if (logoIcon_ != nullptr) {
            app->deleteResource(logoIcon_);
        }
    }
    bannerIcon_ = nullptr;
    logoIcon_ = nullptr;
    if (cancelQuestion_ != nullptr) {
        if (getApp()->core()->isModal(cancelQuestion_)) {
            (void)getApp()->core()->popModal(cancelQuestion_, false, false);
        }
        cancelQuestion_->destroy();
        delete cancelQuestion_;
        cancelQuestion_ = nullptr;
    }
    FXTopWindow::destroy();
}

void FXQPendingDialog::setPanelColor(FXColor color) {
    if (color == panelColor_) {
        return;
    }
    panelColor_ = color;
    if (bannerPanel_ != nullptr) {
        bannerPanel_->setBackColor(color);
        for (FXWindow* child = bannerPanel_->getFirst(); child != nullptr;
             child = child->getNext()) {
            child->setBackColor(color);
        }
    }
}

int32_t FXQPendingDialog::getDefaultWidth() {
    return kDefaultWidth + (bannerPanel_ != nullptr ? bannerPanel_->getDefaultWidth() : 0);
}

// As high as the banner column, but never lower than the contents and the button bar need:
// a short banner would otherwise cut the progress bars and the Cancel button off.
int32_t FXQPendingDialog::getDefaultHeight(int32_t width) {
    const int32_t contents = FXDialogBox::getDefaultHeight(width);
    if (bannerPanel_ == nullptr) {
        return std::max(kDefaultHeight, contents);
    }
    const int32_t padding = getPadTop() + getPadBottom();
    return std::max(padding + bannerPanel_->getDefaultHeight(width - padding), contents);
}

// Setters.

void FXQPendingDialog::sendLocked(uint32_t id, void* argument) {
    FXQuelmarApp* app = Quelmar(getApp());
    if (app == nullptr) {
        (void)handle(this, FXSEL(SEL_COMMAND, id), argument);
        return;
    }
    app->lock();
    (void)handle(this, FXSEL(SEL_COMMAND, id), argument);
    app->unlock(true);
}

namespace {

void* Word(uint32_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

uint32_t FromWord(void* argument) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}

}  // namespace

void FXQPendingDialog::setDescription(const FXString& text) {
    FXString copy = text;
    sendLocked(ID_SET_DESCRIPTION, &copy);
}

void FXQPendingDialog::setProgress(uint32_t position) {
    sendLocked(ID_SET_PROGRESS, Word(position));
}

void FXQPendingDialog::setTotal(uint32_t total) {
    sendLocked(ID_SET_TOTAL, Word(total));
}

void FXQPendingDialog::setCaption(const FXString& text) {
    FXString copy = text;
    sendLocked(ID_SET_CAPTION, &copy);
}

void FXQPendingDialog::setTotalPosition(uint32_t position) {
    sendLocked(ID_SET_TOTAL_PROGRESS, Word(position));
}

void FXQPendingDialog::setTotalTotal(uint32_t total) {
    sendLocked(ID_SET_TOTAL_TOTAL, Word(total));
}

void FXQPendingDialog::setElapsed(uint32_t seconds) {
    sendLocked(ID_SET_ELAPSED, Word(seconds));
}

void FXQPendingDialog::setCancelEnabled(bool enabled) {
    sendLocked(ID_SET_CANCEL_ENABLED, Word(enabled ? 1 : 0));
}

void FXQPendingDialog::wakeProgress() {
    if (FXQuelmarApp* app = Quelmar(getApp())) {
        app->lock();
        app->unlock(true);
    }
}

void FXQPendingDialog::wakeAnalyzing() {
    wakeProgress();
}

void FXQPendingDialog::wakeCancelling() {
    wakeProgress();
}

void FXQPendingDialog::applyProgress(const Processor::ProgressState& state) {
    const uint32_t mask = state.mask;
    if ((mask & Mask::kTotalMaximum) != 0) {
        setTotalTotal(state.totalMaximum);
    }
    if ((mask & Mask::kTotalPosition) != 0) {
        setTotalPosition(state.totalPosition);
    }
    if ((mask & Mask::kMaximum) != 0) {
        setTotal(state.maximum);
    }
    if ((mask & Mask::kPosition) != 0) {
        setProgress(state.position);
    }
    if ((mask & Mask::kCaption) != 0) {
        setDescription(fxqToFXString(state.caption));
    }
    if ((mask & Mask::kText) != 0) {
        setCaption(fxqToFXString(state.text));
    }
    if ((mask & Mask::kEnabled) != 0) {
        setCancelEnabled(state.enabled);
    }
    if ((mask & Mask::kMode) != 0) {
        switch (state.mode) {
            case 1:
                wakeProgress();
                break;
            case 2:
                wakeAnalyzing();
                break;
            default:
                wakeCancelling();
                break;
        }
    }
    if ((mask & Mask::kElapsed) != 0) {
        setElapsed(state.elapsed);
    }
}

int32_t FXQPendingDialog::onCmdSetDescription(FXObject*, FXSelector, void* argument) {
    if (description_ != nullptr && argument != nullptr) {
        (void)description_->setText(*static_cast<const FXString*>(argument));
    }
    return 1;
}

int32_t FXQPendingDialog::onCmdSetProgress(FXObject*, FXSelector, void* argument) {
    if (stepBar_ != nullptr) {
        stepBar_->setProgress(FromWord(argument));
    }
    return 1;
}

int32_t FXQPendingDialog::onCmdSetTotal(FXObject*, FXSelector, void* argument) {
    if (stepBar_ != nullptr) {
        stepBar_->setTotal(FromWord(argument));
    }
    return 1;
}

int32_t FXQPendingDialog::onCmdSetCaption(FXObject*, FXSelector, void* argument) {
    if (stepCaption_ != nullptr && argument != nullptr) {
        // The step texts are markup in which outside names (partitions, labels) stand quoted;
        // the caption is a plain label, so it shows them without the quote characters.
        FXString text = *static_cast<const FXString*>(argument);
        (void)text.substitute(FXString(u"\uF800"), FXString());
        stepCaption_->setText(text);
    }
    return 1;
}

int32_t FXQPendingDialog::onCmdWake(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXQPendingDialog::onCmdSetTotalProgress(FXObject*, FXSelector, void* argument) {
    setTotalProgress(FromWord(argument));
    return 1;
}

int32_t FXQPendingDialog::onCmdSetTotalTotal(FXObject*, FXSelector, void* argument) {
    if (totalBar_ != nullptr) {
        totalBar_->setTotal(FromWord(argument));
    }
    return 1;
}

int32_t FXQPendingDialog::onCmdSetElapsed(FXObject*, FXSelector, void* argument) {
    showElapsed(FromWord(argument));
    return 1;
}

int32_t FXQPendingDialog::onCmdSetCancelEnabled(FXObject*, FXSelector, void* argument) {
    if (cancelButton_ != nullptr) {
        if (FromWord(argument) != 0) {
            cancelButton_->enable();
        } else {
            cancelButton_->disable();
        }
    }
    return 1;
}

// Time estimate.

void FXQPendingDialog::setTotalProgress(uint32_t position) {
    if (totalBar_ == nullptr) {
        return;
    }
    totalBar_->setProgress(position);
    if ((getOptions() & OPTION_NO_ESTIMATE) != 0) {
        return;
    }
    const uint64_t now = nowSeconds();
    if (!clockStarted_) {
        clockStarted_ = true;
        startTime_ = now;
        // The first text may be written as soon as the quiet time is over.
        shownOnce_ = true;
        lastShownTime_ = now - kQuietSeconds;
        lastShownEstimate_ = 0;
    }
    if (position != 0 && position < totalBar_->getTotal()) {
        const uint64_t elapsed = now - startTime_;
        showElapsed(elapsed > std::numeric_limits<uint32_t>::max()
                        ? std::numeric_limits<uint32_t>::max()
                        : static_cast<uint32_t>(elapsed));
    }
}

void FXQPendingDialog::showElapsed(uint32_t elapsed) {
    if (totalBar_ == nullptr) {
        return;
    }
    const uint64_t position = totalBar_->getProgress();
    const uint64_t total = totalBar_->getTotal();
    if (elapsed <= kQuietSeconds || position == 0) {
        return;
    }
    const uint64_t left = total > position ? total - position : 0;
    // elapsed × left fits 64 bits (both factors are 32-bit); rounded up.
    const uint64_t product = static_cast<uint64_t>(elapsed) * left;
    const uint64_t remaining = (product + position - 1) / position;
    showRemaining(remaining > std::numeric_limits<uint32_t>::max()
                      ? std::numeric_limits<uint32_t>::max()
                      : static_cast<uint32_t>(remaining));
}

FXString FXQPendingDialog::formatRemaining(uint32_t seconds) {
    const uint32_t days = seconds / 86400;
    const uint32_t hours = seconds / 3600 % 24;
    const uint32_t minutes = seconds / 60 % 60;
    const uint32_t secs = seconds % 60;
    FXString dayText;
    FXString hourText;
    FXString minuteText;
    FXString secondText;
    (void)formatMessage(dayText, Msg(kMsgDays), FXQFormatArg(days));
    (void)formatMessage(hourText, Msg(kMsgHours), FXQFormatArg(hours));
    (void)formatMessage(minuteText, Msg(kMsgMinutes), FXQFormatArg(minutes));
    (void)formatMessage(secondText, Msg(kMsgSeconds), FXQFormatArg(secs));
    const FXQFormatArg values[] = {days,    hours,    minutes,    secs,
                                   dayText, hourText, minuteText, secondText};
    const FXQFormatArg* arguments[] = {&values[0], &values[1], &values[2], &values[3],
                                       &values[4], &values[5], &values[6], &values[7]};
    FXString text;
    (void)formatMessage(text, Msg(kMsgRemaining), arguments, 8);
    return text;
}

void FXQPendingDialog::showRemaining(uint32_t seconds) {
    const uint64_t now = nowSeconds();
    if (!shownOnce_) {
        shownOnce_ = true;
        lastShownTime_ = now - (kQuietSeconds + 1);
    }
    const double estimate = seconds;
    if (!(estimate < lastShownEstimate_) && now - lastShownTime_ <= kQuietSeconds) {
        return;
    }
    if (remainingLabel_ != nullptr) {
        remainingLabel_->setText(formatRemaining(seconds));
    }
    lastShownEstimate_ = estimate;
    lastShownTime_ = now;
}

// Cancelling.

void FXQPendingDialog::setCancelled() {
    cancelled_ = true;
}

int32_t FXQPendingDialog::onCmdCancel(FXObject*, FXSelector, void*) {
    if ((getOptions() & OPTION_CANCEL) != 0 && cancelButton_ != nullptr &&
        !cancelButton_->isEnabled()) {
        return 1;
    }
    FXAppCore* core = getApp()->core();
    if (cancelQuestion_ != nullptr && cancelQuestion_->id() == nullptr) {
        delete cancelQuestion_;
        cancelQuestion_ = nullptr;
    }
    if (cancelQuestion_ == nullptr) {
        FXQMessageBox::Request request;
        request.owner = this;
        request.options = FXQMessageBox::KIND_CONFIRMATION;
        request.text = Msg(kMsgCancelQuestion);
        request.caption = Msg(kMsgCancelCaption);
        cancelQuestion_ = FXQMessageBox::build(request);
        cancelQuestion_->create();
        cancelQuestion_->setTarget(this);
        cancelQuestion_->setSelector(ID_CANCEL_ANSWER);
        (void)getApp()->runWhileEvents();
    }
    if (!cancelQuestion_->shown()) {
        cancelQuestion_->showPlacement(PLACEMENT_OWNER);
        core->pushModal(cancelQuestion_);
        (void)getApp()->runWhileEvents();
    }
    return 1;
}

int32_t FXQPendingDialog::onCancelAnswer(FXObject*, FXSelector selector, void* argument) {
    if (FXSELTYPE(selector) == SEL_COMMAND) {
        // The box finishes its own button handling before it goes.
        if (FXQuelmarApp* app = Quelmar(getApp())) {
            app->postChore(this, ID_CANCEL_ANSWER, nullptr, argument, false);
        }
        return 1;
    }
    if (cancelQuestion_ != nullptr) {
        FXAppCore* core = getApp()->core();
        if (core->isModal(cancelQuestion_)) {
            (void)core->popModal(cancelQuestion_, true, true);
        }
        cancelQuestion_->destroy();
        delete cancelQuestion_;
        cancelQuestion_ = nullptr;
    }
    (void)getApp()->runWhileEvents();
    if (FromWord(argument) == FXQMessageBox::BUTTON_YES) {
        setCancelled();
    }
    return 1;
}

void FXQPendingDialog::closeCancelQuestion() {
    if (cancelQuestion_ != nullptr && cancelQuestion_->shown()) {
        FXAppCore* core = getApp()->core();
        if (core->isModal(cancelQuestion_)) {
            (void)core->popModal(cancelQuestion_, false, false);
        }
        cancelQuestion_->hide();
    }
}

int32_t FXQPendingDialog::onClose(FXObject* sender, FXSelector selector, void* argument) {
    if ((getOptions() & OPTION_CLOSE) != 0) {
        getApp()->core()->stopModal(this, 0);
        return 1;
    }
    return FXDialogBox::onClose(sender, selector, argument);
}

int32_t FXQPendingDialog::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    if ((getOptions() & OPTION_CANCEL) != 0) {
        return FXDialogBox::onKeyPress(sender, selector, argument);
    }
    return 0;
}
