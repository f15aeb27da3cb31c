/*
 * Keeps one integer, value_, inside a range and lets the user change it by typing, by two arrow
 * buttons or by the up and down keys. The children send their messages to the spinner, whose map
 * routes them to handlers; the stepping handlers compute the new number with fxspinstep, store it
 * through setValue and then report it with tell. Typed text takes another path: onChgEntry reads
 * it into value_ and leaves the text alone. setValue itself sends no message, so program code can
 * set the value without hearing an echo. The children must exist, from the public constructor or
 * from load, before layout, key handling or the text field's forwarders are used.
 */
#include "toolkit/widgets/fx_spinner.h"

#include <algorithm>
#include <cstdio>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/text/fx_number.h"
#include "toolkit/widgets/fx_arrow_button.h"
#include "toolkit/widgets/fx_text_field.h"

namespace {

const FXMapEntry FXSpinnerMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXSpinner::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXSpinner::onKeyRelease),
    FXMAPFUNC(SEL_UPDATE, ID_SPINNER_INCREMENT, FXSpinner::onUpdIncrement),
    FXMAPFUNC(SEL_COMMAND, ID_SPINNER_INCREMENT, FXSpinner::onCmdIncrement),
    FXMAPFUNC(SEL_UPDATE, ID_SPINNER_DECREMENT, FXSpinner::onUpdDecrement),
    FXMAPFUNC(SEL_COMMAND, ID_SPINNER_DECREMENT, FXSpinner::onCmdDecrement),
    FXMAPFUNC(SEL_CHANGED, ID_SPINNER_ENTRY, FXSpinner::onChgEntry),
    FXMAPFUNC(SEL_COMMAND, ID_SPINNER_ENTRY, FXSpinner::onCmdEntry),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXSpinner::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXSpinner::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXSpinner::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTRANGE, FXSpinner::onCmdSetIntRange),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTRANGE, FXSpinner::onCmdGetIntRange),
};

constexpr uint32_t kUpArrowOptions = 0x886000;    // raised thick frame, up, repeating
constexpr uint32_t kDownArrowOptions = 0x906000;  // raised thick frame, down, repeating

bool UpKey(uint32_t code) {
    return code == 0xFF52 || code == 0x7F97;
}

bool DownKey(uint32_t code) {
    return code == 0xFF54 || code == 0x7F99;
}

// Carries the number in the pointer itself, so a receiver casts it back and must not dereference
// it. Going through intptr_t keeps the sign: -1 arrives as -1 once narrowed to 32 bits again.
void* AsArgument(int32_t value) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

}  // namespace

FXIMPLEMENT(FXSpinner, FXPacker, FXSpinnerMap, ARRAYNUMBER(FXSpinnerMap))

int32_t fxspinstep(int32_t value, int32_t increment, int32_t low, int32_t high, bool up,
                   bool cyclic) {
    // Widened before the sum: INT32_MAX plus 1 is 2147483648 here instead of an overflow.
    const int64_t step = up ? int64_t{increment} : -int64_t{increment};
    int64_t v = int64_t{value} + step;
    if (cyclic) {
        // The span is at most 2^32, so neither it nor the offset overflows 64 bits; the
        // remainder is taken non-negative so that a step longer than the range wraps the
        // right way from either end.
        const int64_t span = int64_t{high} - int64_t{low} + 1;
        // C++ gives the remainder the sign of the dividend. In 1..5, stepping 7 down from 1 gives
        // v = -6 and offset -7 % 5 = -2, which becomes 3 below, so the result is 4.
        int64_t offset = (v - low) % span;
        if (offset < 0) {
            offset += span;
        }
        v = low + offset;
    }
    // Without wrapping this is what stops at the ends: 3 plus 7 in 1..5 gives 5. A wrapped value
    // is already inside, and in both cases the result fits 32 bits. Needs low <= high.
    return static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
}

FXSpinner::FXSpinner() = default;

FXSpinner::FXSpinner(FXComposite* parent, int32_t columns, FXObject* target, uint32_t message,
                     uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                     int32_t padright, int32_t padtop, int32_t padbottom)
    : FXIntValued(parent, options, x, y, w, h, 0, 0, 0, 0, 0, 0) {
    setFlags(FLAG_ENABLED | FLAG_SHOWN);
    setTarget(target);
    setSelector(message);
    // All three children get the spinner as their target, and their ids select the entries in the
    // map above.
    textField_ =
        new FXTextField(this, columns, this, ID_SPINNER_ENTRY, TEXTFIELD_INTEGER | JUSTIFY_RIGHT, 0,
                        0, 0, 0, padleft, padright, padtop, padbottom);
    upButton_ = new FXArrowButton(this, this, ID_SPINNER_INCREMENT, kUpArrowOptions);
    downButton_ = new FXArrowButton(this, this, ID_SPINNER_DECREMENT, kDownArrowOptions);
    // Text and value are set separately because setValue writes the text only when the value
    // changes.
    textField_->setText(FXString(u"0"));
    increment_ = 1;
    value_ = 0;
    // The default range is 0..100, and each flag opens one end to the 32-bit limit. The starting
    // value 0 lies inside every combination.
    rangeLow_ = (options & SPIN_NOMIN) != 0 ? INT32_MIN : 0;
    rangeHigh_ = (options & SPIN_NOMAX) != 0 ? INT32_MAX : 100;
}

FXString FXSpinner::format(int32_t value) const {
    if ((getOptions() & SPIN_PLAIN_DIGITS) == 0) {
        return FXStringVal(value, 10);
    }
    // The longest result, "-2147483648", has 11 characters and a terminator, so 16 is enough.
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    char16_t units[16];
    for (int i = 0; i < n; ++i) {
        units[i] = static_cast<char16_t>(digits[i]);
    }
    return FXString(units, n);
}

// Plain digits went out through "%d" and come back through the C library's reading; the
// locale's form (grouping included) comes back through the locale's parse.
int32_t FXSpinner::parse(const FXString& text) const {
    return (getOptions() & SPIN_PLAIN_DIGITS) != 0 ? FXIntVal(text, 10) : FXIntVal(text);
}

// Sends value_ as it stands, under the spinner's own message id, so callers update value_ first.
// Without a target nothing happens.
void FXSpinner::tell(uint32_t type) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(type, getSelector() & 0xFFFF), AsArgument(value_));
    }
}

// Clamps before comparing, so in 0..100 a first 150 stores and shows 100, and a second 150 does
// nothing, even if the field's text was altered in between.
void FXSpinner::setValue(int32_t value) {
    value = std::clamp(value, rangeLow_, rangeHigh_);
    if (value == value_) {
        return;
    }
    value_ = value;
    if (textField_ != nullptr) {
        textField_->setText(format(value));
    }
}

void FXSpinner::setRange(int32_t low, int32_t high) {
    // Checked before anything is stored, so a fatal handler that throws leaves the old range in
    // place. Equal ends such as 3..3 are accepted.
    if (high < low) {
        fxerror("%s::setRange: trying to set negative range.\n", getClassName());
    }
    if (low == rangeLow_ && high == rangeHigh_) {
        return;
    }
    rangeLow_ = low;
    rangeHigh_ = high;
    // Pulls the value into the new range: 100 becomes 20 when the range changes to -10..20, and
    // the text follows.
    setValue(value_);
}

void FXSpinner::setIncrement(int32_t increment) {
    // The direction comes from increment() or decrement(), so the step itself has to be positive.
    if (increment <= 0) {
        fxerror("%s::setIncrement: negative or zero increment specified.\n", getClassName());
    }
    increment_ = increment;
}

void FXSpinner::increment() {
    // A range with equal ends has nowhere to step. The result goes through the virtual setValue,
    // so an override sees steps too.
    if (rangeLow_ < rangeHigh_) {
        setValue(fxspinstep(value_, increment_, rangeLow_, rangeHigh_, true, isCyclic()));
    }
}

void FXSpinner::decrement() {
    if (rangeLow_ < rangeHigh_) {
        setValue(fxspinstep(value_, increment_, rangeLow_, rangeHigh_, false, isCyclic()));
    }
}

void FXSpinner::setCyclic(bool cyclic) {
    setOptions(cyclic ? getOptions() | SPIN_CYCLIC : getOptions() & ~SPIN_CYCLIC);
}

// Changes only the option and asks for a new layout; layout() is what hides or shows the field.
void FXSpinner::setTextVisible(bool visible) {
    const uint32_t options = visible ? getOptions() & ~SPIN_NOTEXT : getOptions() | SPIN_NOTEXT;
    if (options != getOptions()) {
        setOptions(options);
        recalc();
    }
}

// Reads the field's own state, not the option, so after setTextVisible it gives the old answer
// until layout() has run.
bool FXSpinner::isTextVisible() const {
    return textField_ != nullptr && static_cast<const FXWindow*>(textField_)->shown();
}

// The mask covers the cyclic, no-text and open-end bits but not SPIN_PLAIN_DIGITS. The range is
// only ever widened here, so the value needs no new clamp; clearing SPIN_NOMIN later leaves the
// low end at INT32_MIN.
void FXSpinner::setSpinnerStyle(uint32_t style) {
    if (!changeOptions(kStyleMask, style)) {
        return;
    }
    if ((style & SPIN_NOMIN) != 0) {
        rangeLow_ = INT32_MIN;
    }
    if ((style & SPIN_NOMAX) != 0) {
        rangeHigh_ = INT32_MAX;
    }
    recalc();
}

void FXSpinner::setFont(FXFont* font) {
    textField_->setFont(font);
}

FXFont* FXSpinner::getFont() const {
    return textField_->getFont();
}

void FXSpinner::setHelpText(const FXString& text) {
    textField_->setHelpText(text);
}

FXString FXSpinner::getHelpText() const {
    return textField_->getHelpText();
}

void FXSpinner::setTipText(const FXString& text) {
    textField_->setTipText(text);
}

FXString FXSpinner::getTipText() const {
    return textField_->getTipText();
}

void FXSpinner::setEditable(bool editable) {
    textField_->setEditable(editable);
}

bool FXSpinner::isEditable() const {
    return textField_->isEditable();
}

// The order written here is the order load() reads, so the two must change together.
void FXSpinner::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(textField_);
    store.saveObject(upButton_);
    store.saveObject(downButton_);
    store << rangeLow_ << rangeHigh_ << increment_ << value_;
}

void FXSpinner::load(FXStream& store) {
    FXPacker::load(store);
    fxloadobject(store, textField_);
    fxloadobject(store, upButton_);
    fxloadobject(store, downButton_);
    store >> rangeLow_ >> rangeHigh_ >> increment_ >> value_;
}

// A hidden field takes no width, leaving the borders and the arrow column.
int32_t FXSpinner::getDefaultWidth() {
    const int32_t text = (getOptions() & SPIN_NOTEXT) != 0 ? 0 : textField_->getDefaultWidth();
    return text + 2 * getBorderWidth() + kArrowWidth;
}

// The field sets the height even when it is hidden; the width argument plays no part.
int32_t FXSpinner::getDefaultHeight(int32_t) {
    return textField_->getDefaultHeight() + 2 * getBorderWidth();
}

void FXSpinner::layout() {
    const int32_t b = getBorderWidth();
    const int32_t w = getWidth() - 2 * b;
    const int32_t h = getHeight() - 2 * b;
    // Rounds down, and the down arrow is placed from the bottom edge, so an odd row stays free
    // between the arrows. With no border and height 25, each arrow is 12 high and the lower one
    // starts at 13.
    const int32_t half = h / 2;
    if ((getOptions() & SPIN_NOTEXT) != 0) {
        textField_->hide();
        upButton_->position(b, b, w, half);
        downButton_->position(b, getHeight() - half - b, w, half);
    } else {
        textField_->show();
        textField_->position(b, b, w - kArrowWidth, h);
        upButton_->position(b + w - kArrowWidth, b, kArrowWidth, half);
        downButton_->position(b + w - kArrowWidth, getHeight() - half - b, kArrowWidth, half);
    }
    clearFlags(FLAG_DIRTY);
}

void FXSpinner::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    // The theme has the first chance to draw; the default drawing runs when there is no theme or
    // it returns false.
    if (theme == nullptr || !theme->drawSpinner(dc, this)) {
        drawDefault(dc, rectangle);
    }
}

void FXSpinner::enable() {
    // The children are touched only when the spinner's own state really changes.
    if ((flags() & FLAG_ENABLED) == 0) {
        FXPacker::enable();
        textField_->enable();
        upButton_->enable();
        downButton_->enable();
    }
}

void FXSpinner::disable() {
    if ((flags() & FLAG_ENABLED) != 0) {
        FXPacker::disable();
        textField_->disable();
        upButton_->disable();
        downButton_->disable();
    }
}

// ---- Messages ----

int32_t FXSpinner::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // The target sees the key first and can consume it by returning nonzero, in which case no step
    // is made.
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_PRESS, getSelector() & 0xFFFF), argument) != 0) {
        return 1;
    }
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    if (UpKey(code)) {
        increment();
        // Reported even if the value could not move, as at the high end of a range that is not
        // cyclic.
        tell(SEL_COMMAND);
    } else if (DownKey(code)) {
        decrement();
        tell(SEL_COMMAND);
    } else {
        return textField_->handle(sender, selector, argument);
    }
    return 1;
}

int32_t FXSpinner::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_RELEASE, getSelector() & 0xFFFF), argument) != 0) {
        return 1;
    }
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    // The matching press never reached the text field, so the release is kept from it as well.
    if (UpKey(code) || DownKey(code)) {
        return 1;
    }
    return textField_->handle(sender, selector, argument);
}

int32_t FXSpinner::onUpdIncrement(FXObject* sender, FXSelector, void*) {
    // At 100 in 0..100 the up arrow is turned off, unless wrapping gives it somewhere to go. The
    // answer is sent back to whichever object asked.
    const bool on = isEnabled() && (isCyclic() || value_ < rangeHigh_);
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

int32_t FXSpinner::onCmdIncrement(FXObject*, FXSelector, void*) {
    if (isEnabled()) {
        increment();
        tell(SEL_COMMAND);
    }
    // Counts as handled even when the spinner is disabled and nothing was stepped.
    return 1;
}

int32_t FXSpinner::onUpdDecrement(FXObject* sender, FXSelector, void*) {
    const bool on = isEnabled() && (isCyclic() || rangeLow_ < value_);
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

int32_t FXSpinner::onCmdDecrement(FXObject*, FXSelector, void*) {
    if (isEnabled()) {
        decrement();
        tell(SEL_COMMAND);
    }
    return 1;
}

int32_t FXSpinner::onChgEntry(FXObject*, FXSelector, void*) {
    const FXString text = textField_->getText();
    // An emptied field keeps the last value, so the user can clear it and type anew without a
    // report of a number nobody entered.
    if (text.length() == 0) {
        return 1;
    }
    const int32_t value = std::clamp(parse(text), rangeLow_, rangeHigh_);
    if (value != value_) {
        // Stored directly, because setValue would rewrite the text while it is being typed. In
        // 0..100, typing 999 makes the value 100 while the field still shows 999.
        value_ = value;
        tell(SEL_CHANGED);
    }
    return 1;
}

int32_t FXSpinner::onCmdEntry(FXObject*, FXSelector, void*) {
    setValue(value_);
    tell(SEL_COMMAND);
    return 1;
}
