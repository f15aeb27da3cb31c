// FXQMessageBox: the one modal message box of the program. A caller fills a Request (kind, markup
// text, caption, buttons, the "do not show again" choice, a countdown) and calls show from any
// thread: the box is built and run under the application's GUI lock and answers the code of the
// button chosen (2 for Escape and close), plus kDontShowTicked when the check box was ticked.
// FXQMessageBoxImpl is the box itself: icon, text, countdown line, check box and button bar.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_dialog_box.h"

class FXButton;
class FXCheckButton;
class FXHorizontalFrame;
class FXIcon;
class FXLabel;

class FXQMessageBox : public FXDialogBox {
    FXDECLARE(FXQMessageBox)
public:
    struct Request {
        FXWindow* owner = nullptr;
        // Bits 0-2 the kind (KIND_*), then the OPTION_* bits.
        uint32_t options = 0;
        // Rich-text markup.
        FXString text;
        // Empty: the kind's caption.
        FXString caption;
        // BUTTON_* bits; 0: the kind's buttons. Bits 28-31: the index of the default button
        // among the buttons made.
        uint32_t buttons = 0;
        // Null: the kind's icon.
        FXIcon* icon = nullptr;
        // Captions of up to four custom buttons (BUTTON_CUSTOM1 to 4), separated by tabs.
        FXString customButtons;
        // Settings key under which a ticked check box is remembered; empty: never remembered.
        FXString key;
        // Empty: "Do not show this message again."
        FXString checkText;
        // Seconds to count down; 0: none (15 with OPTION_COUNTDOWN).
        uint32_t countdown = 0;
        // The countdown line with "{0}" for the seconds left; empty: the default of the kind of
        // box.
        FXString countdownFormat;
        // The catalog number of the message a messenger record showed (0 for other boxes); the
        // box does not show it.
        uint32_t number = 0;
    };

    enum : uint32_t {
        KIND_NONE = 0,
        KIND_ERROR = 1,
        KIND_INFORMATION = 2,
        KIND_CONFIRMATION = 3,
        KIND_WARNING = 4,
        KIND_MASK = 0x7,
        OPTION_DONT_SHOW = 0x8,
        OPTION_COUNTDOWN = 0x10,
        OPTION_WAIT = 0x20,
        OPTION_NO_ICON = 0x40,
    };
    enum : uint32_t {
        BUTTON_OK = 0x1,
        BUTTON_CANCEL = 0x2,
        BUTTON_YES = 0x4,
        BUTTON_NO = 0x8,
        BUTTON_QUIT = 0x10,
        BUTTON_REBOOT = 0x20,
        BUTTON_RETRY = 0x40,
        BUTTON_IGNORE = 0x80,
        BUTTON_IGNORE_ALL = 0x100,
        BUTTON_CUSTOM1 = 0x200,
        BUTTON_CUSTOM2 = 0x400,
        BUTTON_CUSTOM3 = 0x800,
        BUTTON_CUSTOM4 = 0x1000,
        // In a button word: offer the check box; in a result: it was ticked.
        BUTTON_DONT_SHOW = 0x2000,
        DEFAULT_SHIFT = 28,
    };
    // Message ids: the check box, and the first button's (each button is 70 + its code).
    enum { ID_DONT_SHOW = 69, ID_BUTTON_BASE = 70, ID_COUNTDOWN = 71 };
    static constexpr uint32_t kCancelResult = 2;
    static constexpr uint32_t kDefaultCountdown = 15;
    static constexpr int32_t kMinButtonWidth = 80;
    static constexpr int32_t kMaxWidth = 470;

    // A request (no icon, no key, no countdown) shown with show.
    static int32_t showMessage(FXWindow* owner, uint32_t options, const FXString& text,
                               const FXString& caption = FXString(), uint32_t buttons = 0,
                               const FXString& customButtons = FXString(),
                               const FXString& checkText = FXString());
    // Callable from any thread. A choice stored under "DontShow" and the key answers 1 unshown;
    // otherwise showNow runs under the GUI lock.
    static int32_t show(const Request& request);
    // Under the GUI lock: builds the box over the first shown owner, runs it centred on the
    // screen, stores a ticked OK under "DontShow" and the key, deletes the box.
    static int32_t showNow(const Request& request);
    // The box for the request with the kind's defaults applied (the caller deletes it).
    static FXQMessageBox* build(const Request& request);
    // The text of an error-like box: "<kind letter><code>: " when there is a code, the message
    // (bold when there are details), then the details after an empty line. Message and details
    // are outside texts and are quoted, so that markup in them shows as text.
    static FXString formatText(uint32_t kind, uint32_t codeHigh, uint32_t codeLow,
                               const FXString& message, const FXString& details);
    static FXString dontShowSection();

    // Creates, shows at the placement, runs the modal loop and destroys the box.
    int32_t execute(int32_t placement = PLACEMENT_SCREEN) override;

protected:
    FXQMessageBox() = default;
    FXQMessageBox(FXWindow* owner, const FXString& caption, uint32_t options);
};

class FXQMessageBoxImpl : public FXQMessageBox {
    FXDECLARE(FXQMessageBoxImpl)
public:
    // The request as build leaves it: the kind's defaults applied.
    explicit FXQMessageBoxImpl(const Request& request);
    ~FXQMessageBoxImpl() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    // Adds kDontShowTicked when the check box is ticked.
    int32_t execute(int32_t placement = PLACEMENT_SCREEN) override;
    // Gives every button the widest button's default width, at least kMinButtonWidth.
    virtual void equalizeButtons();

    // For tests: the button bar (null for a wait box), the countdown line and its seconds.
    FXHorizontalFrame* buttonBar() const { return buttonBar_; }
    FXLabel* countdownLabel() const { return countdownLabel_; }
    uint32_t secondsLeft() const { return secondsLeft_; }

    int32_t onCmdDontShow(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdButton(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTimeout(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQMessageBoxImpl() = default;

private:
    FXString countdownText() const;

    FXHorizontalFrame* buttonBar_ = nullptr;
    bool dontShow_ = false;
    FXLabel* countdownLabel_ = nullptr;
    FXTimer countdownTimer_;
    uint32_t secondsLeft_ = 0;
    bool waitBox_ = false;
    FXString countdownFormat_;
    bool equalized_ = false;
};

// Asks for a file name in the file dialog (built by the file-dialog floor): flag 0x1 asks for a
// name to save under (the path, when given, is the default name), flag 0x2 adds the dialog's
// style bit 0x8. True with the chosen path stored in `path`.
bool askFileName(FXWindow* owner, FXString& path, const FXString& filters, uint32_t flags);
