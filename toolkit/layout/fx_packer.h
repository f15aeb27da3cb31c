// FXPacker: the general layout composite. It places its shown children one after another
// against the four sides of the space left, after their layout hints, fixed sizes, paddings and
// spacings, draws a frame in the frame styles, and moves the focus to the nearest child in a
// direction. FXHorizontalFrame lines its children up left to right and shares the spare width
// among those that fill or are centred.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_framed_window.h"
#include "toolkit/window/fx_pack_rules.h"
#include "toolkit/window/fx_padded_window.h"

class FXPacker : public FXFramedWindow<FXSpacedWindow<FXComposite>> {
    FXDECLARE(FXPacker)
public:
    // For loading and the class record: default colours, shown.
    FXPacker();
    FXPacker(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
             int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
             int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);

    void setFrameStyle(uint32_t style);

    void setBaseColor(const FXResourceRef& color);
    void setHiliteColor(const FXResourceRef& color);
    void setShadowColor(const FXResourceRef& color);
    void setBorderColor(const FXResourceRef& color);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;

    int32_t onFocusRight(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);

protected:
    // The width a child takes in the default sizes (no filling), by its default or
    // width-for-height query.
    int32_t childWidth(FXWindow* child, int32_t mw, bool forHeight, int32_t height);
    // The border and paddings as the packing rules take them.
    FXPackInsets insets() const;
    // The nearest child along x (horizontal) or y, forward or backward.
    int32_t focusToward(FXSelector selector, void* argument, bool horizontal, bool forward);
};

class FXHorizontalFrame : public FXPacker {
    FXDECLARE(FXHorizontalFrame)
public:
    // Built as a packer is, with its arguments.
    using FXPacker::FXPacker;
    FXHorizontalFrame() = default;

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;

private:
    int32_t sumWidth(bool forHeight, int32_t height);
    int32_t tallest(bool forWidth, int32_t width);
};
