/*
 * Gives a window with children its shared behaviour: lifetime, size, focus, key and paint requests
 * go down the sibling list. A key goes to the focus child first, then Return to the default
 * widget, then the key to the target and the accelerator table; a press still unclaimed may become
 * a focus message. Windowless children are painted by their parent into the same picture, be it a
 * back buffer, a given device or a temporary image. Width sharing leaves its results in the
 * children's layoutX and layoutWidth and moves no window itself.
 */
#include "toolkit/window/fx_composite.h"

#include <algorithm>
#include <memory>

#include "graphics/image/gr_image.h"

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_window_paint.h"

namespace {

// Down and right share the handler of next, up and left that of previous, so the arrows walk the
// children in sibling order, wherever they stand on the screen.
const FXMapEntry FXCompositeMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXComposite::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXComposite::onKeyRelease),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXComposite::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXComposite::onFocusPrev),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXComposite::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXComposite::onFocusPrev),
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXComposite::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXComposite::onFocusPrev),
    FXMAPFUNC(SEL_COMMAND, ID_REPAINT, FXComposite::onCmdRepaint),
    FXMAPFUNC(SEL_COMMAND, ID_PARENT_SHOWN, FXComposite::onCmdParentShown),
    FXMAPFUNC(SEL_COMMAND, ID_CONTEXT_MENU, FXComposite::onCmdContextMenu),
};

// A fixed width wins over the fill hint: a child with both is not stretched.
bool Fills(uint32_t hints) {
    return (hints & LAYOUT_FILL_X) != 0 && (hints & LAYOUT_FIX_WIDTH) == 0;
}

// Compares with the whole mask, so hints that hold only some bits of LAYOUT_FIX_X do not count as
// a fixed x.
bool FixedX(uint32_t hints) {
    return (hints & LAYOUT_FIX_X) == LAYOUT_FIX_X;
}

}  // namespace

FXIMPLEMENT(FXComposite, FXWindow, FXCompositeMap, ARRAYNUMBER(FXCompositeMap))

void FXComposite::create() {
    // The parent comes first here and last in detach() and destroy(), so the children are made
    // inside an existing parent and go before it does.
    FXWindow::create();
    const bool windowless = (flags() & (FLAG_WINDOWLESS | FLAG_WINDOWLESS_CHILDREN)) != 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        // Marked before create() runs, so that the child is created as windowless from the start.
        if (windowless) {
            child->makeWindowless();
        }
        child->create();
    }
}

void FXComposite::detach() {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->detach();
    }
    FXWindow::detach();
}

void FXComposite::destroy() {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->destroy();
    }
    FXWindow::destroy();
}

// Applies again the place and size each shown child has already: a plain composite arranges
// nothing by itself.
void FXComposite::layout() {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            child->position(child->getX(), child->getY(), child->getWidth(), child->getHeight());
        }
    }
    clearFlags(FLAG_DIRTY);
}

// Reaches to the rightmost edge among the shown children: one at x 10 with width 50 and one at x
// 40 with width 30 give 70. Without a shown child the answer is 0.
int32_t FXComposite::getDefaultWidth() {
    int32_t w = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            w = std::max(w, child->getX() + child->getWidth());
        }
    }
    return w;
}

int32_t FXComposite::getDefaultHeight(int32_t) {
    int32_t h = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            h = std::max(h, child->getY() + child->getHeight());
        }
    }
    return h;
}

int32_t FXComposite::getWidthForHeight(int32_t) {
    int32_t w = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            w = std::max(w, child->getX() + child->getWidthForHeight(getHeight()));
        }
    }
    return w;
}

int32_t FXComposite::getHeightForWidth(int32_t) {
    int32_t h = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            h = std::max(h, child->getY() + child->getHeightForWidth(getWidth()));
        }
    }
    return h;
}

void FXComposite::sendUpdate(uint32_t mask) {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->sendUpdate(mask);
        child->clearPendingRefresh(mask);
    }
}

// The early return keeps a second show() from telling the children again. A non-null argument
// means shown, and hide() sends null; nested composites pass the message further down in
// onCmdParentShown.
void FXComposite::show() {
    if (shown()) {
        return;
    }
    FXWindow::show();
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->handle(this, FXSEL(SEL_COMMAND, ID_PARENT_SHOWN), reinterpret_cast<void*>(1));
    }
}

void FXComposite::hide() {
    if (!shown()) {
        return;
    }
    FXWindow::hide();
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->handle(this, FXSEL(SEL_COMMAND, ID_PARENT_SHOWN), nullptr);
    }
}

// Turns false while this composite or a parent is hidden; fxtakesfocus asks it before sending the
// focus search into a child.
bool FXComposite::isComposite() const {
    return shown() && (flags() & FLAG_PARENT_HIDDEN) == 0;
}

// The first shown child in sibling order that holds the point wins, and the search goes on in that
// child's coordinates: (30, 40) over a child at (10, 10) becomes (20, 30). A point over no child
// belongs to this composite.
FXWindow* FXComposite::findWindowAt(int32_t x, int32_t y) {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown() && child->contains(x, y)) {
            return child->findWindowAt(x - child->getX(), y - child->getY());
        }
    }
    return this;
}

int32_t FXComposite::maxChildWidth() {
    int32_t w = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        const int32_t cw = (child->getLayoutHints() & LAYOUT_FIX_WIDTH) != 0
                               ? child->getWidth()
                               : child->getDefaultWidth();
        w = std::max(w, cw);
    }
    return w;
}

// A child with a fixed height counts with that height; the others are asked for their default
// height at the given width.
int32_t FXComposite::maxChildHeight(int32_t width) {
    int32_t h = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const int32_t ch = (child->getLayoutHints() & LAYOUT_FIX_HEIGHT) != 0
                               ? child->getHeight()
                               : child->getDefaultHeight(width);
        h = std::max(h, ch);
    }
    return h;
}

// A child with a fixed x is not counted in the shares; it keeps its present x and gets its fixed
// width, else its default width, as its layout width.
void FXComposite::distributeWidths(int32_t width, int32_t leftInset, int32_t rightInset,
                                   int32_t spacing) {
    // The free room lies between xl and xr: right-hand children are placed from xr leftwards, the
    // others from xl rightwards. With width 320 and insets of 5, xr starts at 315 and avail is
    // 310.
    int32_t xr = width - rightInset;
    const int32_t avail = xr - leftInset;
    const int32_t mw = (getOptions() & PACK_UNIFORM_WIDTH) != 0 ? maxChildWidth() : 0;
    int32_t remain = avail;
    int32_t sumexp = 0;
    int32_t numexp = 0;
    int32_t numc = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        if (FixedX(hints)) {
            child->layoutWidth = static_cast<int16_t>(
                (hints & LAYOUT_FIX_WIDTH) != 0 ? child->getWidth() : child->getDefaultWidth());
            continue;
        }
        int32_t lw;
        // The order matters: a fixed width goes before the uniform one, and only a default width
        // is cut down to avail.
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            lw = child->getWidth();
        } else if ((getOptions() & PACK_UNIFORM_WIDTH) != 0) {
            lw = mw;
        } else {
            lw = std::min(child->getDefaultWidth(), avail);
        }
        child->layoutWidth = static_cast<int16_t>(lw);
        // Filling and centred children will share the free room, so their widths are summed as
        // weights; the others take their width out of the room at once.
        if ((hints & LAYOUT_CENTER_X) != 0 || Fills(hints)) {
            sumexp += child->layoutWidth;
            numexp += 1;
        } else {
            remain = std::max(0, remain - child->layoutWidth);
        }
        numc += 1;
    }
    // Gaps lie only between the children counted: three of them with spacing 4 take 8 away. Hidden
    // and fixed-x children add no gap.
    if (numc > 1) {
        remain -= (numc - 1) * spacing;
    }
    int32_t xl = leftInset;
    int32_t e = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            // Zeroed so that no values from an earlier pass stay behind.
            child->layoutX = 0;
            child->layoutWidth = 0;
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        if (FixedX(hints)) {
            child->layoutX = static_cast<int16_t>(child->getX());
            continue;
        }
        int32_t lw = child->layoutWidth;
        int32_t extra = 0;
        int32_t offset = 0;
        const bool fills = Fills(hints);
        const bool centred = (hints & LAYOUT_CENTER_X) != 0;
        if (fills || centred) {
            // This child's share of what is left, with the remainders carried so that the shares
            // add up exactly.
            int32_t share;
            // Shares go by width. With remain 302 and three filling children of width 50, sumexp
            // is 150 and each gets 15100 / 150 = 100 with 100 left over. The carry goes to 100,
            // then to 200, which drops to 50 and adds one, then to 150, which drops to 0 and adds
            // one: shares of 100, 101 and 101.
            if (sumexp > 0) {
                // Made in 64 bits, since a width times the room can pass the 32-bit range.
                const int64_t t = static_cast<int64_t>(lw) * remain;
                share = static_cast<int32_t>(t / sumexp);
                e += static_cast<int32_t>(t % sumexp);
                if (e >= sumexp) {
                    e -= sumexp;
                    share += 1;
                }
            } else {
                // Without weights, as when the sharing children all have width 0, the room is
                // split evenly: 10 over three children gives 3, 3 and 4. numexp is at least 1
                // here, because the first pass counted this child.
                share = remain / numexp;
                e += remain % numexp;
                if (e >= numexp) {
                    e -= numexp;
                    share += 1;
                }
            }
            if (fills) {
                lw = share;
            } else {
                // A centred child keeps its width and gets the rest of its share around it: width
                // 40 in a share of 100 gives extra 60 and offset 30.
                extra = share - lw;
                offset = extra / 2;
            }
        }
        child->layoutWidth = static_cast<int16_t>(lw);
        // Since layoutX is the left edge, the width and offset are both taken off xr: with xr 315,
        // width 40 and offset 30 the child stands at 245. With spacing 4 and extra 60, xr then
        // moves to 211.
        if ((hints & LAYOUT_RIGHT) != 0) {
            child->layoutX = static_cast<int16_t>(xr - lw - offset);
            xr -= lw + spacing + extra;
        } else {
            child->layoutX = static_cast<int16_t>(xl + offset);
            xl += lw + spacing + extra;
        }
    }
}

// Either this composite or the window with the focus can keep Return for itself by the flag.
bool FXComposite::returnGoesToDefault() {
    FXWindow* focused = getFocus();
    return (flags() & FLAG_KEEPS_RETURN) == 0 &&
           (focused == nullptr || (focused->flags() & FLAG_KEEPS_RETURN) == 0);
}

int32_t FXComposite::onKeyPress(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    FXWindow* d = findDefault();
    FXWindow* focus = getFocusChild();
    if (focus != nullptr && focus->handle(this, selector, argument) != 0) {
        // Only the shell passes on a Return that the focus child has taken, so the nested
        // composites on the way up do not each send it to the default widget again.
        if (event->code == KEY_Return && isShell() && d != nullptr && returnGoesToDefault()) {
            (void)d->handle(this, selector, argument);
        }
        return 1;
    }
    if (event->code == KEY_Return && d != nullptr && d->handle(this, selector, argument) != 0) {
        return 1;
    }
    // A disabled composite skips its target but still tries its accelerators. The message carries
    // this composite's own selector, not the one it came with.
    if (isEnabled() && getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    if (getAccelTable() != nullptr && getAccelTable()->handle(this, selector, argument) != 0) {
        return 1;
    }
    uint32_t type;
    // Page Down and Page Up move the focus like Tab and Shift+Tab, and the menu key asks for the
    // context menu instead. Any other key answers 0, so a parent composite can go on with it.
    switch (event->code) {
        case KEY_Home:
        case KEY_KP_Home:
            type = SEL_FOCUS_HOME;
            break;
        case KEY_End:
        case KEY_KP_End:
            type = SEL_FOCUS_END;
            break;
        case KEY_Left:
        case KEY_KP_Left:
            type = SEL_FOCUS_LEFT;
            break;
        case KEY_Right:
        case KEY_KP_Right:
            type = SEL_FOCUS_RIGHT;
            break;
        case KEY_Up:
        case KEY_KP_Up:
            type = SEL_FOCUS_UP;
            break;
        case KEY_Down:
        case KEY_KP_Down:
            type = SEL_FOCUS_DOWN;
            break;
        case KEY_Tab:
            type = (event->state & KEY_SHIFT_MASK) != 0 ? SEL_FOCUS_PREVIOUS : SEL_FOCUS_NEXT;
            break;
        case KEY_Page_Down:
            type = SEL_FOCUS_NEXT;
            break;
        case KEY_BackTab:
        case KEY_Page_Up:
            type = SEL_FOCUS_PREVIOUS;
            break;
        case KEY_Menu:
            return handle(this, FXSEL(SEL_COMMAND, ID_CONTEXT_MENU), nullptr);
        default:
            return 0;
    }
    // Goes through handle() and not straight to a method, so that a derived class can map the
    // focus message to a handler of its own.
    return handle(this, FXSEL(type, 0), argument);
}

// Tries the same receivers in the same order as a press, but ends with the accelerators: a release
// never turns into a focus message.
int32_t FXComposite::onKeyRelease(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    const bool enter = event->code == KEY_Return || event->code == KEY_KP_Enter;
    FXWindow* d = findDefault();
    FXWindow* focus = getFocusChild();
    if (focus != nullptr && focus->handle(this, selector, argument) != 0) {
        if (enter && d != nullptr && returnGoesToDefault()) {
            (void)d->handle(this, selector, argument);
        }
        return 1;
    }
    if (enter && d != nullptr && d->handle(this, selector, argument) != 0) {
        return 1;
    }
    if (isEnabled() && getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_RELEASE, getSelector()), argument) != 0) {
        return 1;
    }
    return getAccelTable() != nullptr && getAccelTable()->handle(this, selector, argument) != 0 ? 1
                                                                                                : 0;
}

// Tries the child itself before what lies inside it. An enabled child that can have the focus
// counts as found whatever it answers to SEL_FOCUS_SELF; otherwise the same search message goes
// into a visible composite, which looks through its own children.
bool fxtakesfocus(FXComposite* container, FXWindow* child, FXSelector selector, void* argument) {
    if (!child->shown()) {
        return false;
    }
    if (child->isEnabled() && child->canFocus()) {
        (void)child->handle(container, FXSEL(SEL_FOCUS_SELF, 0), argument);
        return true;
    }
    return child->isComposite() && child->handle(container, selector, argument) != 0;
}

int32_t FXComposite::onFocusNext(FXObject*, FXSelector selector, void* argument) {
    // Starts after the focus child, or at the first child where there is none. It does not wrap
    // round: the answer 0 lets the parent composite search on from its own next child.
    FXWindow* child = getFocusChild() != nullptr ? getFocusChild()->getNext() : getFirst();
    for (; child != nullptr; child = child->getNext()) {
        if (fxtakesfocus(this, child, selector, argument)) {
            return 1;
        }
    }
    return 0;
}

int32_t FXComposite::onFocusPrev(FXObject*, FXSelector selector, void* argument) {
    // Without a focus child the search starts at the last child, so moving back into a composite
    // enters it from its end.
    FXWindow* child = getFocusChild() != nullptr ? getFocusChild()->getPrev() : getLast();
    for (; child != nullptr; child = child->getPrev()) {
        if (fxtakesfocus(this, child, selector, argument)) {
            return 1;
        }
    }
    return 0;
}

int32_t FXComposite::onCmdRepaint(FXObject* sender, FXSelector selector, void* argument) {
    update();
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        // A hidden child is passed over together with all that lies inside it.
        if (child->shown()) {
            (void)child->handle(sender, selector, argument);
        }
    }
    return 1;
}

int32_t FXComposite::onCmdParentShown(FXObject* sender, FXSelector selector, void* argument) {
    if (!shown()) {
        return 0;
    }
    // The argument is only a mark for shown or hidden and is never read through.
    if (argument != nullptr) {
        clearFlags(FLAG_PARENT_HIDDEN);
    } else {
        setFlags(FLAG_PARENT_HIDDEN);
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        (void)child->handle(sender, selector, argument);
    }
    return 1;
}

// Follows the chain of focus children down; the answer is 0 where the chain ends without a taker.
int32_t FXComposite::onCmdContextMenu(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow* focus = getFocusChild();
    return focus != nullptr ? focus->handle(sender, selector, argument) : 0;
}

// With windowless children: a buffered composite paints what is not valid yet into its back
// buffer, clipped to that part; a plain one without a device composes the picture in a
// temporary image and copies it once, so the children never flicker over their parent.
void FXComposite::paintRegion(const FXRectangle& rectangle, FXDC* device) {
    if ((flags() & FLAG_HAS_WINDOWLESS) == 0) {
        FXWindow::paintRegion(rectangle, device);
        return;
    }
    if ((flags() & FLAG_BUFFERED) != 0) {
        FXImage* buffer = FXEnsureBackBuffer(this);
        {
            FXPaintScope scope(buffer);
            // Only what was asked for and is not valid yet gets painted: with the left half valid,
            // a request for the whole paints the right half. With nothing stale, the buffer is
            // just copied.
            const FXRegion stale = FXRegion(rectangle) - validRegion();
            if (!stale.empty()) {
                FXRectangle box;
                stale.bounds(box);
                // The painting takes a single rectangle, the bounding box of the stale part; the
                // clip keeps it off valid areas that lie within that box.
                scope->setClipRegion(stale);
                FXPaintThroughEntry(this, scope.device(), box);
                paintWindowlessChildren(scope.device(), box);
                scope->clearClipRegion();
                validRegion() += stale;
            }
        }
        FXCopyBackBuffer(this, rectangle, device);
        return;
    }
    // A windowless composite inside another comes this way, as paintWindowlessChildren hands it
    // the parent's device.
    if (device != nullptr) {
        FXPaintDevice* own = nullptr;
        FXDC* dc = FXBeginPaintPass(this, rectangle, device, own);
        FXPaintThroughEntry(this, dc, rectangle);
        paintWindowlessChildren(dc, rectangle);
        return;
    }
    // As large as the whole window, so that the rectangle and the children's places hold in the
    // image unchanged.
    auto* image = new FXImage(getApp(), nullptr, 0, getWidth(), getHeight());
    image->create();
    // Set for the length of the pass, because FXCopyBackBuffer is given the window and not the
    // image. It goes back to null at the end, so that the window keeps no pointer to the deleted
    // image.
    setBackBuffer(image);
    {
        FXPaintScope scope(image);
        scope->setClipRectangle(rectangle);
        FXPaintThroughEntry(this, scope.device(), rectangle);
        paintWindowlessChildren(scope.device(), rectangle);
    }
    FXCopyBackBuffer(this, rectangle, nullptr);
    image->destroy();
    delete image;
    setBackBuffer(nullptr);
}

void FXComposite::paintWindowlessChildren(FXDC* dc, const FXRectangle& rectangle) {
    int32_t ox = 0;
    int32_t oy = 0;
    dc->getOrigin(ox, oy);
    // Holds what is still to be painted, in this composite's coordinates, and shrinks with each
    // child until the loop can stop early.
    FXRegion clip;
    dc->getClipRegion(clip);
    clip *= FXRegion(rectangle);
    for (FXWindow* child = getFirst(); child != nullptr && !clip.empty();
         child = child->getNext()) {
        if (!child->isWindowless() || !child->shown()) {
            continue;
        }
        FXRegion area =
            FXRegion(child->getX(), child->getY(), child->getWidth(), child->getHeight()) * clip;
        if (area.empty()) {
            continue;
        }
        // Taken away from the later siblings, so where two children overlap the earlier one shows,
        // which agrees with findWindowAt.
        clip -= area;
        // The area moves into the child's coordinates while the origin moves to the child: for a
        // child at (10, 20), an area starting at (15, 25) becomes (5, 5), with the origin 10 and
        // 20 further on.
        area.offset(-child->getX(), -child->getY());
        dc->setOrigin(ox + child->getX(), oy + child->getY());
        dc->setClipRegion(area);
        FXRectangle box;
        area.bounds(box);
        child->paintRegion(box, dc);
    }
    // Only the origin is put back; the clip stays as last set, and the buffered pass clears it
    // after the call.
    dc->setOrigin(ox, oy);
}

void FXComposite::changePackingHints(uint32_t hints) {
    // Limits the change to the two uniform-size options; the layout and repaint follow only where
    // changeOptions reports a change.
    constexpr uint32_t mask = PACK_UNIFORM_HEIGHT | PACK_UNIFORM_WIDTH;
    if (changeOptions(mask, hints)) {
        recalc();
        update();
    }
}
