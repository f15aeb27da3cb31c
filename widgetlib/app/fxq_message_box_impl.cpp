// FXQMessageBoxImpl: the message box's widgets, its buttons of one width, the 470-pixel cap that
// makes long texts wrap, the countdown and the wait box.
#include <algorithm>
#include <cstdint>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_box_parts.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {

// Builds the box's widgets from a request and turns clicks, Escape and timer ticks into the code
// that ends the modal loop. The constructor lays out icon, text, countdown line, check box and
// buttons, and starts the timer. Button commands and the end of the countdown meet in onCmdButton,
// which stops the loop; execute then adds the tick kept in dontShow_. secondsLeft_ drives the
// countdown line and also decides whether a wait box may close. Button widths have to be equal
// before the box is first measured, so create, layout and getDefaultWidth share the equalized_
// flag.
const FXMapEntry FXQMessageBoxImplMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQMessageBox::ID_DONT_SHOW, FXQMessageBoxImpl::onCmdDontShow),
    FXMAPFUNC(SEL_COMMAND, ID_CANCEL, FXQMessageBoxImpl::onCmdButton),
    FXMAPFUNCS(SEL_COMMAND, 71, 16454, FXQMessageBoxImpl::onCmdButton),
    FXMAPFUNC(SEL_TIMEOUT, FXQMessageBox::ID_COUNTDOWN, FXQMessageBoxImpl::onTimeout),
    FXMAPFUNC(SEL_MOTION, 0, FXQMessageBoxImpl::onMotion),
};

// Decorations: title, close box, border; a box over the root window may also be stretched.
constexpr uint32_t kDecorations = 0x320000;
constexpr uint32_t kStretchable = 0x800000;
// Options of the parts, as the box lays them out.
constexpr uint32_t kFillBoth = 0xC00;
constexpr uint32_t kFillX = 0x400;
constexpr uint32_t kIconLabelOptions = 0x100020;
constexpr uint32_t kTextViewOptions = 0x140420;
constexpr uint32_t kCountdownRowOptions = 0x480;
constexpr uint32_t kCountdownLabelOptions = 0x100408;
constexpr uint32_t kCheckOptions = 0x100028;
constexpr uint32_t kButtonBarOptions = 0x18818;
constexpr uint32_t kButtonOptions = 0x106100;
constexpr uint32_t kCountdownMilliseconds = 1000;

constexpr uint32_t kCheckMessage = 1423;
constexpr uint32_t kCountdownMessage = 2045;
constexpr uint32_t kWaitMessage = 1701;

// The bit serves twice: it asks for the button in a request, and it is the result code when that
// button is pressed.
struct ButtonSpec {
    uint32_t bit;
    uint32_t caption;  // catalog number; 0 for a custom button
};
// In the order the buttons are made.
constexpr ButtonSpec kButtons[] = {
    {FXQMessageBox::BUTTON_OK, 166},         {FXQMessageBox::BUTTON_YES, 193},
    {FXQMessageBox::BUTTON_QUIT, 171},       {FXQMessageBox::BUTTON_REBOOT, 172},
    {FXQMessageBox::BUTTON_RETRY, 177},      {FXQMessageBox::BUTTON_IGNORE, 157},
    {FXQMessageBox::BUTTON_IGNORE_ALL, 158}, {FXQMessageBox::BUTTON_NO, 163},
    {FXQMessageBox::BUTTON_CANCEL, 126},     {FXQMessageBox::BUTTON_CUSTOM1, 0},
    {FXQMessageBox::BUTTON_CUSTOM2, 0},      {FXQMessageBox::BUTTON_CUSTOM3, 0},
    {FXQMessageBox::BUTTON_CUSTOM4, 0},
};

// Runs while the base class is being constructed, so it takes what it needs from the request
// alone.
uint32_t DecorationsFor(const FXQMessageBox::Request& request) {
    FXWindow* owner = request.owner;
    const bool overRoot = owner != nullptr && owner == owner->getApp()->core()->getRootWindow();
    return kDecorations | (overRoot ? kStretchable : 0);
}

}  // namespace

FXIMPLEMENT(FXQMessageBoxImpl, FXQMessageBox, FXQMessageBoxImplMap,
            ARRAYNUMBER(FXQMessageBoxImplMap))

FXQMessageBoxImpl::FXQMessageBoxImpl(const Request& request)
    : FXQMessageBox(request.owner, request.caption, DecorationsFor(request)),
      secondsLeft_(request.countdown),
      waitBox_((request.options & OPTION_WAIT) != 0) {
    auto* frame = new FXVerticalFrame(this, kFillBoth, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    frame->show();
    auto* row = new FXHorizontalFrame(frame, kFillX, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    row->show();
    if ((request.options & OPTION_NO_ICON) == 0) {
        // A null icon still gets its label; only OPTION_NO_ICON leaves it out.
        new FXLabel(row, FXString(), request.icon, kIconLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    }
    auto* text = new FXQTextView(row, nullptr, 0, kTextViewOptions);
    text->show();
    (void)text->setText(request.text);

    if (request.countdown != 0) {
        // The format has to be in place before countdownText runs for the label; secondsLeft_ was
        // already set in the initializer list.
        countdownFormat_ = request.countdownFormat;
        if (countdownFormat_.empty()) {
            countdownFormat_ =
                FXString(catalog_message(waitBox_ ? kWaitMessage : kCountdownMessage));
        }
        auto* line =
            new FXHorizontalFrame(frame, kCountdownRowOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        line->show();
        countdownLabel_ = new FXLabel(line, countdownText(), nullptr, kCountdownLabelOptions);
        // ID_COUNTDOWN has the same value as the OK button's id (71). The map tells them apart by
        // message type, SEL_TIMEOUT against SEL_COMMAND.
        countdownTimer_ = getApp()->addTimeout(kCountdownMilliseconds, this, ID_COUNTDOWN);
    }
    // A wait box ends here, even when the request offers a check box or names buttons. buttonBar_
    // stays null, and the width helpers are handed that null.
    if (waitBox_) {
        return;
    }
    if ((request.options & OPTION_DONT_SHOW) != 0) {
        auto* checkRow = new FXHorizontalFrame(frame, kFillX, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        checkRow->show();
        const FXString caption = request.checkText.empty()
                                     ? FXString(catalog_message(kCheckMessage))
                                     : request.checkText;
        new FXCheckButton(checkRow, caption, this, ID_DONT_SHOW, kCheckOptions, 0, 0, 0, 0, 2, 2, 2,
                          2);
    }
    buttonBar_ = new FXHorizontalFrame(frame, kButtonBarOptions, 0, 0, 0, 0, 20, 20, 0, 0, 20, 4);
    buttonBar_->show();
    // The top four bits count the buttons made, not the table's rows: 0x10000003 gives OK and
    // Cancel with index 1, so Cancel is the default. An index past the last button leaves no
    // default.
    const uint32_t defaultIndex = request.buttons >> DEFAULT_SHIFT;
    uint32_t index = 0;
    int32_t custom = 0;
    for (const ButtonSpec& spec : kButtons) {
        if ((request.buttons & spec.bit) == 0) {
            if (spec.caption == 0) {
                // A custom button that is not wanted still uses up its caption. With 0xC01 and
                // "First\tSecond\tThird\tFourth", custom 1 is skipped and the buttons read OK,
                // Second, Third.
                ++custom;
            }
            continue;
        }
        const FXString caption = spec.caption != 0 ? FXString(catalog_message(spec.caption))
                                                   : request.customButtons.section(custom++, u'\t');
        const uint32_t options =
            kButtonOptions | (index == defaultIndex ? BUTTON_DEFAULT | BUTTON_INITIAL : 0);
        // The id carries the result: No is 70 + 8 = 78, and onCmdButton subtracts the base again.
        // The largest, 70 + 0x1000 = 4166, lies within the range the map accepts.
        new FXButton(buttonBar_, caption, nullptr, this, ID_BUTTON_BASE + spec.bit, options, 0, 0,
                     0, 0, 5, 5, 2, 2);
        ++index;
    }
}

FXQMessageBoxImpl::~FXQMessageBoxImpl() {
    // The constructor starts the timer, so a box deleted without destroy having run may still have
    // one pending.
    countdownTimer_ = getApp()->removeTimeout(countdownTimer_);
}

void FXQMessageBoxImpl::create() {
    if (!equalized_) {
        // Set before the call, so that a measure or layout arriving during it does not start it
        // again. The work waits until after construction because equalizeButtons is virtual, and a
        // constructor would not reach a subclass's override.
        equalized_ = true;
        equalizeButtons();
    }
    FXQMessageBox::create();
}

void FXQMessageBoxImpl::destroy() {
    countdownTimer_ = getApp()->removeTimeout(countdownTimer_);
    FXQMessageBox::destroy();
}

void FXQMessageBoxImpl::layout() {
    if (!equalized_) {
        equalized_ = true;
        equalizeButtons();
    }
    FXQMessageBox::layout();
}

void FXQMessageBoxImpl::equalizeButtons() {
    fxqEqualizeButtons(buttonBar_, kMinButtonWidth);
}

int32_t FXQMessageBoxImpl::getDefaultWidth() {
    // The bar's width takes part in the cap, so the buttons need their final widths first. A long
    // text stops at 470, while a wider bar widens the box to the bar plus the left and right
    // padding.
    if (!equalized_) {
        equalized_ = true;
        equalizeButtons();
    }
    return fxqCappedWidth(FXQMessageBox::getDefaultWidth(), kMaxWidth, buttonBar_,
                          getPadLeft() + getPadRight());
}

int32_t FXQMessageBoxImpl::execute(int32_t placement) {
    const int32_t result = FXQMessageBox::execute(placement);
    // The base execute has already destroyed the box, but the tick is a plain member and survives.
    // Yes with the tick gives 4 | 0x2000 = 0x2004.
    return dontShow_ ? static_cast<int32_t>(static_cast<uint32_t>(result) | BUTTON_DONT_SHOW)
                     : result;
}

FXString FXQMessageBoxImpl::countdownText() const {
    FXString out;
    return formatMessage(out, countdownFormat_, FXQFormatArg(secondsLeft_));
}

int32_t FXQMessageBoxImpl::onCmdDontShow(FXObject* sender, FXSelector, void*) {
    auto* check = dynamic_cast<FXCheckButton*>(sender);
    // Follows the latest state, so unticking clears the flag; any sender other than a check button
    // clears it too.
    dontShow_ = check != nullptr && check->getCheck() == 1;
    return 0;
}

int32_t FXQMessageBoxImpl::onCmdButton(FXObject*, FXSelector selector, void*) {
    const uint32_t id = FXSELID(selector);
    // Escape and close arrive as ID_CANCEL and answer 2, the same code as the Cancel button (72 -
    // 70).
    const uint32_t code = id == ID_CANCEL ? kCancelResult : id - ID_BUTTON_BASE;
    // A wait box takes no answer while it counts down.
    if (waitBox_ && secondsLeft_ > 0) {
        return 1;
    }
    // A target hears the code first, passed as the pointer's value. A nonzero answer keeps the box
    // open and its modal loop running.
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                            reinterpret_cast<void*>(static_cast<uintptr_t>(code))) != 0) {
        return 1;
    }
    getApp()->core()->stopModal(this, static_cast<int32_t>(code));
    hide();
    return 1;
}

int32_t FXQMessageBoxImpl::onTimeout(FXObject*, FXSelector, void*) {
    // This timer has fired, so its handle is dropped before anything below can lead to
    // removeTimeout with it.
    countdownTimer_ = FXTimer();
    // The count is unsigned; going below 0 would wrap to a huge number.
    if (secondsLeft_ > 0) {
        --secondsLeft_;
    }
    if (countdownLabel_ != nullptr) {
        countdownLabel_->setText(countdownText());
    }
    // With a countdown of 2, the first tick leaves 1 and starts the next timer, the second leaves
    // 0 and sends cancel, so the box answers 2. A wait box lets this cancel through because
    // secondsLeft_ is already 0.
    if (secondsLeft_ == 0) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    } else {
        countdownTimer_ = getApp()->addTimeout(kCountdownMilliseconds, this, ID_COUNTDOWN);
    }
    return 1;
}

// Passes the motion on under the target's own selector; without a target it answers 0, as not
// handled.
int32_t FXQMessageBoxImpl::onMotion(FXObject*, FXSelector, void* argument) {
    if (getTarget() == nullptr) {
        return 0;
    }
    return getTarget()->handle(this, FXSEL(SEL_MOTION, getSelector()), argument);
}
