// FXToolbarTab: the small strip beside a tool bar that collapses (hides) and restores (shows) it.
// Its sibling is the next window, else the previous one. A click or Space toggles it and tells the
// target (SEL_COMMAND with the new collapsed value); commands 62 and 63 collapse and restore it;
// in the update pass it follows the sibling when something else shows or hides that.
//
// The skinned look stretches a frame of a built-in picture over the tab and repeats a dot along
// it. The plain look (TOOLBARTAB_VERTICAL, for a tab across a vertical tool bar, with its size
// turned round) fills the tab, sets a grip texture of points and draws an arrow at one end: at the
// far end with LAYOUT_BOTTOM (a tab along its height) or LAYOUT_RIGHT (across).
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"
#include "toolkit/window/fx_composite.h"

class FXImage;

inline constexpr uint32_t TOOLBARTAB_HORIZONTAL = 0;
inline constexpr uint32_t TOOLBARTAB_VERTICAL = 0x8000;

// Commands of the tab: collapse it, restore it.
inline constexpr uint32_t ID_COLLAPSE = 62;
inline constexpr uint32_t ID_UNCOLLAPSE = 63;

class FXToolbarTab : public FXFrame {
    FXDECLARE(FXToolbarTab)
public:
    FXToolbarTab(FXComposite* parent, FXObject* target = nullptr, uint32_t selector = 0,
                 uint32_t options = FRAME_RAISED, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                 int32_t h = 0);

    // Hides (collapsed) or shows the sibling; with notify the target hears of it.
    void setCollapsed(bool collapsed, bool notify = false);
    bool isCollapsed() const { return collapsed_; }
    void setTabStyle(uint32_t style);
    uint32_t getTabStyle() const { return getOptions() & TOOLBARTAB_VERTICAL; }
    void setActiveColor(FXColor color);
    FXColor getActiveColor() const { return activeColor_.color(); }
    bool isDown() const { return down_; }
    // The window the tab collapses: the next sibling, else the previous one.
    FXWindow* getSibling() const;

    bool canFocus() const override;
    void enable() override;
    void disable() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdCollapse(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdUncollapse(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCollapse(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUncollapse(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXToolbarTab();

private:
    // The tab lies along its height: the texture runs down and the arrow is at the top or bottom.
    bool alongHeight() const;
    void toggleAndNotify();
    // The pointer came in or went out: a pressed tab looks down only while the pointer is over
    // it; an enabled tab repaints.
    void followPointer(bool inside);
    // A press begins (down) or ends: the tab looks down or up, is held pressed or not, and
    // takes updates only while not held; it repaints.
    void press(bool down);
    // Makes the three pictures on the first paint.
    void makeImages();
    void drawArrow(FXDC* dc) const;
    void drawTexture(FXDC* dc) const;

    FXResourceRef activeColor_;
    bool collapsed_ = false;
    bool down_ = false;
    FXImage* expandedImage_ = nullptr;
    FXImage* collapsedImage_ = nullptr;
    FXImage* dotImage_ = nullptr;
};
