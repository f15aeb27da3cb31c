/*
 * Builds a spinner from a text field and two arrow buttons, holding a 64-bit value shown as a
 * plain integer or as a size with a unit. Arrow keys and buttons end in increment() or
 * decrement(), typed text in setValueText(); both paths clamp in setValueInRange() and report
 * through setValue() to the target. In the other direction, onUpdate() calls sendUpdate(), which
 * derives the step and the limit flags from the value and refreshes the field. formatValue() also
 * sets the size unit that parseValue() reads, so the order of these two matters.
 */
#include "widgetlib/widgets/fxq_spinner.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "processor/nls/language_settings.h"
#include "processor/nls/size_format.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/widgets/fx_arrow_button.h"
#include "toolkit/widgets/fx_text_field.h"

namespace {

// The arrow buttons: up or down, raised thick frame, repeating while held.
constexpr uint32_t kUpButtonOptions = 0x882000;
constexpr uint32_t kDownButtonOptions = 0x902000;
// The spinner's option bits the text field takes (justification and field bits).
constexpr uint32_t kTextFieldBits = 0x1018000;
// The width the arrows add beside the text field, over the frame.
constexpr int32_t kButtonColumn = 13;

bool IsUp(uint32_t code) {
    return code == KEY_Up || code == KEY_KP_Up;
}

bool IsDown(uint32_t code) {
    return code == KEY_Down || code == KEY_KP_Down;
}

// A spinner without buttons gets a read-only field. The integer restriction is left off in size
// mode, where the text carries a unit such as "40.36 MB".
uint32_t TextFieldOptions(uint32_t options) {
    uint32_t field = options & kTextFieldBits;
    if ((options & FXQSPINNER_NO_BUTTONS) != 0) {
        field |= TEXTFIELD_READONLY;
    }
    if ((options & FXQSPINNER_SIZE) == 0) {
        field |= TEXTFIELD_INTEGER;
    }
    return field;
}

icu::UnicodeString ToUnicode(const FXString& text) {
    return icu::UnicodeString(text.text(), text.length());
}

FXString FromUnicode(const icu::UnicodeString& text) {
    return FXString(text.getBuffer(), text.length());
}

// A count of a unit in bytes, exact and clamped to the 64-bit range.
int64_t UnitsToBytes(int64_t count, int32_t unit) {
    // One unit step is a factor of 1024: 3 at unit 2 is 3 << 20 = 3145728. The shift is done in
    // 128 bits so that the clamps below see the true product; 2^43 at unit 2 makes 2^63 and is
    // held at 2^63 - 1.
    const __int128 bytes = static_cast<__int128>(count) << (10 * unit);
    if (bytes > std::numeric_limits<int64_t>::max()) {
        return std::numeric_limits<int64_t>::max();
    }
    if (bytes < std::numeric_limits<int64_t>::min()) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(bytes);
}

}  // namespace

// Casting a double outside the 64-bit range, or a NaN, is undefined in C++, so those cases are
// answered before the cast; NaN becomes 0. Fractions are cut toward zero.
int64_t fxqClampToInt64(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    // 2^63 as a double: anything at or above it is beyond the range.
    constexpr double kLimit = 9223372036854775808.0;
    if (v >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    // The test is strict, unlike the upper one, because -2^63 is itself a valid int64_t while 2^63
    // is not.
    if (v < -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(v);
}

// Reads an optional sign and decimal digits between optional spaces, so " -12 " gives -12. A false
// answer leaves out untouched; a number too large for 64 bits still counts as read and is clamped.
bool fxqParseInt64(const FXString& text, int64_t& out) {
    const char16_t* p = text.text();
    const char16_t* end = p + text.length();
    while (p < end && *p == u' ') {
        ++p;
    }
    while (end > p && end[-1] == u' ') {
        --end;
    }
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    // Nothing but spaces, or a sign without digits, is not a number.
    if (p == end) {
        return false;
    }
    // Accumulated beyond 64 bits so that a long text clamps rather than wraps.
    __int128 magnitude = 0;
    constexpr __int128 kCap = static_cast<__int128>(1) << 64;
    for (; p < end; ++p) {
        if (*p < u'0' || *p > u'9') {
            return false;
        }
        // Once the magnitude reaches 2^64 further digits no longer change it, which keeps it below
        // 10 x 2^64 + 10 and far from overflowing 128 bits. The loop still runs on, so a stray
        // letter after many digits is rejected.
        if (magnitude < kCap) {
            magnitude = magnitude * 10 + (*p - u'0');
        }
    }
    // The sign is applied in 128 bits because the magnitude of INT64_MIN, 2^63, does not fit a
    // positive int64_t.
    const __int128 v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int64_t>::max()) {
        out = std::numeric_limits<int64_t>::max();
    } else if (v < std::numeric_limits<int64_t>::min()) {
        out = std::numeric_limits<int64_t>::min();
    } else {
        out = static_cast<int64_t>(v);
    }
    return true;
}

// ---- FXQBaseSpinner ----

namespace {

// The children are created with the spinner as their target, so their messages arrive here under
// the ID_FXQSPINNER ids; id 0 is for messages to the spinner window itself.
const FXMapEntry FXQBaseSpinnerMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXQBaseSpinner::onUpdate),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQBaseSpinner::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXQBaseSpinner::onKeyRelease),
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXQBaseSpinner::onFocusSelf),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXQBaseSpinner::onFocusOut),
    FXMAPFUNC(SEL_COMMAND, ID_FXQSPINNER_UP, FXQBaseSpinner::onCmdUp),
    FXMAPFUNC(SEL_COMMAND, ID_FXQSPINNER_DOWN, FXQBaseSpinner::onCmdDown),
    FXMAPFUNC(SEL_UPDATE, ID_FXQSPINNER_UP, FXQBaseSpinner::onUpdUp),
    FXMAPFUNC(SEL_UPDATE, ID_FXQSPINNER_DOWN, FXQBaseSpinner::onUpdDown),
    FXMAPFUNC(SEL_COMMAND, ID_FXQSPINNER_TEXT, FXQBaseSpinner::onCmdText),
    FXMAPFUNC(SEL_CHANGED, ID_FXQSPINNER_TEXT, FXQBaseSpinner::onChgText),
};

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQBaseSpinner, FXPacker, FXQBaseSpinnerMap, ARRAYNUMBER(FXQBaseSpinnerMap))

FXQBaseSpinner::FXQBaseSpinner(FXWindow* parent, int32_t columns, FXObject* target,
                               uint32_t message, uint32_t options, int32_t x, int32_t y, int32_t w,
                               int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                               int32_t padbottom)
    : FXPacker(parent, options, x, y, w, h, 0, 0, 0, 0, 0, 0) {
    setFlags(FLAG_ENABLED | FLAG_SHOWN);
    setTarget(target);
    setSelector(message);
    // The caller's padding goes to the text field while the packer gets zeros, so the arrows sit
    // right against the frame.
    textField = new FXTextField(this, columns, this, ID_FXQSPINNER_TEXT, TextFieldOptions(options),
                                0, 0, 0, 0, padleft, padright, padtop, padbottom);
    upButton = new FXArrowButton(this, this, ID_FXQSPINNER_UP, kUpButtonOptions);
    downButton = new FXArrowButton(this, this, ID_FXQSPINNER_DOWN, kDownButtonOptions);
}

void FXQBaseSpinner::layout() {
    const int32_t b = getBorderWidth();
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    // Rounded down, and the lower arrow is placed from the bottom edge, so an odd height leaves
    // the spare row between them: with h = 25 and b = 2 each arrow is 10 high, at 2 and at 13.
    const int32_t arrowHeight = (h - 2 * b) / 2;
    int32_t buttonWidth = 0;
    if ((getOptions() & FXQSPINNER_NO_BUTTONS) != 0) {
        upButton->hide();
        downButton->hide();
    } else {
        upButton->show();
        downButton->show();
        buttonWidth = upButton->getDefaultWidth();
    }
    if ((getOptions() & FXQSPINNER_NO_TEXT) != 0) {
        textField->hide();
        upButton->position(b, b, w - 2 * b, arrowHeight);
        downButton->position(b, h - arrowHeight - b, w - 2 * b, arrowHeight);
    } else {
        textField->show();
        // Hidden buttons leave buttonWidth at 0, so the field then fills the whole inside of the
        // frame.
        const int32_t fieldWidth = w - buttonWidth - 2 * b;
        textField->position(b, b, fieldWidth, h - 2 * b);
        upButton->position(b + fieldWidth, b, buttonWidth, arrowHeight);
        downButton->position(b + fieldWidth, h - arrowHeight - b, buttonWidth, arrowHeight);
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXQBaseSpinner::getDefaultWidth() {
    int32_t width = (getOptions() & FXQSPINNER_NO_TEXT) != 0 ? 0 : textField->getDefaultWidth();
    if ((getOptions() & FXQSPINNER_NO_BUTTONS) == 0) {
        width += 2 * getBorderWidth() + kButtonColumn;
    }
    return width;
}

int32_t FXQBaseSpinner::getDefaultHeight(int32_t) {
    return textField->getDefaultHeight() + 2 * getBorderWidth();
}

bool FXQBaseSpinner::canFocus() const {
    return textField->canFocus();
}

void FXQBaseSpinner::enable() {
    if ((flags() & FLAG_ENABLED) != 0) {
        return;
    }
    FXPacker::enable();
    textField->enable();
    // Both arrows are switched on whatever the value is; onUpdUp() and onUpdDown() switch off the
    // one whose limit is reached when the buttons next ask.
    upButton->enable();
    downButton->enable();
    repaint();
}

void FXQBaseSpinner::disable() {
    if ((flags() & FLAG_ENABLED) == 0) {
        return;
    }
    FXPacker::disable();
    textField->disable();
    upButton->disable();
    downButton->disable();
    repaint();
}

void FXQBaseSpinner::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    // A theme that answers false has left the drawing to drawDefault(), as has an application
    // without a theme.
    if (theme == nullptr || !theme->drawSpinner(dc, this)) {
        drawDefault(dc, rectangle);
    }
}

// The window's own update (layout, the target's update), then the spinner's: value, limits
// and text.
int32_t FXQBaseSpinner::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    const int32_t answer = FXPacker::onUpdate(sender, selector, argument);
    sendUpdate(0);
    return answer;
}

int32_t FXQBaseSpinner::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    if (IsUp(code)) {
        // At the limit the key does nothing but is still answered with 1, so it does not go on to
        // the text field.
        if (upButton->isEnabled()) {
            handle(this, FXSEL(SEL_COMMAND, ID_FXQSPINNER_UP), nullptr);
        }
        return 1;
    }
    if (IsDown(code)) {
        if (downButton->isEnabled()) {
            handle(this, FXSEL(SEL_COMMAND, ID_FXQSPINNER_DOWN), nullptr);
        }
        if (getTarget() != nullptr) {
            getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), nullptr);
        }
        return 1;
    }
    return textField->handle(sender, selector, argument);
}

int32_t FXQBaseSpinner::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    // Return commits on its release by way of onCmdText(), and this release is not passed to the
    // text field.
    if (code == KEY_Return || code == KEY_KP_Enter) {
        handle(this, FXSEL(SEL_COMMAND, ID_FXQSPINNER_TEXT), nullptr);
        return 1;
    }
    // The matching presses were handled by the spinner, so their releases are kept from the text
    // field too.
    if (IsUp(code) || IsDown(code)) {
        return 1;
    }
    return textField->handle(sender, selector, argument);
}

int32_t FXQBaseSpinner::onFocusSelf(FXObject* sender, FXSelector selector, void* argument) {
    return textField->handle(sender, selector, argument);
}

int32_t FXQBaseSpinner::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    if (argument != nullptr) {
        return textField->handle(sender, selector, argument);
    }
    return 1;
}

int32_t FXQBaseSpinner::onCmdUp(FXObject*, FXSelector, void*) {
    if (isEnabled() && upButton->isEnabled()) {
        // A pending edit is committed before the step because increment() counts from getValue(),
        // not from the text in the field.
        textField->commitPending();
        increment();
    }
    return 1;
}

int32_t FXQBaseSpinner::onCmdDown(FXObject*, FXSelector, void*) {
    if (isEnabled() && downButton->isEnabled()) {
        textField->commitPending();
        decrement();
    }
    return 1;
}

int32_t FXQBaseSpinner::onUpdUp(FXObject* sender, FXSelector, void*) {
    const bool on = isEnabled() && !atHigh();
    // The sender is the arrow button asking for its state; the answer goes back to it as an enable
    // or disable command.
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

int32_t FXQBaseSpinner::onUpdDown(FXObject* sender, FXSelector, void*) {
    const bool on = isEnabled() && !atLow();
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

int32_t FXQBaseSpinner::onCmdText(FXObject*, FXSelector, void*) {
    setValueText(textField->getText());
    return 1;
}

int32_t FXQBaseSpinner::onChgText(FXObject*, FXSelector, void*) {
    // The mark set while typing lasts until sendUpdate() sets DEFAULT_OFF.
    setDefault(DEFAULT_ON);
    return 1;
}

// ---- FXQSpinner ----

FXIMPLEMENT(FXQSpinner, FXQBaseSpinner, nullptr, 0)

FXQSpinner::FXQSpinner(FXWindow* parent, int32_t columns, FXObject* target, uint32_t message,
                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXQBaseSpinner(parent, columns, target, message, options, x, y, w, h, padleft, padright,
                     padtop, padbottom) {}

namespace {

// a + b and a - b in 64 bits, held at the ends instead of wrapping.
int64_t SaturatedAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum can overflow only when both numbers have the same sign, so the sign of b tells
        // which end was passed.
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

int64_t SaturatedSub(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        // Reversed against the sum: taking away a negative number can overflow only upward.
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return difference;
}

}  // namespace

void FXQSpinner::increment() {
    // The step is the one left by the last sendUpdate(); at 5000 it is 50, so one increment gives
    // 5050 unless high is lower.
    setValueInRange(SaturatedAdd(getValue(), step));
}

void FXQSpinner::decrement() {
    setValueInRange(SaturatedSub(getValue(), step));
}

void FXQSpinner::setValueText(const FXString& text) {
    // The value's own text stands for the value: Return applies the typed text on its press,
    // the update then shows the value, and the release applies that text again. Read back, its
    // rounded digits would move the value (40.36 MB is not the 40.359375 MB shown).
    if (text == formatValue(getValue())) {
        return;
    }
    // The comparison above has already run formatValue(), which in size mode sets sizeUnit from
    // the current value. A bare number is then read in the unit in which that value is shown.
    setValueInRange(parseValue(text));
}

void FXQSpinner::tellChanged(int64_t v) {
    if (getTarget() != nullptr) {
        // The number itself travels in the pointer argument, so a handler must cast it back to an
        // integer and never dereference it.
        getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()),
                            reinterpret_cast<void*>(static_cast<intptr_t>(v)));
    }
}

void FXQSpinner::setValue(int64_t v) {
    // Stored without a range check, and before the target is told, so a handler that reads the
    // spinner finds the new number. The message goes out even when the value is unchanged.
    value = v;
    tellChanged(v);
}

void FXQSpinner::setValueInRange(int64_t v) {
    if (v > high) {
        v = high;
    }
    // The lower limit is tested last and so wins if the limits are crossed: with low 10 and high
    // 5, a 7 becomes 5 and then 10.
    if (v < low) {
        v = low;
    }
    setValue(v);
}

FXString FXQSpinner::formatValue(int64_t v) {
    const double d = static_cast<double>(v);
    if (sizeMode()) {
        sizeUnit = Processor::ChooseSizeUnit(d, 0);
        sizeDecimals = Processor::ChooseSizeDecimals(d, sizeUnit, 1000);
        return FromUnicode(Processor::FormatSize(d, sizeUnit, sizeDecimals));
    }
    // The longest result, "-9223372036854775808", is 20 characters plus the terminating zero. The
    // digits are ASCII, so widening each char gives the right UTF-16 unit.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
    char16_t units[24];
    for (int i = 0; i < n; ++i) {
        units[i] = static_cast<char16_t>(digits[i]);
    }
    return FXString(units, n);
}

// A text that is no number keeps the value as it is: the next update shows it again.
int64_t FXQSpinner::parseValue(const FXString& text) {
    int64_t whole = 0;
    if (!sizeMode()) {
        // An emptied integer field means the lower limit, whereas text that cannot be read keeps
        // the current value.
        if (text.length() == 0) {
            return low;
        }
        return fxqParseInt64(text, whole) ? whole : getValue();
    }
    // Whole numbers of the default unit are read exactly, beyond a double's 53 bits.
    if (fxqParseInt64(text, whole)) {
        // With MB as the shown unit, sizeUnit 2, a typed "3" becomes 3145728 bytes.
        return UnitsToBytes(whole, sizeUnit);
    }
    double size = 0;
    const icu::UnicodeString unicode = ToUnicode(text);
    // The parse calls answer false when they have read the text, hence the negation before size is
    // used.
    if (!Processor::ParseSize(unicode, sizeUnit, size, nullptr)) {
        return fxqClampToInt64(size);
    }
    // The unit initials alone cannot read the byte unit's own text ("999 bytes" holds the t of
    // TB); the full unit texts can.
    const std::unique_ptr<Processor::SizeFormat> format(Processor::SizeFormat::Create());
    if (!format->Parse(unicode, size, nullptr)) {
        return fxqClampToInt64(size);
    }
    return getValue();
}

void FXQSpinner::sendUpdate(uint32_t) {
    const int64_t v = getValue();
    // The step follows the value at about one percent: 25000 gives 250. For 99 the division gives
    // 0, which would leave the arrows without effect, so 1 is used.
    step = v / 100;
    if (step == 0) {
        step = 1;
    }
    if ((getOptions() & FXQSPINNER_NO_BUTTONS) == 0) {
        // The tests include values beyond a limit, since setValue() can store one without
        // clamping.
        isAtLow = v <= low;
        isAtHigh = v >= high;
    }
    // An edit the user has not committed yet stays in the field.
    if (!textField->hasPendingEdit()) {
        textField->setText(formatValue(v));
    }
    setDefault(DEFAULT_OFF);
}
