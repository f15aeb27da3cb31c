// FXMDIMenu: the standard window menu of MDI children, with the entries Next, Previous, Restore,
// Minimize, Maximize, a separator and Close, whose commands go to one target: an MDI client
// (which passes the child commands on to its active child) or an MDI child.
#pragma once

#include "toolkit/menu/fx_menu_pane.h"

class FXIcon;

class FXMDIMenu : public FXMenuPane {
    FXDECLARE(FXMDIMenu)
public:
    FXMDIMenu(FXWindow* owner, FXObject* target = nullptr);
    ~FXMDIMenu() override;

    FXIcon* closeIcon() const { return closeIcon_; }
    FXIcon* maximizeIcon() const { return maximizeIcon_; }
    FXIcon* minimizeIcon() const { return minimizeIcon_; }
    FXIcon* restoreIcon() const { return restoreIcon_; }

protected:
    FXMDIMenu() = default;

private:
    FXIcon* closeIcon_ = nullptr;
    FXIcon* maximizeIcon_ = nullptr;
    FXIcon* minimizeIcon_ = nullptr;
    FXIcon* restoreIcon_ = nullptr;
};
