// FXVerticalFrame: the packer that stacks its shown children from the top down (children with
// the bottom hint from the bottom up) and shares the height left over among those that fill or
// are centred vertically, in proportion to their own heights.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

class FXVerticalFrame : public FXPacker {
    FXDECLARE(FXVerticalFrame)
public:
    // Built as a packer is, with its arguments.
    using FXPacker::FXPacker;
    FXVerticalFrame() = default;

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;

private:
    int32_t widest(bool forHeight, int32_t height);
    int32_t stacked(bool forWidth, int32_t width);
};
