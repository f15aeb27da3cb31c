// FXToolbar: a packer that can sit in a dock site or float in its own wet dock window. The menu
// bar is built on it. Commands 62 to 66 undock it or dock it on a side; docking on a side of the
// other orientation exchanges its horizontal layout hints for the vertical ones or back.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

// Ids of the docking commands: 63 + side docks on that side.
inline constexpr uint32_t ID_UNDOCK = 62;
inline constexpr uint32_t ID_DOCK_TOP = 63;
inline constexpr uint32_t ID_DOCK_BOTTOM = 64;
inline constexpr uint32_t ID_DOCK_LEFT = 65;
inline constexpr uint32_t ID_DOCK_RIGHT = 66;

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
    FXComposite* getWetDock() const { return wetDock_; }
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

    FXComposite* dockSite_ = nullptr;
    FXComposite* wetDock_ = nullptr;
};
