// FXRadioButton: a label with a round 12-pixel indicator in front of its caption. A press always
// checks it, never unchecks it. It does not keep its group exclusive itself: every change made
// by the user is told to the parent window first (a group box answers by unchecking the other
// children), then to the target as a command carrying the new value.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_toggle_label.h"

inline constexpr uint32_t RADIOBUTTON_AUTOGRAY = TOGGLELABEL_AUTOGRAY;
inline constexpr uint32_t RADIOBUTTON_AUTOHIDE = TOGGLELABEL_AUTOHIDE;
inline constexpr uint32_t RADIOBUTTON_MASK = TOGGLELABEL_MASK;

class FXRadioButton : public FXToggleLabel {
    FXDECLARE(FXRadioButton)
public:
    using FXToggleLabel::FXToggleLabel;
    ~FXRadioButton() override = default;

    void setRadioColor(FXColor color) { setIndicatorColor(color); }
    FXColor getRadioColor() const { return indicatorColor_.color(); }
    void setRadioStyle(uint32_t style) { setToggleStyle(style); }
    uint32_t getRadioStyle() const { return getOptions() & RADIOBUTTON_MASK; }

    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUncheckRadio(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXRadioButton() = default;

private:
    // A press: the old value kept, the button shown checked, updates held off.
    void press() override;
    // Repaints a hot-tracked button.
    void pointerPressed() override;
    int32_t indicatorKind() const override { return 0; }
    // A press always shows the button checked.
    uint8_t pressedCheck() const override { return 1; }
    // Every crossing repaints the indicator.
    void pointerCrossed(bool) override { repaintIndicator(); }
    // The end of a press: a changed value is told to the parent, then to the target.
    void release();
    void hotRepaint();
    int32_t command(uint8_t value);
};
