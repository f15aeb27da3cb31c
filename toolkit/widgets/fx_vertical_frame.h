// FXVerticalFrame: the packer that stacks its shown children from the top down (children with
// the bottom hint from the bottom up) and shares the height left over among those that fill or
// are centred vertically, in proportion to their own heights.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

class FXVerticalFrame : public FXPacker {
    FXDECLARE(FXVerticalFrame)
public:
    FXVerticalFrame() = default;
    FXVerticalFrame(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                    int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0)
        : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
                   vspacing) {}

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;

private:
    int32_t widest(bool forHeight, int32_t height);
    int32_t stacked(bool forWidth, int32_t width);
};
