/*
 * Runs the release half of a radio button's press cycle, its keys and its painting. press() keeps
 * the old value in oldcheck_ and shows the new one; release() compares the two, and only a
 * difference sends notices. Mouse, key and hot key releases that are accepted all end in
 * release(), so they share one rule for what counts as a change. A parent's SEL_RADIO_UNCHECK
 * enters through onUncheckRadio(), which commands the target but does not notify the parent again.
 * drawDefault() builds the indicator from the rectangle groups.
 */
#include "toolkit/widgets/fx_radio_button.h"

#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/paint/fx_dc.h"

namespace {

// The radio button's own entries; the rest are the toggle label's.
constexpr FXMapEntry FXRadioButtonOwnMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXRadioButton::onLeftBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXRadioButton::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXRadioButton::onKeyRelease),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXRadioButton::onHotKeyRelease),
    FXMAPFUNC(SEL_RADIO_UNCHECK, 0, FXRadioButton::onUncheckRadio),
};
constexpr auto FXRadioButtonMap = fxtogglelabelmap(FXRadioButtonOwnMap);

// Control and Alt: a key with either held does not press the button.
constexpr uint32_t kNoPressState = KEY_CONTROL_MASK | KEY_ALT_MASK;

// Space, keypad space and Return.
bool RadioKey(uint32_t code) {
    return code == 0x20 || code == 0x7F80 || code == 0xFF0D;
}

// The narrowing to 16 bits is unchecked, so coordinates and sizes must fit in int16_t.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

// One group of the indicator: rectangles relative to its corner, filled in one call.
struct Group {
    // Rows of r in use; at most 6, the size of the array FillGroup() copies them into.
    int32_t n;
    // Each row is x, y, width, height.
    int8_t r[6][4];
};

constexpr Group kInterior = {
    5, {{4, 2, 4, 1}, {3, 3, 6, 1}, {2, 4, 8, 4}, {3, 8, 6, 1}, {4, 9, 4, 1}}};
constexpr Group kOuterUpperLeft = {
    6, {{4, 0, 4, 1}, {2, 1, 2, 1}, {8, 1, 2, 1}, {1, 2, 1, 2}, {0, 4, 1, 4}, {1, 8, 1, 2}}};
constexpr Group kInnerUpperLeft = {
    6, {{4, 1, 4, 1}, {2, 2, 2, 1}, {8, 2, 2, 1}, {2, 3, 1, 1}, {1, 4, 1, 4}, {2, 8, 1, 2}}};
constexpr Group kOuterLowerRight = {
    6, {{10, 2, 1, 2}, {11, 4, 1, 4}, {10, 8, 1, 2}, {8, 10, 2, 1}, {2, 10, 2, 1}, {4, 11, 4, 1}}};
constexpr Group kInnerLowerRight = {
    6, {{9, 3, 1, 1}, {10, 4, 1, 4}, {9, 8, 1, 1}, {8, 9, 2, 1}, {3, 9, 1, 1}, {4, 10, 4, 1}}};
// Covers columns and rows 4 to 7, which leaves 4 pixels on each side of the 12-pixel indicator.
constexpr Group kDot = {3, {{5, 4, 2, 1}, {4, 5, 4, 2}, {5, 7, 2, 1}}};

// Moves each rectangle by the indicator's corner: with x 10 and y 5, the row {2, 4, 8, 4} becomes
// {12, 9, 8, 4}.
void FillGroup(FXDC* dc, FXColor color, const Group& group, int32_t x, int32_t y) {
    FXRectangle parts[6];
    for (int32_t i = 0; i < group.n; ++i) {
        parts[i] = Rect(x + group.r[i][0], y + group.r[i][1], group.r[i][2], group.r[i][3]);
    }
    dc->setForeground(color);
    dc->fillRectangles(parts, static_cast<uint32_t>(group.n));
}

}  // namespace

// The metaclass names FXLabel as its base although the class derives from FXToggleLabel; the
// toggle label's entries come in through the merged map.
FXIMPLEMENT(FXRadioButton, FXLabel, FXRadioButtonMap.data(),
            static_cast<uint32_t>(FXRadioButtonMap.size()))

void FXRadioButton::hotRepaint() {
    if (fxhottracking(this)) {
        update();
    }
}

void FXRadioButton::press() {
    // Must come before setCheck(), or release() would find no difference. From 0 the pair becomes
    // 0 and 1 and the release sends; from 1 both are 1 and it stays silent.
    oldcheck_ = check_;
    setCheck(pressedCheck());
    setFlags(FLAG_PRESSED);
    clearFlags(FLAG_UPDATE);
}

void FXRadioButton::pointerPressed() {
    hotRepaint();
}

int32_t FXRadioButton::command(uint8_t value) {
    if (getTarget() == nullptr) {
        return 0;
    }
    // The value travels in the pointer itself, not behind it, so the target casts it back and must
    // not dereference it; 0 arrives as a null pointer.
    return getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector() & 0xFFFF),
                               reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

void FXRadioButton::release() {
    // The flags are restored before the comparison, so a press that changed nothing still ends and
    // updates resume.
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    if (check_ == oldcheck_) {
        return;
    }
    // The parent unchecks the rest of the group before the target hears of this one.
    if (getParent() != nullptr) {
        getParent()->handle(this, FXSEL(SEL_RADIO_CHECKED, 0), nullptr);
    }
    command(check_);
}

int32_t FXRadioButton::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    // A release without a press is left unhandled; oldcheck_ would then belong to an earlier
    // press.
    if (!isEnabled() || (flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    if (grabbed()) {
        ungrab();
    }
    if (fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument)) {
        return 1;
    }
    release();
    hotRepaint();
    return 1;
}

int32_t FXRadioButton::onKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // A key already holding the button down is refused. A second press() would store the checked
    // value in oldcheck_, and the release would then report no change.
    return fxkey(this, SEL_KEY_PRESS, argument,
                 (flags() & FLAG_PRESSED) != 0 || (event->state & kNoPressState) != 0,
                 RadioKey(event->code), [this] {
                     press();
                     hotRepaint();
                 });
}

int32_t FXRadioButton::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return fxkey(this, SEL_KEY_RELEASE, argument,
                 (flags() & FLAG_PRESSED) == 0 || (event->state & kNoPressState) != 0,
                 RadioKey(event->code), [this] {
                     release();
                     hotRepaint();
                 });
}

int32_t FXRadioButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    clearFlags(FLAG_TIP);
    if (!isEnabled() || (flags() & FLAG_PRESSED) == 0) {
        // Answers 1 even when there is nothing to release, unlike the mouse handler, which answers
        // 0.
        return 1;
    }
    release();
    repaintIndicator();
    return 1;
}

int32_t FXRadioButton::onUncheckRadio(FXObject*, FXSelector, void*) {
    // Tested against 0, so a button in the unknown state 2 is unchecked as well.
    if (check_ == 0) {
        return 0;
    }
    setCheck(0);
    return command(0) != 0 ? 1 : 0;
}

void FXRadioButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    if (!isWindowless()) {
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    }
    FillGroup(dc, isEnabled() ? getRadioColor() : getBaseColor(), kInterior, ix_, iy_);
    FillGroup(dc, getShadowColor(), kOuterUpperLeft, ix_, iy_);
    FillGroup(dc, getBorderColor(), kInnerUpperLeft, ix_, iy_);
    FillGroup(dc, getHiliteColor(), kOuterLowerRight, ix_, iy_);
    FillGroup(dc, getBaseColor(), kInnerLowerRight, ix_, iy_);
    // The dot lies over the interior, so it is filled after it. Any nonzero value draws it, the
    // unknown state included.
    if (check_ != 0) {
        FillGroup(dc, isEnabled() ? getTextColor() : getShadowColor(), kDot, ix_, iy_);
    }
    drawIndicatorCaption(dc, rectangle);
    drawFrame(dc, 0, 0, getWidth(), getHeight());
}
