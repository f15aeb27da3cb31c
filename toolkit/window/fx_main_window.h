// FXMainWindow: the application's main top window. It becomes the application's active window
// when made, and closing it ends the application unless its target objects.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_top_window.h"

class FXMainWindow : public FXTopWindow {
    FXDECLARE(FXMainWindow)
public:
    FXMainWindow(FXApp* app, const FXString& title, FXIcon* icon = nullptr,
                 FXIcon* miniIcon = nullptr, uint32_t options = DECOR_MASK, int32_t x = 0,
                 int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                 int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
                 int32_t hspacing = 0, int32_t vspacing = 0);
    // The application is left without an active window, whichever one that was.
    ~FXMainWindow() override;

    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXMainWindow() = default;
};
