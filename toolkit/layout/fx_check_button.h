// FXCheckButton: a label with a 13-pixel box in front that toggles between unchecked, checked
// and maybe. Like the push button it offers the raw mouse and key messages to its target first;
// a change of the check is told to the target as a command carrying the new value.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_toggle_label.h"

inline constexpr uint32_t CHECKBUTTON_AUTOGRAY = TOGGLELABEL_AUTOGRAY;
inline constexpr uint32_t CHECKBUTTON_AUTOHIDE = TOGGLELABEL_AUTOHIDE;
inline constexpr uint32_t CHECKBUTTON_MASK = TOGGLELABEL_MASK;

inline constexpr uint8_t CHECK_OFF = 0;
inline constexpr uint8_t CHECK_ON = 1;
inline constexpr uint8_t CHECK_MAYBE = 2;

class FXCheckButton : public FXToggleLabel {
    FXDECLARE(FXCheckButton)
public:
    using FXToggleLabel::FXToggleLabel;

    void setBoxColor(FXColor color) { setIndicatorColor(color); }
    FXColor getBoxColor() const { return indicatorColor_.color(); }
    void setCheckButtonStyle(uint32_t style) { setToggleStyle(style); }
    uint32_t getCheckButtonStyle() const { return getOptions() & CHECKBUTTON_MASK; }

    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXCheckButton() = default;

private:
    // A press: the old value kept, the check toggled (maybe becomes unchecked).
    void press() override;
    int32_t indicatorKind() const override { return 1; }
    // The other value than the one the press began with (maybe counts as checked).
    uint8_t pressedCheck() const override { return oldcheck_ == CHECK_OFF ? CHECK_ON : CHECK_OFF; }
    // Only a change of the value repaints the box.
    void pointerCrossed(bool pressing) override;
    // The end of a press: the target hears of a changed value.
    void finish();
};
