/*
 * Draws a tool bar's grip as one or two raised lines and turns mouse messages into drag messages.
 * The grip's window flags hold the whole state: a press sets kFlagTryDrag, a motion that counts as
 * moved trades it for kFlagDragging if the begin is accepted, and a release or a lost grab clears
 * both. Begin, drag and end are sent through the grip's own handle(), and its map has no entry for
 * them, so they go on to FXWindow's handling. The same flags decide whether the pointer may change
 * the active line that drawDefault paints.
 */
#include "toolkit/widgets/fx_toolbar_grip.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_composite.h"

namespace {

const FXMapEntry FXToolbarGripMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXToolbarGrip::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXToolbarGrip::onLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXToolbarGrip::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXToolbarGrip::onLeftBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXToolbarGrip::onMotion),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXToolbarGrip::onUngrabbed),
};

// Red is the low byte, so this is opaque blue.
constexpr FXColor kDefaultActive = 0xFFFF0000;

}  // namespace

FXIMPLEMENT(FXToolbarGrip, FXWindow, FXToolbarGripMap, ARRAYNUMBER(FXToolbarGripMap))

FXToolbarGrip::FXToolbarGrip()
    : activeColor_(static_cast<FXResourceRef::Value>(kDefaultActive)),
      hiliteColor_(static_cast<FXResourceRef::Value>(0)),
      shadowColor_(static_cast<FXResourceRef::Value>(0)) {}

// FXWindow has to be built first, since the colour initialisers already call getApp().
FXToolbarGrip::FXToolbarGrip(FXComposite* parent, FXObject* target, uint32_t selector,
                             uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXWindow(parent, options, x, y, w, h),
      activeColor_(static_cast<FXResourceRef::Value>(kDefaultActive)),
      // An inert grip is drawn sunk in (its colours exchanged), and takes no drags.
      hiliteColor_(getApp()->getColor((options & TOOLBARGRIP_SEPARATOR) != 0 ? 3 : 2)),
      shadowColor_(getApp()->getColor((options & TOOLBARGRIP_SEPARATOR) != 0 ? 2 : 3)) {
    setTarget(target);
    setSelector(selector);
    setBackColor(getApp()->getBaseColor());
    setFlags(FLAG_SHOWN);
    if ((options & TOOLBARGRIP_SEPARATOR) != 0) {
        // Without this flag a press returns before it can set kFlagTryDrag, and followPointer
        // leaves the hot flag alone.
        clearFlags(FLAG_ENABLED);
    } else {
        setFlags(FLAG_ENABLED);
    }
}

void FXToolbarGrip::change(FXResourceRef& holder, FXColor color) {
    fxrecolor(this, holder, color);
}

void FXToolbarGrip::setDoubleBar(bool doubleBar) {
    // The thickness goes from 3 to 7 or back, so a changed option needs a new layout and not just
    // a repaint.
    if (changeOptions(TOOLBARGRIP_DOUBLE, doubleBar ? TOOLBARGRIP_DOUBLE : 0)) {
        recalc();
    }
}

void FXToolbarGrip::setActiveColor(FXColor color) {
    change(activeColor_, color);
}

void FXToolbarGrip::setHiliteColor(FXColor color) {
    change(hiliteColor_, color);
}

void FXToolbarGrip::setShadowColor(FXColor color) {
    change(shadowColor_, color);
}

int32_t FXToolbarGrip::getDefaultWidth() {
    // Two lines of 3 pixels with a gap of 1 make 7. Width and height give the same answer because
    // the grip may lie either way.
    return isDoubleBar() ? 7 : 3;
}

int32_t FXToolbarGrip::getDefaultHeight(int32_t) {
    return isDoubleBar() ? 7 : 3;
}

void FXToolbarGrip::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    // The rectangles of a bar across (wider than high); a bar along swaps x with y.
    const bool across = getWidth() > getHeight();
    const int32_t length = across ? getWidth() : getHeight();
    const auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        if (across) {
            dc->fillRectangle(x, y, w, h);
        } else {
            dc->fillRectangle(y, x, h, w);
        }
    };
    const bool hot = (flags() & kFlagHot) != 0;
    const int32_t bars = isDoubleBar() ? 2 : 1;
    for (int32_t bar = 0; bar < bars; ++bar) {
        // A 30 x 7 double grip has its lines on rows 0 to 2 and 4 to 6, and row 3 keeps the back
        // colour. In the first, the highlight takes x 0 to 28 of row 0, the shadow all of x 29,
        // and the active line x 1 to 28 of row 1, so no fill covers another.
        const int32_t y = bar * 4;
        dc->setForeground(hiliteColor_.color());
        fill(0, y, 1, 2);
        fill(0, y, length - 1, 1);
        dc->setForeground(shadowColor_.color());
        fill(length - 1, y, 1, 3);
        fill(0, y + 2, length - 1, 1);
        if (hot) {
            dc->setForeground(activeColor_.color());
            fill(1, y + 1, length - 2, 1);
        }
    }
}

void FXToolbarGrip::followPointer(bool inside) {
    // During a press or drag the hot flag is frozen, so a lit grip stays lit when the pointer runs
    // ahead of it.
    if (isEnabled() && (flags() & (kFlagTryDrag | kFlagDragging)) == 0) {
        if (inside) {
            setFlags(kFlagHot);
        } else {
            clearFlags(kFlagHot);
        }
        update();
    }
}

int32_t FXToolbarGrip::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onEnter(sender, selector, argument);
    followPointer(true);
    return 1;
}

int32_t FXToolbarGrip::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onLeave(sender, selector, argument);
    followPointer(false);
    return 1;
}

int32_t FXToolbarGrip::onLeftBtnPress(FXObject*, FXSelector, void*) {
    if (!isEnabled()) {
        return 1;
    }
    grab();
    setFlags(kFlagTryDrag);
    // FLAG_UPDATE stays off while the button is held; the release and onUngrabbed both put it
    // back.
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXToolbarGrip::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if ((flags() & kFlagDragging) != 0) {
        (void)handle(this, FXSEL(SEL_DRAGGED, 0), argument);
        return 1;
    }
    // A motion without moved leaves kFlagTryDrag set, so a later one can still begin the drag.
    if ((flags() & kFlagTryDrag) != 0 && event != nullptr && event->moved) {
        if (handle(this, FXSEL(SEL_BEGIN_DRAG, 0), argument) != 0) {
            setFlags(kFlagDragging);
        }
        // Cleared even when the begin returned 0: a refused drag is not asked for again until the
        // next press.
        clearFlags(kFlagTryDrag);
        return 1;
    }
    return 0;
}

int32_t FXToolbarGrip::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 1;
    }
    // The end goes out while kFlagDragging is still set and before the mouse is let go. A click
    // that never became a drag sends none.
    if ((flags() & kFlagDragging) != 0) {
        (void)handle(this, FXSEL(SEL_END_DRAG, 0), argument);
    }
    ungrab();
    clearFlags(kFlagTryDrag | kFlagDragging);
    setFlags(FLAG_UPDATE);
    return 1;
}

// Another window took the mouse: the drag ends where it is, and the target hears of it so that it
// can take away what it drew for the drag.
int32_t FXToolbarGrip::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    // No SEL_END_DRAG is sent here, and isDragging() is already false when the base handler runs.
    clearFlags(kFlagTryDrag | kFlagDragging);
    setFlags(FLAG_UPDATE);
    return FXWindow::onUngrabbed(sender, selector, argument);
}

void FXToolbarGrip::save(FXStream& store) const {
    FXWindow::save(store);
    store << activeColor_ << hiliteColor_ << shadowColor_;
}

void FXToolbarGrip::load(FXStream& store) {
    FXWindow::load(store);
    // Must read in the order save() writes: the base, then active, hilite and shadow.
    store >> activeColor_ >> hiliteColor_ >> shadowColor_;
}
