#include "toolkit/widgets/fx_toolbar.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_label.h"

namespace {

const FXMapEntry FXToolbarMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_UNDOCK, FXToolbar::onCmdUndock),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_TOP, FXToolbar::onCmdDockTop),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_BOTTOM, FXToolbar::onCmdDockBottom),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_LEFT, FXToolbar::onCmdDockLeft),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_RIGHT, FXToolbar::onCmdDockRight),
    FXMAPFUNC(SEL_UPDATE, ID_UNDOCK, FXToolbar::onUpdUndock),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_TOP, FXToolbar::onUpdDockTop),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_BOTTOM, FXToolbar::onUpdDockBottom),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_LEFT, FXToolbar::onUpdDockLeft),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_RIGHT, FXToolbar::onUpdDockRight),
};

// The alignment and fill hints of each orientation, pair by pair: right and bottom, centred
// across, filling. Fixed x and y are right plus centred, so they exchange too.
constexpr uint32_t kHorizontalHints = LAYOUT_RIGHT | LAYOUT_CENTER_X | LAYOUT_FILL_X;
constexpr uint32_t kVerticalHints = LAYOUT_BOTTOM | LAYOUT_CENTER_Y | LAYOUT_FILL_Y;
constexpr uint32_t kFixedSizes = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

bool VerticalSide(uint32_t side) {
    return (side & 0x2) != 0;
}

uint32_t HorizontalToVertical(uint32_t hints) {
    return ((hints & LAYOUT_RIGHT) != 0 ? LAYOUT_BOTTOM : 0) |
           ((hints & LAYOUT_CENTER_X) != 0 ? LAYOUT_CENTER_Y : 0) |
           ((hints & LAYOUT_FILL_X) != 0 ? LAYOUT_FILL_Y : 0);
}

uint32_t VerticalToHorizontal(uint32_t hints) {
    return ((hints & LAYOUT_BOTTOM) != 0 ? LAYOUT_RIGHT : 0) |
           ((hints & LAYOUT_CENTER_Y) != 0 ? LAYOUT_CENTER_X : 0) |
           ((hints & LAYOUT_FILL_Y) != 0 ? LAYOUT_FILL_X : 0);
}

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

// Moving the tool bar into its dock site comes with the dock site itself; until then it takes
// the side where it is.
void FXToolbar::dock(uint32_t side, FXWindow* /*sibling*/) {
    setDockingSide(side);
}

void FXToolbar::undock() {}

void FXToolbar::setDockingSide(uint32_t side) {
    side &= kSideMask;
    const uint32_t old = getOptions();
    if ((old & kSideMask) == side) {
        return;
    }
    uint32_t hints = 0;
    if (VerticalSide(side)) {
        hints = VerticalSide(old) ? old & kVerticalHints : HorizontalToVertical(old);
    } else {
        hints = VerticalSide(old) ? VerticalToHorizontal(old) : old & kHorizontalHints;
    }
    setLayoutHints(hints | (old & kFixedSizes) | side);
}

// Each command goes through the virtual table, so that a derived tool bar may move itself its own
// way, and is answered also when nothing changed.
int32_t FXToolbar::onCmdUndock(FXObject*, FXSelector, void*) {
    undock();
    return 1;
}

int32_t FXToolbar::onCmdDockTop(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_TOP, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onCmdDockBottom(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_BOTTOM, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onCmdDockLeft(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_LEFT, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onCmdDockRight(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_RIGHT, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onUpdDockSide(FXObject* sender, uint32_t side) {
    const bool on = isDocked() && getDockingSide() == side;
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

int32_t FXToolbar::onUpdUndock(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, isDocked() ? ID_UNCHECK : ID_CHECK), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, wetDock_ != nullptr ? ID_ENABLE : ID_DISABLE), nullptr);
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
