#include "toolkit/widgets/fx_toolbar.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_label.h"

namespace {

const FXMapEntry FXToolbarMap[] = {
    FXMAPFUNC(SEL_UPDATE, ID_UNDOCK, FXToolbar::onUpdUndock),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_TOP, FXToolbar::onUpdDockTop),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_BOTTOM, FXToolbar::onUpdDockBottom),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_LEFT, FXToolbar::onUpdDockLeft),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_RIGHT, FXToolbar::onUpdDockRight),
};

}  // namespace

FXIMPLEMENT(FXToolbar, FXPacker, FXToolbarMap, ARRAYNUMBER(FXToolbarMap))

FXToolbar::FXToolbar(FXComposite* dockSite, FXComposite* wetDock, uint32_t options, int32_t x,
                     int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                     int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(dockSite, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing),
      dockSite_(dockSite),
      wetDock_(wetDock) {}

FXToolbar::FXToolbar(FXComposite* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                     int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing) {}

FXToolbar::~FXToolbar() = default;

bool FXToolbar::isDocked() const {
    return wetDock_ == nullptr || getParent() != wetDock_;
}

// The docking commands that move the tool bar come later; until then it stays where it is.
void FXToolbar::dock(uint32_t side, FXWindow* /*sibling*/) {
    setDockingSide(side);
}

void FXToolbar::undock() {}

int32_t FXToolbar::onUpdDockSide(FXObject* sender, uint32_t side) {
    const bool on = isDocked() && side_ == side;
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

int32_t FXToolbar::onUpdUndock(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, isDocked() ? ID_UNCHECK : ID_CHECK), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, wetDock_ != nullptr ? ID_ENABLE : ID_DISABLE),
                   nullptr);
    return 1;
}

int32_t FXToolbar::onUpdDockTop(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 0);
}

int32_t FXToolbar::onUpdDockBottom(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 1);
}

int32_t FXToolbar::onUpdDockLeft(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 2);
}

int32_t FXToolbar::onUpdDockRight(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 3);
}
