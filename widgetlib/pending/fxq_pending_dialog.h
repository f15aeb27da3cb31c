// FXQPendingDialog: the window of a long operation that runs on a worker thread. It shows a
// rich-text description, the current step with its own bar, the total progress with an estimate
// of the remaining time, and a Cancel button that asks before it cancels. Worker threads change
// it only through the thread-safe setters, which take the application's GUI lock, send the change
// to the dialog itself and release the lock waking the GUI thread so the change is painted.
//
// The time estimate runs on the monotonic clock (platform/clock.h): setting the time of day while
// an operation runs does not make the estimate jump.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_dialog_box.h"

namespace Processor {
struct ProgressState;
}  // namespace Processor

class FXButton;
class FXIcon;
class FXLabel;
class FXProgressBar;
class FXQMessageBox;
class FXQTextView;
class FXSwitcher;
class FXVerticalFrame;

class FXQPendingDialog : public FXDialogBox {
    FXDECLARE(FXQPendingDialog)
public:
    // Message ids of the setters' handlers and of the dialog's own commands.
    enum {
        ID_SET_DESCRIPTION = 69,
        ID_SET_PROGRESS = 70,
        ID_SET_TOTAL = 71,
        ID_SET_CAPTION = 72,
        ID_WAKE = 73,
        ID_SET_TOTAL_PROGRESS = 74,
        ID_SET_TOTAL_TOTAL = 75,
        ID_SET_ELAPSED = 76,
        ID_SET_CANCEL_ENABLED = 77,
        ID_CANCEL_ANSWER = 78,
        ID_CLOSE = 79,
    };
    // Option bits: the Cancel button and the dialog keys (always added), a close button whose
    // press ends the modal run with 0, no time estimate.
    static constexpr uint32_t OPTION_CANCEL = 0x100000;
    static constexpr uint32_t OPTION_CLOSE = 0x4000000;
    static constexpr uint32_t OPTION_NO_ESTIMATE = 0x8000000;
    static constexpr uint32_t kDefaultPanelColor = 0xFF00FF00;
    // Catalog numbers.
    static constexpr uint32_t kMsgAnalyzing = 1833;
    static constexpr uint32_t kMsgStepCaption = 1834;
    static constexpr uint32_t kMsgTotalCaption = 1835;
    static constexpr uint32_t kMsgCancelling = 1838;
    static constexpr uint32_t kMsgCancel = 126;
    static constexpr uint32_t kMsgClose = 130;
    static constexpr uint32_t kMsgHide = 156;
    static constexpr uint32_t kMsgCancelQuestion = 222;
    static constexpr uint32_t kMsgCancelCaption = 223;
    static constexpr uint32_t kMsgRemaining = 1702;
    static constexpr uint32_t kMsgDays = 2182;
    static constexpr uint32_t kMsgHours = 2183;
    static constexpr uint32_t kMsgMinutes = 2188;
    static constexpr uint32_t kMsgSeconds = 2190;

    FXQPendingDialog(FXWindow* owner, const FXString& title, uint32_t options, int32_t x = 0,
                     int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 10,
                     int32_t padright = 10, int32_t padtop = 10, int32_t padbottom = 10,
                     int32_t hspacing = 4, int32_t vspacing = 4);
    ~FXQPendingDialog() override;

    void create() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;

    void setPanelColor(FXColor color);

    // Thread-safe setters: callable from any thread.
    void setDescription(const FXString& text);
    void setProgress(uint32_t position);
    void setTotal(uint32_t total);
    void setCaption(const FXString& text);
    void setTotalPosition(uint32_t position);
    void setTotalTotal(uint32_t total);
    void setElapsed(uint32_t seconds);
    void setCancelEnabled(bool enabled);
    void wakeProgress();
    void wakeAnalyzing();
    void wakeCancelling();
    // Each field of a progress record its mask names, through the setters above (thread-safe):
    // the totals and positions of both bars, the description (the record's caption), the step
    // caption (its text), the Cancel button, a wake-up by the mode, the elapsed seconds.
    void applyProgress(const Processor::ProgressState& state);

    // Sets `cancelled`; derived dialogs act on it.
    virtual void setCancelled();
    // Hides an open cancel question (before the application shows a question of its own).
    virtual void closeCancelQuestion();
    // The total bar's position, and the time estimate from it (GUI lock held).
    virtual void setTotalProgress(uint32_t position);
    virtual void showElapsed(uint32_t seconds);
    virtual void showRemaining(uint32_t seconds);

    [[nodiscard]] bool isCancelled() const { return cancelled_; }
    // The parts, for the owners and for tests (null before create).
    FXQTextView* descriptionView() const { return description_; }
    FXLabel* remainingLabel() const { return remainingLabel_; }
    FXLabel* stepCaption() const { return stepCaption_; }
    FXProgressBar* stepBar() const { return stepBar_; }
    FXProgressBar* totalBar() const { return totalBar_; }
    FXSwitcher* stepSwitcher() const { return stepSwitcher_; }
    FXButton* cancelButton() const { return cancelButton_; }
    FXQMessageBox* cancelQuestion() const { return cancelQuestion_; }
    FXColor panelColor() const { return panelColor_; }
    // The text 1702 gives for a number of seconds.
    static FXString formatRemaining(uint32_t seconds);

    int32_t onCmdSetDescription(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetProgress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetTotal(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetCaption(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdWake(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetTotalProgress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetTotalTotal(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetElapsed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetCancelEnabled(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCancel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCancelAnswer(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQPendingDialog() = default;

    // Sends the dialog the command under the GUI lock, then wakes the GUI thread.
    void sendLocked(uint32_t id, void* argument);
    // Seconds on the monotonic clock.
    static uint64_t nowSeconds();

    FXQTextView* description_ = nullptr;
    FXLabel* remainingLabel_ = nullptr;
    FXLabel* stepCaption_ = nullptr;
    FXLabel* totalCaption_ = nullptr;
    FXSwitcher* stepSwitcher_ = nullptr;
    FXProgressBar* stepBar_ = nullptr;
    FXLabel* analyzingLabel_ = nullptr;
    FXLabel* cancellingLabel_ = nullptr;
    FXProgressBar* totalBar_ = nullptr;
    FXButton* cancelButton_ = nullptr;
    FXVerticalFrame* bannerPanel_ = nullptr;
    FXIcon* bannerIcon_ = nullptr;
    FXIcon* logoIcon_ = nullptr;
    // The estimate's clock: whether it runs, when the total bar first moved, when the text was
    // last written (monotonic seconds).
    bool clockStarted_ = false;
    uint64_t startTime_ = 0;
    bool shownOnce_ = false;
    uint64_t lastShownTime_ = 0;
    double lastShownEstimate_ = 0;
    bool cancelled_ = false;
    FXQMessageBox* cancelQuestion_ = nullptr;
    FXColor panelColor_ = kDefaultPanelColor;
};
