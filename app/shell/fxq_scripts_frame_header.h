// FXQScriptsFrameHeader: a horizontal frame that the class registry can make by name. A right
// button pressed on it opens the pop-up menu of the explorer tool-bar panel attached to it.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

class FXQExplorerToolbarPanel;

class FXQScriptsFrameHeader : public FXHorizontalFrame {
    FXDECLARE(FXQScriptsFrameHeader)
public:
    FXQScriptsFrameHeader() = default;

    void attachPanel(FXQExplorerToolbarPanel* attached) { panel = attached; }
    FXQExplorerToolbarPanel* getPanel() const { return panel; }

    // The panel's own answer to the press; 0 without a panel.
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);

private:
    FXQExplorerToolbarPanel* panel = nullptr;
};
