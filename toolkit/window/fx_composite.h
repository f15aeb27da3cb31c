// FXComposite: the window that has children. It creates, detaches and destroys them with itself,
// passes its shown state down, answers default sizes from its children, finds the child under a
// point, routes key presses (focused child, default window, target, accelerators, then focus
// moves) and walks the focus forward and backward among its children.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_window.h"

// Layout hints: the bits of a child's options that its parent's layout reads.
inline constexpr uint32_t LAYOUT_SIDE_TOP = 0x0;
inline constexpr uint32_t LAYOUT_SIDE_BOTTOM = 0x1;
inline constexpr uint32_t LAYOUT_SIDE_LEFT = 0x2;
inline constexpr uint32_t LAYOUT_SIDE_RIGHT = 0x3;
inline constexpr uint32_t LAYOUT_RIGHT = 0x4;
inline constexpr uint32_t LAYOUT_CENTER_X = 0x8;
inline constexpr uint32_t LAYOUT_FIX_X = 0xC;
inline constexpr uint32_t LAYOUT_BOTTOM = 0x10;
inline constexpr uint32_t LAYOUT_CENTER_Y = 0x20;
inline constexpr uint32_t LAYOUT_FIX_Y = 0x30;
inline constexpr uint32_t LAYOUT_IGNORE_WIDTH = 0x80;
inline constexpr uint32_t LAYOUT_FIX_WIDTH = 0x100;
inline constexpr uint32_t LAYOUT_FIX_HEIGHT = 0x200;
inline constexpr uint32_t LAYOUT_FILL_X = 0x400;
inline constexpr uint32_t LAYOUT_FILL_Y = 0x800;

// Packing hints of a container's own options.
inline constexpr uint32_t PACK_UNIFORM_HEIGHT = 0x8000;
inline constexpr uint32_t PACK_UNIFORM_WIDTH = 0x10000;

// Ids of the composite's commands.
inline constexpr uint32_t ID_REPAINT = 14;
inline constexpr uint32_t ID_CONTEXT_MENU = 35;
inline constexpr uint32_t ID_PARENT_SHOWN = 61;

class FXComposite : public FXWindow {
    FXDECLARE(FXComposite)
public:
    FXComposite() = default;
    FXComposite(FXApp* app, FXVisual* visual) : FXWindow(app, visual) {}
    FXComposite(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t w,
                int32_t h)
        : FXWindow(app, owner, options, x, y, w, h) {}
    FXComposite(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                int32_t h = 0)
        : FXWindow(parent, options, x, y, w, h) {}

    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;
    void sendUpdate(uint32_t mask) override;
    void show() override;
    void hide() override;
    bool isComposite() const override;
    FXWindow* findWindowAt(int32_t x, int32_t y) override;
    // With windowless children: the composite's own drawing, then each windowless child on the
    // same device in its own place, an earlier child covering a later one.
    void paintRegion(const FXRectangle& rectangle, FXDC* device = nullptr) override;

    // The widest child, shown or not (a fixed width counts as it is).
    int32_t maxChildWidth();
    // The tallest shown child for the given width.
    int32_t maxChildHeight(int32_t width);
    // Shares the width between the children left to right, into their layout x and width: fixed
    // and default widths first, the rest to the filling and centred children in proportion.
    void distributeWidths(int32_t width, int32_t leftInset, int32_t rightInset, int32_t spacing);

    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusPrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRepaint(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdParentShown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdContextMenu(FXObject* sender, FXSelector selector, void* argument);

protected:
    // Paints the shown windowless children over the rectangle on the device, each clipped to
    // what the earlier ones left.
    void paintWindowlessChildren(FXDC* dc, const FXRectangle& rectangle);
    // For the containers that pack their children: changed uniform-size packing hints lay the
    // children out again and repaint.
    void changePackingHints(uint32_t hints);

private:
    // Whether neither this composite nor the innermost focused window keeps Return to itself.
    bool returnGoesToDefault();
};

// One child on a focus walk of `container`: a shown, enabled child that can take the focus is
// given it; a shown composite is handed the walk's message to pass on inside. True when the
// child took the focus or a window inside it did.
bool fxtakesfocus(FXComposite* container, FXWindow* child, FXSelector selector, void* argument);
