// FXQContainerWindow: the scroll area that owns the root container of a tree of terminals. It
// maps between the scrolled content and the window (a content point (cx, cy) shows at the
// window point (cx + pos_x, cy + pos_y)), lays the root over the whole window, paints the tree
// region by region and answers hit tests. The views derived from it lay out their own groups
// and items.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_scroll_area.h"
#include "widgetlib/views/fxq_container.h"

class FXQContainerWindow : public FXScrollArea {
    FXDECLARE(FXQContainerWindow)
public:
    // The scroll area at (0, 0), size 0 x 0; the window starts shown.
    FXQContainerWindow(FXComposite* parent, uint32_t options);
    // Deletes the root's tree before the scroll area goes.
    ~FXQContainerWindow() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // Paints the rectangle (window coordinates) through the root container.
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    // The item under the window point; null where none lies (never the root).
    virtual FXQTerminal* findItemAt(int32_t x, int32_t y);
    virtual void contentToView(FXQPoint& point) const;
    virtual void viewToContent(FXQPoint& point) const;
    virtual bool hasBackgroundImage();
    // Fills r (window coordinates) with the window's background colour.
    virtual void drawBackground(FXDC* dc, const FXQRect& r);

    void addChild(FXQTerminal* child) { root.addChild(child); }
    void removeChild(FXQTerminal* child) { root.removeChild(child); }
    FXQContainer& getRoot() { return root; }
    const FXQContainer& getRoot() const { return root; }

    // Message type 82: every direct child of the root lays out again, then the toolkit's
    // handler passes the message to the child windows.
    int32_t onResourcesChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQContainerWindow();

    FXQContainer root;
};
