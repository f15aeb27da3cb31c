// FXPicker: a button for picking a point of the screen. The first click arms it; while armed,
// pointer motion reports the pointer's screen position to the target (changed) and the second
// click delivers it (command) and disarms the button. Its cursor is the application's cross.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_button.h"

// The stock cursor the picker shows.
inline constexpr uint32_t PICKER_CURSOR = 16;

class FXPicker : public FXButton {
    FXDECLARE(FXPicker)
public:
    FXPicker(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
             FXObject* target = nullptr, uint32_t message = 0, uint32_t options = 0, int32_t x = 0,
             int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
             int32_t padtop = 0, int32_t padbottom = 0);

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXPicker() = default;
};
