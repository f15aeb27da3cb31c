// FXQKeyboardIndicator: the label in the bottom-right corner of the screen that names the active
// keyboard layout, white on blue. The application makes it when the console keyboard has two
// layouts or more; it follows every switch (Ctrl+Shift), which the toolkit announces to the
// windows as a key-map message with the new layout's name.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_label.h"

class FXApp;

// The tip of the indicator: "To change the keyboard layout, press Ctrl+Shift".
inline constexpr uint32_t kFXQKeyboardTipMessage = 1230;

class FXQKeyboardIndicator : public FXLabel {
    FXDECLARE(FXQKeyboardIndicator)
public:
    FXQKeyboardIndicator(FXWindow* parent, uint32_t options);

    int32_t onLayoutChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQKeyboardIndicator() = default;
};

// Installs the indicator as the application's keyboard-indicator maker.
void FXQInstallKeyboardIndicator();
