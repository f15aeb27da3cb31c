// FXQGradientFrame: a packer whose background is a colour gradient, from its gradient colour at
// the left to its back colour at the right (the banner areas of pages and dialogs).
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/paint/fx_resource_ref.h"

// Frame option: the frame's children are drawn on its surface (window flag 0x2000000).
inline constexpr uint32_t GRADIENTFRAME_WINDOWLESS_CHILDREN = 0x100000;

// The gradient colour a frame starts with: red 120, green 120, blue 255.
inline constexpr FXColor kFXQGradientDefaultColor = 0xFFFF7878;

class FXQGradientFrame : public FXPacker {
    FXDECLARE(FXQGradientFrame)
public:
    FXQGradientFrame(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                     int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                     int32_t padtop = 0, int32_t padbottom = 0, int32_t hspacing = 0,
                     int32_t vspacing = 0);

    void setGradientColor(FXColor color);
    FXColor getGradientColor() const { return gradientColor_.color(); }

    void create() override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

protected:
    FXQGradientFrame() = default;

private:
    FXResourceRef gradientColor_{kFXQGradientDefaultColor};
};
