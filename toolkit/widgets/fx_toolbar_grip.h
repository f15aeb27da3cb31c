// FXToolbarGrip: the one- or two-line bar by which a tool bar is dragged. A press takes the
// mouse; the first motion after it asks the target (the tool bar, message id 67) to begin a drag,
// further motion reports the drag and the release ends it. The bar lies across the tool bar's
// flow: wider than high in a vertical tool bar, higher than wide in a horizontal one. Under the
// pointer it shows a line in its active colour.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/window/fx_composite.h"

// Grip options.
inline constexpr uint32_t TOOLBARGRIP_SINGLE = 0;
inline constexpr uint32_t TOOLBARGRIP_DOUBLE = 0x8000;
// An inert grip: hilite and shadow exchanged, never enabled.
inline constexpr uint32_t TOOLBARGRIP_SEPARATOR = 0x10000;

class FXToolbarGrip : public FXWindow {
    FXDECLARE(FXToolbarGrip)
public:
    FXToolbarGrip(FXComposite* parent, FXObject* target = nullptr, uint32_t selector = 0,
                  uint32_t options = TOOLBARGRIP_SINGLE, int32_t x = 0, int32_t y = 0,
                  int32_t w = 0, int32_t h = 0);

    void setDoubleBar(bool doubleBar);
    bool isDoubleBar() const { return (getOptions() & TOOLBARGRIP_DOUBLE) != 0; }
    void setActiveColor(FXColor color);
    void setHiliteColor(FXColor color);
    void setShadowColor(FXColor color);
    FXColor getActiveColor() const { return activeColor_.color(); }
    FXColor getHiliteColor() const { return hiliteColor_.color(); }
    FXColor getShadowColor() const { return shadowColor_.color(); }
    bool isHot() const { return (flags() & kFlagHot) != 0; }
    bool isDragging() const { return (flags() & kFlagDragging) != 0; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);

    // Window flags of the grip: under the pointer, pressed and waiting to move, dragging.
    static constexpr uint32_t kFlagHot = 0x1000;
    static constexpr uint32_t kFlagTryDrag = 0x20000;
    static constexpr uint32_t kFlagDragging = 0x40000;

protected:
    FXToolbarGrip();

private:
    void change(FXResourceRef& holder, FXColor color);
    // The pointer came in or went out: an enabled grip that is not being dragged lights up
    // while the pointer is over it.
    void followPointer(bool inside);

    FXResourceRef activeColor_;
    FXResourceRef hiliteColor_;
    FXResourceRef shadowColor_;
};
