/*
 * Takes a check box through one press and paints its plain look. press() keeps the current value
 * in oldcheck_ and shows the toggled one at once; finish() ends the press and sends the target a
 * command only if check_ then differs from oldcheck_. Mouse, key and hot key releases all lead to
 * finish(), with FLAG_PRESSED marking that a press is open. drawDefault() paints from check_, so
 * the new value is visible before the target hears of it.
 */
#include "toolkit/layout/fx_check_button.h"

#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/paint/fx_dc.h"

namespace {

// The check button's own entries; the rest are the toggle label's.
constexpr FXMapEntry FXCheckButtonOwnMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXCheckButton::onLeftBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXCheckButton::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXCheckButton::onKeyRelease),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXCheckButton::onHotKeyRelease),
};
constexpr auto FXCheckButtonMap = fxtogglelabelmap(FXCheckButtonOwnMap);

constexpr uint32_t kNoPressState = KEY_CONTROL_MASK | KEY_ALT_MASK;

// Both key handlers use this one test, and neither remembers which of the two codes began the
// press.
bool CheckKey(uint32_t code) {
    return code == 0x20 || code == 0x7F80;
}

}  // namespace

FXIMPLEMENT(FXCheckButton, FXLabel, FXCheckButtonMap.data(),
            static_cast<uint32_t>(FXCheckButtonMap.size()))

void FXCheckButton::press() {
    // Must come before setCheck(): pressedCheck() works from oldcheck_, not check_. Off (0) gives
    // 1, while maybe (2) gives 0.
    oldcheck_ = check_;
    setCheck(pressedCheck());
    setFlags(FLAG_PRESSED);
    // finish() sets FLAG_UPDATE again, so a press that ended without it would leave the flag off.
    clearFlags(FLAG_UPDATE);
    repaintIndicator();
}

void FXCheckButton::pointerCrossed(bool pressing) {
    if (pressing) {
        repaintIndicator();
    }
}

void FXCheckButton::finish() {
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    repaintIndicator();
    // The value travels in the pointer itself: checked arrives as 1 and unchecked as a null
    // pointer, so a handler must read it as a number and not dereference it. The flags are already
    // back to normal when the target is called.
    if (check_ != oldcheck_ && getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector() & 0xFFFF),
                            reinterpret_cast<void*>(static_cast<uintptr_t>(check_)));
    }
}

int32_t FXCheckButton::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    return fxbuttonrelease(this, argument, [this] { finish(); });
}

int32_t FXCheckButton::onKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return fxkey(this, SEL_KEY_PRESS, argument, (event->state & kNoPressState) != 0,
                 CheckKey(event->code), [this] {
                     // A second key press before the release must not reach press(). From off, the
                     // first leaves oldcheck_ 0 and check_ 1; another would make them 1 and 0, and
                     // finish() would report a change to unchecked.
                     if ((flags() & FLAG_PRESSED) == 0) {
                         press();
                     }
                 });
}

int32_t FXCheckButton::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return fxkey(this, SEL_KEY_RELEASE, argument, (event->state & kNoPressState) != 0,
                 CheckKey(event->code), [this] {
                     // Without an open press oldcheck_ is left from an earlier one, and comparing
                     // with it could send a command for a change no key made.
                     if ((flags() & FLAG_PRESSED) != 0) {
                         finish();
                     }
                 });
}

int32_t FXCheckButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    if (isEnabled() && (flags() & FLAG_PRESSED) != 0) {
        finish();
    }
    return 1;
}

void FXCheckButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    const int32_t x = ix_;
    const int32_t y = iy_;
    const auto fill = [&](FXColor colour, std::initializer_list<FXRectangle> parts) {
        dc->setForeground(colour);
        for (const FXRectangle& r : parts) {
            dc->fillRectangle(r.x, r.y, r.w, r.h);
        }
    };
    // The casts are needed because braces refuse to narrow int32_t to the 16-bit fields.
    const auto r = [](int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
        return FXRectangle{static_cast<int16_t>(rx), static_cast<int16_t>(ry),
                           static_cast<int16_t>(rw), static_cast<int16_t>(rh)};
    };
    // The box is two nested bevels, 13 pixels across. The shadow lines stop at offset 11, which
    // leaves the top right and bottom left corner pixels to the highlight at offset 12. The inner
    // pair does the same at offsets 1 to 11, and the 9 x 9 field fills offsets 2 to 10.
    fill(getShadowColor(), {r(x, y, 12, 1), r(x, y, 1, 12)});
    fill(getBorderColor(), {r(x + 1, y + 1, 10, 1), r(x + 1, y + 1, 1, 10)});
    fill(getHiliteColor(), {r(x, y + 12, 13, 1), r(x + 12, y, 1, 13)});
    fill(getBaseColor(), {r(x + 1, y + 11, 11, 1), r(x + 11, y + 1, 1, 11)});
    fill(isEnabled() && check_ != CHECK_MAYBE ? getBoxColor() : getBaseColor(),
         {r(x + 2, y + 2, 9, 9)});
    if (check_ != CHECK_OFF) {
        dc->setForeground(isEnabled() && check_ == CHECK_ON ? getTextColor() : getShadowColor());
        // A tick of two strokes, down from (3, 5) to (5, 7) and up to (9, 3), repeated one and two
        // pixels lower to make it three pixels thick. Its points lie within offsets 3 to 9, clear
        // of the bevels.
        const FXSegment mark[6] = {
            {static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 5), static_cast<int16_t>(x + 5),
             static_cast<int16_t>(y + 7)},
            {static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 6), static_cast<int16_t>(x + 5),
             static_cast<int16_t>(y + 8)},
            {static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 7), static_cast<int16_t>(x + 5),
             static_cast<int16_t>(y + 9)},
            {static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 7), static_cast<int16_t>(x + 9),
             static_cast<int16_t>(y + 3)},
            {static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 8), static_cast<int16_t>(x + 9),
             static_cast<int16_t>(y + 4)},
            {static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 9), static_cast<int16_t>(x + 9),
             static_cast<int16_t>(y + 5)},
        };
        dc->drawLineSegments(mark, 6);
    }
    if (!label_.empty()) {
        drawIndicatorCaption(dc, rectangle);
    } else if (isEnabled() && hasFocus()) {
        // With no caption the focus goes round the box: for ih_ = 13 a 17-pixel square that leaves
        // a gap of one pixel on each side.
        dc->drawFocusRectangle(ix_ - 2, iy_ - 2, ih_ + 4, ih_ + 4);
    }
    // Drawn last, since the background fill above may cover the frame's edge.
    drawFrame(dc, 0, 0, getWidth(), getHeight());
}
