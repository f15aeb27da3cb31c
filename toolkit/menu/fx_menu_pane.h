// FXMenuPane: the popup a menu is, with a line frame, the back colour and an accelerator table of
// its own for the hot keys of its entries. Before it shows it runs the update pass over itself
// and every entry, so the entries' targets set their states before the first painting.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_popup.h"

class FXMenuPane : public FXPopup {
    FXDECLARE(FXMenuPane)
public:
    FXMenuPane();
    explicit FXMenuPane(FXWindow* owner, uint32_t options = 0);
    ~FXMenuPane() override;

    bool canFocus() const override;
    // Inside the pane, or inside what its active entry contains (an open cascade's pane).
    bool contains(int32_t parentX, int32_t parentY) const override;
    void popup(FXWindow* grabOwner, int32_t x, int32_t y, int32_t w = 0, int32_t h = 0) override;
};
