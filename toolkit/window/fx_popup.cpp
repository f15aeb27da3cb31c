/*
 * Runs a popup shell: it sizes and stacks its shown children, draws its frame, holds or delegates
 * the mouse grab and turns input into activation or unposting. popup() stores the grab owner,
 * settles size and position, shows and raises the shell, and grabs only when there is no owner;
 * popdown() undoes this. The handlers share grabOwner_: when it is null the popup acts on its own
 * grab, otherwise they act on the owner. The ways of closing handled here meet in the ID_UNPOST
 * command, which either pops down or asks the owner to decide.
 */
#include "toolkit/window/fx_popup.h"

#include <algorithm>
#include <vector>

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"

namespace {

// The three buttons share one press and one release handler, so those read the event rather than
// the selector to tell buttons apart. The last entry maps the whole range of choice ids to a
// single handler.
const FXMapEntry FXPopupMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXPopup::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXPopup::onLeave),
    FXMAPFUNC(SEL_MOTION, 0, FXPopup::onMotion),
    FXMAPFUNC(SEL_MAP, 0, FXPopup::onMap),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXPopup::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXPopup::onFocusPrev),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXPopup::onButtonPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXPopup::onButtonPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXPopup::onButtonPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXPopup::onButtonRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXPopup::onButtonRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXPopup::onButtonRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXPopup::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXPopup::onKeyRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXPopup::onUngrabbed),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXPopup::onCmdUnpost),
    FXMAPFUNCS(SEL_COMMAND, ID_CHOICE, ID_CHOICE_LAST, FXPopup::onCmdChoice),
};

// The largest and the summed sizes of the shown children, and their number.
struct ChildSizes {
    int32_t largest = 0;
    int32_t sum = 0;
    int32_t count = 0;

    // The inner size: the children one after another along the axis (each as large as the
    // largest when uniform), or the largest of them across it.
    int32_t along(bool axis, bool uniform) const {
        // For shown children 40 and 30 wide, the axis size is 70, or 2 * 40 = 80 when uniform, and
        // the size across is 40.
        return !axis ? largest : uniform ? largest * count : sum;
    }
};

// Hidden children add neither size nor count, so with uniform sizes they take no slot. With
// nothing shown all three numbers stay 0, and the default size is then just twice the border.
template <class Measure>
ChildSizes MeasureShown(FXWindow* first, Measure measure) {
    ChildSizes sizes;
    for (FXWindow* child = first; child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const int32_t size = measure(child);
        sizes.largest = std::max(sizes.largest, size);
        sizes.sum += size;
        sizes.count += 1;
    }
    return sizes;
}

// Carries a small number in a message's pointer argument. Code(0) is a null pointer and Code(1) is
// not, so a receiver can tell them apart with a null check and must not dereference either.
void* Code(uintptr_t code) {
    return reinterpret_cast<void*>(code);
}

// A pointer with all bits set: it is not null and must not be dereferenced.
template <class T>
T* Invalid() {
    return reinterpret_cast<T*>(~uintptr_t{0});
}

bool IsUp(uint32_t code) {
    return code == KEY_Up || code == KEY_KP_Up;
}

bool IsDown(uint32_t code) {
    return code == KEY_Down || code == KEY_KP_Down;
}

// Shares `remain` among the fillers in proportion to their sizes (evenly when they are all 0),
// the division remainders carried so that the shares add up exactly.
class Shares {
public:
    Shares(int32_t remain, int64_t sum, int32_t count)
        : remain_(remain), sum_(sum), count_(count) {}
    // Call it once per filler, in order, because the carry runs from one call to the next. With 77
    // to share among 10, 20 and 30: 770 / 60 gives 12 carry 50; 1540 / 60 gives 25 and the carry
    // reaches 90, so 26 carry 30; 2310 / 60 gives 38 and the carry reaches 60, so 39. The total is
    // 77.
    int32_t next(int32_t size) {
        // With a sum of 0 the weights are useless, so each filler counts as one part: 97 among
        // three gives 32, 32 and 33.
        const int64_t divisor = sum_ > 0 ? sum_ : count_;
        // The product is taken in 64 bits, since two large 32-bit sizes could overflow.
        const int64_t t = sum_ > 0 ? static_cast<int64_t>(size) * remain_ : remain_;
        auto share = static_cast<int32_t>(t / divisor);
        carry_ += t % divisor;
        // For a non-negative remainder one subtraction is enough: the old carry and the new
        // remainder are both below the divisor, so their sum is below twice the divisor.
        if (carry_ >= divisor) {
            carry_ -= divisor;
            share += 1;
        }
        return share;
    }

private:
    int32_t remain_;
    int64_t sum_;
    int32_t count_;
    int64_t carry_ = 0;
};

}  // namespace

FXIMPLEMENT(FXPopup, FXShell, FXPopupMap, ARRAYNUMBER(FXPopupMap))

FXPopup::FXPopup() = default;

FXPopup::FXPopup(FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXFramedWindow(FX_COLOR_SHADOW, owner, options, x, y, w, h) {
    setFlags(FLAG_ENABLED | FLAG_POPUP);
}

FXPopup::~FXPopup() {
    // The grab owner is not owned by the popup, so the pointer is overwritten and nothing is
    // deleted.
    grabOwner_ = Invalid<FXWindow>();
}

void FXPopup::setBaseColor(FXColor color) {
    baseColor_.setValue(color);
    update();
}

void FXPopup::setHiliteColor(FXColor color) {
    hiliteColor_.setValue(color);
    update();
}

void FXPopup::setShadowColor(FXColor color) {
    shadowColor_.setValue(color);
    update();
}

void FXPopup::setBorderColor(FXColor color) {
    borderColor_.setValue(color);
    update();
}

void FXPopup::setFrameStyle(uint32_t style) {
    if (changeOptions(FRAME_MASK, style)) {
        takeBorderWidth();
    }
    update();
}

void FXPopup::setOrientation(uint32_t orientation) {
    if (changeOptions(POPUP_HORIZONTAL, orientation)) {
        recalc();
    }
}

// No recalc here: popup() reads the option when it picks the size, so a change counts from the
// next posting.
void FXPopup::setShrinkWrap(bool shrinkWrap) {
    changeOptions(POPUP_SHRINKWRAP, shrinkWrap ? POPUP_SHRINKWRAP : 0);
}

FXWindow* FXPopup::getGrabOwner() {
    return grabOwner_ != nullptr ? grabOwner_ : this;
}

bool FXPopup::doesOverrideRedirect() const {
    return true;
}

bool FXPopup::doesSaveUnder() const {
    return true;
}

bool FXPopup::canFocus() const {
    return true;
}

// A fixed child counts with its current width, and one that ignores its width counts as 0 but
// still takes a slot when widths are uniform.
int32_t FXPopup::getDefaultWidth() {
    const bool horizontal = (getOptions() & POPUP_HORIZONTAL) != 0;
    const bool uniform = (getOptions() & PACK_UNIFORM_WIDTH) != 0;
    const ChildSizes sizes = MeasureShown(getFirst(), [](FXWindow* child) {
        const uint32_t hints = child->getLayoutHints();
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            return child->getWidth();
        }
        return (hints & LAYOUT_IGNORE_WIDTH) != 0 ? 0 : child->getDefaultWidth();
    });
    return sizes.along(horizontal, uniform) + 2 * border_;
}

// Children are asked for their height at the inner width, because a child's height may depend on
// the width it gets. The popup's width must therefore be known first.
int32_t FXPopup::getDefaultHeight(int32_t width) {
    const bool horizontal = (getOptions() & POPUP_HORIZONTAL) != 0;
    const bool uniform = (getOptions() & PACK_UNIFORM_HEIGHT) != 0;
    const ChildSizes sizes = MeasureShown(getFirst(), [&](FXWindow* child) {
        return (child->getLayoutHints() & LAYOUT_FIX_HEIGHT) != 0
                   ? child->getHeight()
                   : child->getDefaultHeight(width - 2 * border_);
    });
    return sizes.along(!horizontal, uniform) + 2 * border_;
}

void FXPopup::layout() {
    layoutAlong((getOptions() & POPUP_HORIZONTAL) != 0);
    clearFlags(FLAG_DIRTY);
}

// No spacing between items: each gets its size along the axis (fixed, uniform or default), the
// filling ones share what is left, and all take the whole inner size across.
void FXPopup::layoutAlong(bool horizontal) {
    const int32_t iw = getWidth() - 2 * border_;
    const int32_t ih = getHeight() - 2 * border_;
    const uint32_t fix = horizontal ? LAYOUT_FIX_WIDTH : LAYOUT_FIX_HEIGHT;
    const uint32_t fill = horizontal ? LAYOUT_FILL_X : LAYOUT_FILL_Y;
    const uint32_t uniformHint = horizontal ? PACK_UNIFORM_WIDTH : PACK_UNIFORM_HEIGHT;
    const bool uniform = (getOptions() & uniformHint) != 0;
    // Measured once before the loop, and only when uniform, since no other case reads it.
    const int32_t largest = !uniform ? 0 : horizontal ? maxChildWidth() : maxChildHeight(iw);
    std::vector<int32_t> sizes;
    int64_t fillSum = 0;
    int32_t fillCount = 0;
    int32_t remain = horizontal ? iw : ih;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t size;
        // A fixed size wins over the uniform one, and the tests on the fill hint below also
        // exclude fixed children, so they never stretch.
        if ((hints & fix) != 0) {
            size = horizontal ? child->getWidth() : child->getHeight();
        } else if (uniform) {
            size = largest;
        } else {
            size = horizontal ? child->getDefaultWidth() : child->getDefaultHeight(iw);
        }
        // One entry per shown child. The second loop walks this list with its own index, so both
        // loops must skip exactly the same children.
        sizes.push_back(size);
        if ((hints & fill) != 0 && (hints & fix) == 0) {
            fillSum += size;
            fillCount += 1;
        } else {
            // Only the non-fillers are taken off. In a popup 99 high with a border of 1, 97 is
            // left inside, and a fixed child of 20 leaves 77 for the fillers.
            remain -= size;
        }
    }
    Shares shares(remain, fillSum, fillCount);
    int32_t at = border_;
    size_t index = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t size = sizes[index++];
        // A filler's measured size serves only as its weight here; its share replaces it, and may
        // be smaller than what it asked for.
        if ((hints & fill) != 0 && (hints & fix) == 0) {
            size = shares.next(size);
        }
        if (horizontal) {
            child->position(at, border_, size, ih);
        } else {
            child->position(border_, at, iw, size);
        }
        at += size;
    }
}

void FXPopup::drawDefault(FXDC* dc, const FXRectangle&) {
    dc->setForeground(getBackColor());
    // Fills only the inside of the border; the frame bands are drawn separately over the full
    // size.
    dc->fillRectangle(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    DrawFrameBands(dc, getFrameStyle(), colors(), 0, 0, getWidth(), getHeight());
}

// The owner's shell is raised first and the popup last, so that the popup ends up above it.
void FXPopup::raise() {
    if (getOwner() != nullptr) {
        if (FXWindow* shell = getOwner()->getShell()) {
            shell->setPopupActive(true);
            shell->raise();
        }
    }
    FXShell::raise();
}

void FXPopup::popup(FXWindow* grabOwner, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Stored before the window is shown, because the map, crossing and motion handlers use
    // getGrabOwner() to find whose grab to handle.
    grabOwner_ = grabOwner;
    refreshSubtree();
    if (getShrinkWrap() || w <= 1) {
        w = getDefaultWidth();
    }
    // The height comes after the width because it is measured for that width. For items of 40 x 20
    // and 30 x 30 stacked with a border of 1, a request of 0 x 1 becomes 42 x 52.
    if (getShrinkWrap() || h <= 1) {
        h = getDefaultHeight(w);
    }
    // Needs the final size, so it must follow both defaults and come before the window is
    // positioned.
    clampToRoot(x, y, w, h);
    position(x, y, w, h);
    show();
    raise();
    if (grabOwner_ == nullptr) {
        grab();
        grabKeyboard();
    }
}

void FXPopup::popdown() {
    // Tested before the pointer is cleared below: afterwards an owner's grab would look like the
    // popup's own and be released here.
    if (grabOwner_ == nullptr) {
        ungrab();
    }
    grabOwner_ = nullptr;
    hide();
    if (getOwner() != nullptr) {
        if (FXWindow* shell = getOwner()->getShell()) {
            shell->setPopupActive(false);
            shell->raise();
        }
    }
}

bool FXPopup::containsRootPoint(int32_t x, int32_t y) const {
    // mapFromRoot converts its arguments in place, so it works on copies. The right and bottom
    // edges are outside: a popup 42 wide at 10 covers 10 to 51.
    int16_t px = static_cast<int16_t>(x);
    int16_t py = static_cast<int16_t>(y);
    mapFromRoot(px, py);
    return 0 <= px && px < getWidth() && 0 <= py && py < getHeight();
}

int32_t FXPopup::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onEnter(sender, selector, argument);
    const auto* event = static_cast<const FXEvent*>(argument);
    FXWindow* holder = getGrabOwner();
    // Only crossings with code 0 change the grab; the others still reach the base handler.
    if (event != nullptr && event->code == 0 && holder->grabbed()) {
        holder->ungrab();
    }
    return 1;
}

int32_t FXPopup::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onLeave(sender, selector, argument);
    const auto* event = static_cast<const FXEvent*>(argument);
    FXWindow* holder = getGrabOwner();
    // Nothing to do when the popup is hidden or the grab is already held.
    if (event == nullptr || event->code != 0 || !shown() || holder->grabbed()) {
        return 1;
    }
    // With a grab owner the leave is passed on, and the owner decides whether to grab. Otherwise
    // the popup grabs, but only if the pointer is really outside its bounds.
    if (holder != this) {
        (void)holder->handle(this, selector, argument);
    } else if (!containsRootPoint(event->root_x, event->root_y)) {
        grab();
    }
    return 1;
}

// While the pointer is over the popup or its grab owner no grab is held, so the items get plain
// crossings and motion; once it leaves both the grab is taken, so that the next press unposts.
int32_t FXPopup::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    FXWindow* holder = getGrabOwner();
    if (containsRootPoint(event->root_x, event->root_y)) {
        if (holder->grabbed()) {
            holder->ungrab();
        }
        return 1;
    }
    int16_t px = event->root_x;
    int16_t py = event->root_y;
    // contains() is asked in the coordinates of the holder's parent, so the point is mapped there
    // first; a holder without a parent gets the root position unchanged.
    if (holder->getParent() != nullptr) {
        holder->getParent()->mapFromRoot(px, py);
    }
    if (holder->contains(px, py)) {
        return 1;
    }
    if (!holder->grabbed()) {
        holder->grab();
    }
    return 1;
}

int32_t FXPopup::onMap(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onForward(sender, selector, argument);
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    FXWindow* holder = getGrabOwner();
    // The pointer may already be inside when the window is mapped; a held grab is then dropped, as
    // onEnter does.
    if (getCursorPosition(x, y, buttons) && 0 <= x && x < getWidth() && 0 <= y && y < getHeight() &&
        holder->grabbed()) {
        holder->ungrab();
    }
    return 1;
}

// The active item moves to the next (or previous) child that accepts the probe, wrapping
// around the end; the old one is deactivated with the argument.
int32_t FXPopup::moveActive(void* argument, bool forward) {
    auto step = [forward](FXWindow* child) {
        return forward ? child->getNext() : child->getPrev();
    };
    auto accepts = [this](FXWindow* child) {
        // The non-null argument marks a probe that only asks whether the child would accept; the
        // real activation at the end passes null.
        return child->handle(this, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0), Code(1)) != 0;
    };
    FXWindow* active = findActiveChild();
    FXWindow* found = nullptr;
    // First pass: from the neighbour of the active child to the end of the list. It is skipped
    // when no child is active.
    for (FXWindow* child = active != nullptr ? step(active) : nullptr;
         found == nullptr && child != nullptr; child = step(child)) {
        found = accepts(child) ? child : nullptr;
    }
    // Second pass: from the far end over the whole list. With a refusing middle child of three,
    // Down goes from the first to the third and then wraps to the first. A sole accepting child
    // finds itself again.
    for (FXWindow* child = forward ? getFirst() : getLast(); found == nullptr && child != nullptr;
         child = step(child)) {
        found = accepts(child) ? child : nullptr;
    }
    // Nobody accepted, so the active child stays as it was and the key counts as unhandled.
    if (found == nullptr) {
        return 0;
    }
    // The old child is deactivated first, so two are not active at once, and a child that found
    // itself again ends up active.
    if (active != nullptr) {
        (void)active->handle(this, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), argument);
    }
    (void)found->handle(this, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0), nullptr);
    return 1;
}

int32_t FXPopup::onFocusNext(FXObject*, FXSelector, void* argument) {
    return moveActive(argument, true);
}

int32_t FXPopup::onFocusPrev(FXObject*, FXSelector, void* argument) {
    return moveActive(argument, false);
}

// A press unposts; when it was over another window, that window then gets the pointer and the
// press (a middle press as a right one), as if the popup had not been there.
int32_t FXPopup::onButtonPress(FXObject*, FXSelector, void* argument) {
    (void)handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), Code(1));
    auto* event = static_cast<FXEvent*>(argument);
    // Looked up after unposting, so that a hidden popup is no longer in the way. If a grab owner
    // kept it up and the pointer is over it, the lookup finds the popup itself and the press stops
    // here.
    FXWindow* under = getApp()->core()->findWindowAt(event->root_x, event->root_y, false);
    if (under == nullptr || under == this) {
        return 1;
    }
    int16_t x = event->root_x;
    int16_t y = event->root_y;
    // The event is rewritten for its new receiver: a press at (250, 150) over a window whose
    // origin is at (160, 100) arrives at (90, 50).
    under->mapFromRoot(x, y);
    event->win_x = x;
    event->win_y = y;
    (void)under->handle(this, FXSEL(SEL_ENTER, 0), event);
    const uint32_t type =
        (event->state & LEFTBUTTONMASK) != 0 ? SEL_LEFT_BUTTON_PRESS : SEL_RIGHT_BUTTON_PRESS;
    return under->handle(this, FXSEL(type, 0), event);
}

int32_t FXPopup::onButtonRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // A release without movement keeps the popup, so a click that opened it does not close it
    // again; letting go after a drag does.
    if (event != nullptr && event->moved) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), Code(0));
    }
    return 1;
}

int32_t FXPopup::offerMnemonic(FXSelector selector, void* argument, bool press) {
    return fxoffermnemonic(this, getAccelTable(), selector, argument, press);
}

int32_t FXPopup::onKeyPress(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    // Tested before the active item sees the key, so no item can hold these back.
    if (event->code == KEY_Cancel || event->code == KEY_Alt_L || event->code == KEY_Alt_R) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), Code(1));
        // Changes the caller's event, so the bits are also gone for whoever looks at it
        // afterwards.
        event->state &= ~FX_MODIFIER_AFTER_KEY;
        return 1;
    }
    FXWindow* active = findActiveChild();
    // The active item has first claim on other keys, arrows included; only what it declines moves
    // the selection or is tried as a mnemonic.
    if (active != nullptr && active->handle(this, selector, argument) != 0) {
        return 1;
    }
    // Sent through handle() rather than called directly, so a derived class that maps the focus
    // messages itself also gets the arrow keys.
    if (IsUp(event->code)) {
        return handle(this, FXSEL(SEL_FOCUS_PREVIOUS, 0), Code(1));
    }
    if (IsDown(event->code)) {
        return handle(this, FXSEL(SEL_FOCUS_NEXT, 0), Code(1));
    }
    return offerMnemonic(selector, argument, true);
}

int32_t FXPopup::onKeyRelease(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    FXWindow* active = findActiveChild();
    if (active != nullptr && active->handle(this, selector, argument) != 0) {
        return 1;
    }
    // Escape closes here, on release, and only if the active item did not take it.
    if (event->code == KEY_Escape || event->code == KEY_Cancel) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), Code(0));
        return 1;
    }
    // The press already moved the active item, so the release is consumed and not offered as a
    // mnemonic.
    if (IsUp(event->code) || IsDown(event->code)) {
        return 1;
    }
    return offerMnemonic(selector, argument, false);
}

int32_t FXPopup::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onUngrabbed(sender, selector, argument);
    (void)handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), Code(0));
    return 1;
}

int32_t FXPopup::onCmdUnpost(FXObject*, FXSelector, void* argument) {
    // With an owner the command is only forwarded along with its argument, and the popup stays up
    // until the owner calls popdown().
    if (grabOwner_ != nullptr) {
        (void)grabOwner_->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), argument);
    } else {
        popdown();
        if (grabbed()) {
            ungrab();
        }
        // Cleared only if it still names this popup, so that another one registered since is left
        // in place.
        if (getApp()->core()->getPopupWindow() == this) {
            getApp()->core()->setPopupWindow(nullptr);
        }
    }
    // Children are told in both cases, even when the owner decides to keep the popup up.
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        (void)child->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    }
    return 1;
}

// Does nothing but report the choice ids, 63 to 1062, as handled.
int32_t FXPopup::onCmdChoice(FXObject*, FXSelector, void*) {
    return 1;
}
