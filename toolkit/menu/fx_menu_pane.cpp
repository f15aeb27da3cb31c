#include "toolkit/menu/fx_menu_pane.h"

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"

FXIMPLEMENT(FXMenuPane, FXPopup, nullptr, 0)

namespace {

// The update message to the window, then depth first to its descendants.
void UpdateTree(FXWindow* window) {
    window->handle(window, FXSEL(SEL_UPDATE, 0), nullptr);
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        UpdateTree(child);
    }
}

}  // namespace

FXMenuPane::FXMenuPane() = default;

FXMenuPane::FXMenuPane(FXWindow* owner, uint32_t options) : FXPopup(owner, options | FRAME_LINE) {
    setBackColor(getApp()->getBackColor());
    setAccelTable(new FXAccelTable);
}

FXMenuPane::~FXMenuPane() {
    // A pane made for loading and never loaded holds the invalid marker instead of a table.
    if (getAccelTable() != reinterpret_cast<FXAccelTable*>(~uintptr_t{0})) {
        delete getAccelTable();
    }
    setAccelTable(nullptr);
}

bool FXMenuPane::canFocus() const {
    return false;
}

bool FXMenuPane::contains(int32_t parentX, int32_t parentY) const {
    if (FXPopup::contains(parentX, parentY)) {
        return true;
    }
    const FXWindow* active = findActiveChild();
    return active != nullptr && active->contains(parentX - getX(), parentY - getY());
}

void FXMenuPane::popup(FXWindow* grabOwner, int32_t x, int32_t y, int32_t w, int32_t h) {
    UpdateTree(this);
    FXPopup::popup(grabOwner, x, y, w, h);
}
