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
    FXRadioButton(FXWindow* parent, const FXString& text, FXObject* target = nullptr,
                  uint32_t message = 0, uint32_t options = JUSTIFY_LEFT | ICON_BEFORE_TEXT,
                  int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                  int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);
    ~FXRadioButton() override = default;

    void setRadioColor(FXColor color) { setIndicatorColor(color); }
    FXColor getRadioColor() const { return indicatorColor_.color(); }
    void setRadioStyle(uint32_t style) { setToggleStyle(style); }
    uint32_t getRadioStyle() const { return getOptions() & RADIOBUTTON_MASK; }

    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    // The indicator's place in the label layout: the theme's box size, else 13.
    int32_t getIndicatorWidth() override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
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
    // The end of a press: a changed value is told to the parent, then to the target.
    void release();
    void hotRepaint();
    void hotRepaintIndicator();
    int32_t command(uint8_t value);
};
