// FXDragCorner: the small grooved square at the bottom right of a status bar. Dragging it with
// the left button resizes the top window it lives in: while the button is held an outline of
// the new size is drawn over the screen (on the root window, in XOR, so drawing it twice takes
// it away), and at the release the window takes that size, never below its minimum. A corner
// whose shell is no top window, or whose top window is maximized, does nothing.
//
// The skinned theme draws its own glyph; the plain look is three grooves of two diagonals.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_resource_ref.h"

class FXPaintDevice;

class FXDragCorner : public FXWindow {
    FXDECLARE(FXDragCorner)
public:
    explicit FXDragCorner(FXWindow* parent);

    void setHiliteColor(FXColor color);
    FXColor getHiliteColor() const { return hiliteColor_.color(); }
    void setShadowColor(FXColor color);
    FXColor getShadowColor() const { return shadowColor_.color(); }
    // The size of the outline now shown, and whether a drag is under way.
    int32_t outlineWidth() const { return oldw_; }
    int32_t outlineHeight() const { return oldh_; }
    bool dragging() const;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXDragCorner();

private:
    // The shell's screen origin (x, y) and the pointer in the shell's coordinates (px, py).
    struct ShellPoint {
        int32_t x;
        int32_t y;
        int32_t px;
        int32_t py;
    };
    ShellPoint shellPoint(const void* argument) const;
    // During a drag: erases the outline and gives the shell's screen origin with the size that
    // puts its corner at the pointer, no less than the shell's minimum.
    struct Outline {
        int32_t x;
        int32_t y;
        int32_t w;
        int32_t h;
    };
    Outline eraseOutline(const void* argument);
    // XORs the outline (x, y, oldw, oldh) onto the screen.
    void drawOutline(int32_t x, int32_t y);

    FXResourceRef hiliteColor_;
    FXResourceRef shadowColor_;
    int32_t oldw_ = 0;
    int32_t oldh_ = 0;
    int32_t xoff_ = 0;
    int32_t yoff_ = 0;
    int32_t minw_ = 0;
    int32_t minh_ = 0;
};
