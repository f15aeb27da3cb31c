// FXMDIClient: the window that holds MDI children, each at its own position; a maximized child
// fills it.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_composite.h"

class FXMDIClient : public FXComposite {
    FXDECLARE(FXMDIClient)
public:
    FXMDIClient(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                int32_t w = 0, int32_t h = 0);
    void layout() override;

protected:
    FXMDIClient() = default;
};
