/*
 * Handles pointer, key and command messages for a row of menu titles around one shared pointer,
 * active_, the title in use. Buttons, focus moves and the bar keys become ID_POST and ID_UNPOST
 * messages; onCmdPost and onCmdUnpost pass these on to the titles and update active_. While a
 * title is active, the enter, leave and motion handlers take or release the mouse grab according
 * to contains, which depends on active_ too. So active_ has to be set before grabRule is called.
 */
#include "toolkit/menu/fx_menubar.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/window/fx_popup.h"

namespace {

const FXMapEntry FXMenubarMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXMenubar::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXMenubar::onLeave),
    FXMAPFUNC(SEL_MOTION, 0, FXMenubar::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMenubar::onButtonPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXMenubar::onButtonPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXMenubar::onButtonPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMenubar::onButtonRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXMenubar::onButtonRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXMenubar::onButtonRelease),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXMenubar::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXMenubar::onFocusPrev),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXMenubar::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXMenubar::onHotKeyRelease),
    FXMAPFUNC(SEL_COMMAND, ID_POST, FXMenubar::onCmdPost),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXMenubar::onCmdUnpost),
};

// Left and right Alt with the Alt modifier, the plain Alt keys, and F10.
constexpr uint32_t kBarKeys[] = {0x8FFE9, 0x8FFEA, 0xFFE9, 0xFFEA, 0xFFC7};
// The Alt key was released right after its own press.
constexpr uint32_t kAltAlone = 0x800;

// A non-null message argument that is not an address and must not be dereferenced. onCmdPost tests
// its argument just for null or not null, and the two cases take different paths.
void* const kProbe = reinterpret_cast<void*>(1);

}  // namespace

// Naming FXToolbar as the base sends messages without a row in the map above on to the tool bar's
// map.
FXIMPLEMENT(FXMenubar, FXToolbar, FXMenubarMap, ARRAYNUMBER(FXMenubarMap))

FXMenubar::FXMenubar() = default;

FXMenubar::FXMenubar(FXComposite* dockSite, FXComposite* wetDock, uint32_t options, int32_t x,
                     int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                     int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXToolbar(dockSite, wetDock, options, x, y, w, h, padleft, padright, padtop, padbottom,
                hspacing, vspacing) {
    // onHotKeyRelease returns 0 at once on a bar that is not enabled, so Alt and F10 depend on
    // this flag.
    setFlags(FLAG_ENABLED);
}

FXMenubar::FXMenubar(FXComposite* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                     int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXToolbar(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
                vspacing) {
    setFlags(FLAG_ENABLED);
}

FXMenubar::~FXMenubar() {
    // The title is not deleted through this pointer; the field is just overwritten with the
    // all-ones address.
    active_ = reinterpret_cast<FXWindow*>(~uintptr_t{0});
}

void FXMenubar::create() {
    FXComposite::create();
    for (const uint32_t key : kBarKeys) {
        addHotKey(key);
    }
}

void FXMenubar::destroy() {
    // Takes back the same list that create registered, before the composite itself is destroyed. A
    // key added to kBarKeys is covered in both places.
    for (const uint32_t key : kBarKeys) {
        removeHotKey(key);
    }
    FXComposite::destroy();
}

bool FXMenubar::contains(int32_t parentX, int32_t parentY) const {
    if (FXToolbar::contains(parentX, parentY)) {
        return true;
    }
    // The title is a child of the bar, so the point is moved from the parent's coordinates to the
    // bar's. With the bar at (10, 20), the point (50, 25) becomes (40, 5).
    return active_ != nullptr && active_->contains(parentX - getX(), parentY - getY());
}

void FXMenubar::grabRule() {
    if (grabbed()) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) {
        return;
    }
    // The cursor position is relative to the bar, while contains expects the parent's coordinates,
    // so the bar's own position is added. The event handlers below do the same with win_x and
    // win_y.
    if (contains(x + getX(), y + getY())) {
        ungrab();
    } else {
        grab();
    }
}

int32_t FXMenubar::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    const auto* event = static_cast<const FXEvent*>(argument);
    // A crossing event whose code is not 0 leaves the grab as it is, here and in onLeave.
    if (active_ != nullptr && active_->isActive() && event->code == 0 &&
        contains(event->win_x + getX(), event->win_y + getY()) && grabbed()) {
        ungrab();
    }
    return 1;
}

int32_t FXMenubar::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    const auto* event = static_cast<const FXEvent*>(argument);
    if (active_ != nullptr && active_->isActive() && event->code == 0) {
        grabRule();
    }
    return 1;
}

int32_t FXMenubar::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (active_ != nullptr && active_->isActive()) {
        if (contains(event->win_x + getX(), event->win_y + getY())) {
            if (grabbed()) {
                ungrab();
            }
        } else if (!grabbed()) {
            grab();
        }
        return 0;
    }
    // With no active title there is no menu to follow, so a grab still held is given up.
    if (grabbed()) {
        ungrab();
    }
    return 1;
}

int32_t FXMenubar::onButtonPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    // Remembered because the unpost below can set active_ to null, and the test on hit needs the
    // old title.
    FXWindow* before = active_;
    handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), kProbe);
    FXWindow* hit = getApp()->core()->findWindowAt(event->root_x, event->root_y, false);
    // A press on the title that was active ends here, so the same click that closes its menu does
    // not open it again. Another window under the pointer gets the press passed on, as a left
    // button press whichever button it was.
    if (hit != nullptr && hit != this && hit != before) {
        int32_t x = 0;
        int32_t y = 0;
        // The event still holds positions relative to the bar; the window that receives it expects
        // its own.
        hit->translateCoordinatesFrom(x, y, this, event->win_x, event->win_y);
        event->win_x = static_cast<int16_t>(x);
        event->win_y = static_cast<int16_t>(y);
        hit->handle(this, FXSEL(SEL_ENTER, 0), event);
        return hit->handle(this, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), event);
    }
    return 1;
}

int32_t FXMenubar::onButtonRelease(FXObject*, FXSelector, void* argument) {
    // A release after a drag closes the menu. A plain click, without movement, leaves it open.
    if (static_cast<const FXEvent*>(argument)->moved) {
        handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    }
    return 1;
}

int32_t FXMenubar::focusAlong(bool forward) {
    if (active_ == nullptr) {
        return 0;
    }
    const auto accepts = [this](FXWindow* child) {
        return child->isEnabled() && handle(child, FXSEL(SEL_COMMAND, ID_POST), kProbe) != 0;
    };
    // Kept apart from active_, which onCmdPost changes during the walk. With titles A, B, C, D and
    // C active, going forward tries D, then A and B, and stops before C.
    FXWindow* start = active_;
    for (FXWindow* child = forward ? start->getNext() : start->getPrev(); child != nullptr;
         child = forward ? child->getNext() : child->getPrev()) {
        if (accepts(child)) {
            return 1;
        }
    }
    for (FXWindow* child = forward ? getFirst() : getLast(); child != nullptr && child != start;
         child = forward ? child->getNext() : child->getPrev()) {
        if (accepts(child)) {
            return 1;
        }
    }
    return 0;
}

int32_t FXMenubar::onFocusNext(FXObject*, FXSelector, void*) {
    return focusAlong(true);
}

int32_t FXMenubar::onFocusPrev(FXObject*, FXSelector, void*) {
    return focusAlong(false);
}

int32_t FXMenubar::onHotKeyPress(FXObject*, FXSelector, void*) {
    // Nothing happens on the press, since it is not yet known whether Alt will be released alone.
    return 0;
}

int32_t FXMenubar::onHotKeyRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    // Alt used together with another key must not activate the bar. F10 does not go through this
    // test.
    if ((event->code == KEY_Alt_L || event->code == KEY_Alt_R) && (event->state & kAltAlone) == 0) {
        return 0;
    }
    if (active_ != nullptr && active_->isActive()) {
        handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), kProbe);
        return 1;
    }
    clearFlags(FLAG_ACTIVE);
    active_ = nullptr;
    // The first enabled title that answers the post becomes active. If none does, active_ stays
    // null and the key still counts as handled.
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->isEnabled() && child->handle(this, FXSEL(SEL_COMMAND, ID_POST), kProbe) != 0) {
            active_ = child;
            child->handle(this, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0), kProbe);
            grabRule();
            break;
        }
    }
    return 1;
}

int32_t FXMenubar::onCmdPost(FXObject* sender, FXSelector, void* argument) {
    auto* title = dynamic_cast<FXWindow*>(sender);
    int32_t result = 0;
    if (title == nullptr) {
        return 0;
    }
    // Posting the title that is already active changes no title and gives 0, though a non-null
    // argument still marks the popup as active in the shell.
    if (title != active_) {
        const int32_t ok = title->handle(this, FXSEL(SEL_COMMAND, ID_POST), kProbe);
        bool hadKeyboard = false;
        int32_t open = 0;
        // With a non-null argument the old title is let go only if the new one accepted, so a
        // refusal leaves the current menu alone. A null argument lets it go in either case.
        if (active_ != nullptr && (argument == nullptr || ok != 0)) {
            // Asked before the unpost, which may end the keyboard grab; the new title is told the
            // answer below.
            hadKeyboard = active_->grabbedKeyboard();
            open = active_->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
        }
        if (ok != 0) {
            if (argument != nullptr && open != 0) {
                // A menu was open: it moves to the new title.
                result = title->handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
                if (result != 0) {
                    active_ = title;
                }
            } else {
                active_ = title;
                if (argument != nullptr) {
                    title->handle(this, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0),
                                  hadKeyboard ? kProbe : nullptr);
                    grabRule();
                }
                result = ok;
            }
        }
    }
    FXWindow* shell = getShell();
    if (argument != nullptr && shell != nullptr) {
        shell->setPopupActive(true);
    }
    return result;
}

int32_t FXMenubar::onCmdUnpost(FXObject*, FXSelector, void* argument) {
    if (active_ != nullptr) {
        active_->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), argument);
        // The title decides whether it gives up its active state, and it is forgotten only once it
        // has.
        if (!active_->isActive()) {
            active_ = nullptr;
        }
    }
    if (FXWindow* shell = getShell()) {
        shell->setPopupActive(false);
    }
    return 1;
}
