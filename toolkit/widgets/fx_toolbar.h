// FXToolbar: a packer that lays its children out in wrapping rows (docked on the top or bottom)
// or columns (left or right), and can sit in a dock site (its dry dock) or float in its own wet
// dock window. The menu bar is built on it. Commands 62 to 66 undock it or dock it on a side;
// docking on a side of the other orientation exchanges its horizontal layout hints for the
// vertical ones or back. A grip child (FXToolbarGrip, message id 67) drags it: while it is dragged
// an outline shows on the screen where it would go, snapping to the free edges of the dock site.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/layout/fx_packer.h"

// Ids of the docking commands: 63 + side docks on that side.
inline constexpr uint32_t ID_UNDOCK = 62;
inline constexpr uint32_t ID_DOCK_TOP = 63;
inline constexpr uint32_t ID_DOCK_BOTTOM = 64;
inline constexpr uint32_t ID_DOCK_LEFT = 65;
inline constexpr uint32_t ID_DOCK_RIGHT = 66;
// The id under which the tool bar takes its grip's drag messages.
inline constexpr uint32_t ID_TOOLBARGRIP = 67;

class FXToolbar : public FXPacker {
    FXDECLARE(FXToolbar)
public:
    FXToolbar() = default;
    FXToolbar(FXComposite* dockSite, FXComposite* wetDock, uint32_t options, int32_t x = 0,
              int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
              int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0, int32_t hspacing = 0,
              int32_t vspacing = 0);
    FXToolbar(FXComposite* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
              int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
              int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXToolbar() override;

    FXComposite* getDockSite() const { return dockSite_; }
    FXComposite* getDryDock() const { return dockSite_; }
    FXComposite* getWetDock() const { return wetDock_; }
    // A new dock site: a created one takes the tool bar over when it sits in the old one (before
    // the first child that fills both ways).
    void setDryDock(FXComposite* dock);
    // A new wet dock window: a created one takes the tool bar over when it floats in the old one.
    void setWetDock(FXComposite* dock);
    // Docked while the parent is not the wet dock window (always without one).
    bool isDocked() const;
    // The side the tool bar docks on, 0 top to 3 right: the side field of its layout hints.
    uint32_t getDockingSide() const { return getLayoutHints() & kSideMask; }
    // Not on the top side (bottom, left or right), docked or not.
    bool isSideNotTop() const { return getDockingSide() != LAYOUT_SIDE_TOP; }
    // Gives the tool bar a new side: the alignment and fill hints follow the orientation of the
    // side, the fixed sizes stay, the other hints are cleared.
    void setDockingSide(uint32_t side);

    // Moves the tool bar into its dock site on the side, after the sibling (the marker -1: after
    // the last child before the first that fills both ways).
    virtual void dock(uint32_t side, FXWindow* sibling);
    // Moves the tool bar into its wet dock window, shown where the tool bar was.
    virtual void undock();

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;

    // The outline of the drag under way, in screen coordinates, and where it would dock.
    int32_t outlineX() const { return outX_; }
    int32_t outlineY() const { return outY_; }
    int32_t outlineWidth() const { return outW_; }
    int32_t outlineHeight() const { return outH_; }
    bool wouldDock() const { return docking_; }
    uint32_t wouldDockSide() const { return dockSide_; }
    FXWindow* wouldDockAfter() const { return dockAfter_; }
    bool dragOutlineShown() const { return outlineShown_; }

    int32_t onBeginDragGrip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEndDragGrip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDraggedGrip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbedGrip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUndock(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDockTop(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDockBottom(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDockLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDockRight(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdUndock(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDockTop(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDockBottom(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDockLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDockRight(FXObject* sender, FXSelector selector, void* argument);

    static constexpr uint32_t kSideMask = 0x3;

private:
    int32_t onUpdDockSide(FXObject* sender, uint32_t side);
    // A shown child and its size in the rows or columns.
    struct Sized {
        FXWindow* child;
        int32_t w;
        int32_t h;
    };
    // The shown children in order with their sizes: a grip's default size, fixed sizes, the
    // uniform options (the largest default width and height), else the default sizes.
    std::vector<Sized> shownSizes();
    // XORs the outline's three-pixel band onto the screen.
    void drawOutline() const;
    // Where a drag would put the tool bar with its top left corner at (x, y) on the screen.
    void findDockPosition(int32_t x, int32_t y);
    // The outline's size on a side: the hints of that side, then the sizes they give.
    void outlineSizeFor(uint32_t side, int32_t freeX, int32_t freeY, int32_t freeW, int32_t freeH,
                        int32_t& ox, int32_t& oy, int32_t& ow, int32_t& oh);
    // Takes the outline off the screen, if it is there.
    void eraseOutline();

    FXComposite* dockSite_ = nullptr;
    FXComposite* wetDock_ = nullptr;
    // The drag state: the outline on the screen, the sibling and side it would dock after and on.
    int16_t outX_ = 0;
    int16_t outY_ = 0;
    int16_t outW_ = 0;
    int16_t outH_ = 0;
    FXWindow* dockAfter_ = nullptr;
    uint32_t dockSide_ = 0;
    bool docking_ = false;
    bool outlineShown_ = false;
    // Where the drag began: the tool bar's side, previous sibling and whether it was docked.
    uint32_t startSide_ = 0;
    FXWindow* startAfter_ = nullptr;
    bool startDocked_ = true;
};
