/*
 * Runs the two kinds of entry that open a popup pane: the cascade inside a pane, which opens
 * beside itself, and the title in a bar, which opens beneath itself. Pointer, timer and key
 * handlers do not open panes directly but send ID_POST and ID_UNPOST, to the entry itself or to
 * its parent, and the argument's being null or not changes what those messages do. Keys go to an
 * open pane before the entry reads them, so the innermost open pane has the first say. The
 * cascades share one arrow image, counted by how many of them are created.
 */
#include "toolkit/menu/fx_menu_cascade.h"

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/window/fx_popup.h"

namespace {

const FXMapEntry FXMenuCascadeMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXMenuCascade::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXMenuCascade::onLeave),
    FXMAPFUNC(SEL_MENU_ITEM_ACTIVATE, 0, FXMenuCascade::onActivate),
    FXMAPFUNC(SEL_MENU_ITEM_DEACTIVATE, 0, FXMenuCascade::onDeactivate),
    FXMAPFUNC(SEL_TIMEOUT, ID_MENUTIMER, FXMenuCascade::onTimeout),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMenuCascade::onButtonPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXMenuCascade::onButtonPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXMenuCascade::onButtonPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMenuCascade::onButtonRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXMenuCascade::onButtonRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXMenuCascade::onButtonRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXMenuCascade::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXMenuCascade::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXMenuCascade::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXMenuCascade::onHotKeyRelease),
    FXMAPFUNC(SEL_COMMAND, ID_POST, FXMenuCascade::onCmdPost),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXMenuCascade::onCmdUnpost),
};

const FXMapEntry FXMenuTitleMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXMenuTitle::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXMenuTitle::onLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMenuTitle::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMenuTitle::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXMenuTitle::onOtherButton),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXMenuTitle::onOtherButton),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXMenuTitle::onOtherButton),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXMenuTitle::onOtherButton),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXMenuTitle::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXMenuTitle::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXMenuTitle::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXMenuTitle::onHotKeyRelease),
    FXMAPFUNC(SEL_MENU_ITEM_ACTIVATE, 0, FXMenuTitle::onActivate),
    FXMAPFUNC(SEL_MENU_ITEM_DEACTIVATE, 0, FXMenuTitle::onDeactivate),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXMenuTitle::onFocusNext),
    FXMAPFUNC(SEL_COMMAND, ID_POST, FXMenuTitle::onCmdPost),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXMenuTitle::onCmdUnpost),
};

// The number of cascades holding a share of gArrow. The arrow can outlive a count of zero, because
// detach lowers the count without deleting the image.
int32_t gCascades = 0;
FXImage* gArrow = nullptr;

bool PaneShown(const FXPopup* pane) {
    return pane != nullptr && pane->shown();
}

// The point of the entry's parent in root coordinates asked of the shown pane.
bool PaneContains(const FXWindow* entry, const FXPopup* pane, int32_t parentX, int32_t parentY) {
    if (!PaneShown(pane)) {
        return false;
    }
    // mapToRoot works in place on 16-bit coordinates, hence the narrowed copies.
    int16_t x = static_cast<int16_t>(parentX);
    int16_t y = static_cast<int16_t>(parentY);
    entry->getParent()->mapToRoot(x, y);
    return pane->contains(x, y);
}

// The right and bottom edges are outside: an entry at x = 10 with width 24 covers 10 to 33.
bool InsideEntry(const FXWindow* entry, int32_t parentX, int32_t parentY) {
    return parentX >= entry->getX() && parentX < entry->getX() + entry->getWidth() &&
           parentY >= entry->getY() && parentY < entry->getY() + entry->getHeight();
}

// For a cascade among the pane's entries the message also closes its own pane, so one call can
// fold up a nested chain.
void DeactivateActiveEntry(FXWindow* sender, FXPopup* pane) {
    FXWindow* active = pane->findActiveChild();
    if (active != nullptr) {
        active->handle(sender, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
    }
}

// The key offered to the pane as a copy: the popup turns unclaimed keys into Alt keys in the
// record it gets, and the entry still reads the key as it was typed.
int32_t OfferCopy(FXWindow* pane, FXSelector selector, void* argument) {
    FXEvent copy = *static_cast<const FXEvent*>(argument);
    return pane->handle(pane, selector, &copy) != 0 ? 1 : 0;
}

}  // namespace

FXIMPLEMENT(FXMenuCascade, FXMenuCaption, FXMenuCascadeMap, ARRAYNUMBER(FXMenuCascadeMap))
FXIMPLEMENT(FXMenuTitle, FXMenuCaption, FXMenuTitleMap, ARRAYNUMBER(FXMenuTitleMap))

FXImage* FXMenuCascade::arrowImage() {
    return gArrow;
}

int32_t FXMenuCascade::createdCount() {
    return gCascades;
}

FXMenuCascade::FXMenuCascade() {
    setFlags(FLAG_ENABLED);
}

FXMenuCascade::FXMenuCascade(FXWindow* parent, const FXString& text, FXIcon* icon, FXPopup* pane,
                             uint32_t options)
    : FXMenuCaption(parent, text, icon, options | JUSTIFY_LEFT | JUSTIFY_TOP | ICON_BEFORE_TEXT),
      pane_(pane) {
    setFlags(FLAG_ENABLED);
    // Keeps the caption clear of the 16 pixels at the right where layout places the arrow.
    padright_ = 16;
}

FXMenuCascade::~FXMenuCascade() {
    // The timeout has this object as its target, so it must be gone before the object is.
    removeTimer();
    if (isCreated()) {
        countCreated(false);
    }
    if ((getOptions() & ENTRY_OWNS_PANE) != 0) {
        delete pane_;
    }
    // The pointer is left as an all-ones address, not null, so a null test on a destroyed entry
    // would not stop a use of it.
    pane_ = reinterpret_cast<FXPopup*>(~uintptr_t{0});
}

void FXMenuCascade::removeTimer() {
    if (timer_) {
        getApp()->removeTimeout(timer_);
        // Clearing the handle makes a second call harmless and lets onEnter start a new timer.
        timer_ = FXTimer{};
    }
}

// The arrow is shared while any cascade holds a share: a share is taken when a cascade becomes
// created and given back when it stops being created, so creating twice or detaching and
// creating again never frees the arrow in use nor makes a second one.
void FXMenuCascade::countCreated(bool created) {
    if (created == counted_) {
        return;
    }
    counted_ = created;
    if (created) {
        // With two cascades, the first create takes the count from 0 to 1 and makes the arrow, the
        // second takes it to 2, and the destroy that brings it from 1 back to 0 deletes it. The
        // null test covers a last cascade that was detached: the count is 0 but the arrow still
        // exists and is used again.
        if (gCascades++ == 0 && gArrow == nullptr) {
            gArrow = getApp()->getImageByData(fxMenuArrowArt.data, fxMenuArrowArt.size,
                                              IMAGE_ALPHA | IMAGE_OPAQUE_BLEND);
            fxcreatepart(gArrow);
        }
    } else if (--gCascades == 0) {
        getApp()->deleteResource(gArrow);
        gArrow = nullptr;
    }
}

void FXMenuCascade::save(FXStream& store) const {
    FXMenuCaption::save(store);
    store.saveObject(pane_);
}

void FXMenuCascade::load(FXStream& store) {
    FXMenuCaption::load(store);
    fxloadobject(store, pane_);
}

void FXMenuCascade::create() {
    // The arrow comes first, so that it is there for the layout and painting of the created entry.
    countCreated(true);
    FXMenuCaption::create();
    fxcreatepart(pane_);
}

void FXMenuCascade::detach() {
    removeTimer();
    // A detached cascade gives back its share; the arrow stays for the others.
    if (counted_) {
        // Lowered by hand because countCreated(false) would delete the arrow on reaching zero.
        // With counted_ cleared, a later destroy does not give the share back twice.
        counted_ = false;
        --gCascades;
    }
    FXMenuCaption::detach();
    fxdetachpart(pane_);
}

void FXMenuCascade::destroy() {
    removeTimer();
    // A pane the entry does not own is left alone here, since others may still use it.
    if ((getOptions() & ENTRY_OWNS_PANE) != 0 && pane_ != nullptr) {
        pane_->destroy();
    }
    countCreated(false);
    FXMenuCaption::destroy();
}

void FXMenuCascade::layout() {
    FXMenuCaption::layout();
    if (gArrow != nullptr) {
        arw_ = static_cast<int16_t>(gArrow->getWidth());
        // The image is three frames of equal height stacked vertically, so one frame is a third of
        // it. An entry 120 wide and 20 high with a frame 8 high gets its arrow at x = 104, y = 6.
        arh_ = static_cast<int16_t>(gArrow->getHeight() / 3);
        arx_ = static_cast<int16_t>(getWidth() - 16);
        ary_ = static_cast<int16_t>(padtop_ < getHeight() ? (getHeight() - arh_) / 2 : padtop_);
    }
}

int32_t FXMenuCascade::getIconWidth() {
    const int32_t w = icon_ != nullptr ? icon_->getWidth() : 0;
    // At least 22 pixels are reserved even without an icon, so that captions of entries with small
    // icons and with none start in the same column. An icon 16 wide counts as 22, one 32 wide as
    // 32.
    return w < 22 ? 22 : w;
}

void FXMenuCascade::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    FXRegion rest(rectangle);
    const FXColor back = drawIconAndCaption(dc, rectangle, rest);
    if (gArrow != nullptr) {
        dc->setBackground(back);
        const int32_t frame = gArrow->getHeight() / 3;
        // Frames from top to bottom are plain, active and disabled; an image 24 high is read from
        // row 0, 8 or 16. Disabled is tested first and wins over active.
        const int32_t source = !isEnabled() ? 2 * frame : (isActive() ? frame : 0);
        dc->setForeground(back);
        // The arrow is blended over what is already there, so its rectangle needs the back colour
        // first; without it, pixels of the previous state would show through.
        dc->fillRectangle(arx_, ary_, arw_, arh_);
        dc->drawImagePartBlended(FXRectangle{arx_, ary_, arw_, arh_}, gArrow, 0, source, 0);
        rest -= FXRegion(arx_, ary_, arw_, arh_);
    }
    if (!isWindowless()) {
        dc->setForeground(back);
        dc->fillRegion(rest);
    }
}

// The open pane counts as part of the entry. onLeave relies on this to keep the entry active when
// the pointer moves from it into its pane.
bool FXMenuCascade::contains(int32_t parentX, int32_t parentY) const {
    return InsideEntry(this, parentX, parentY) || PaneContains(this, pane_, parentX, parentY);
}

int32_t FXMenuCascade::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    if (!isEnabled()) {
        return 1;
    }
    // Entering highlights at once but opens the pane only after the menu pause, through onTimeout.
    // A timer already running is kept, not restarted.
    if (!timer_) {
        timer_ = getApp()->addTimeout(getApp()->getMenuPause(), this, ID_MENUTIMER);
    }
    FXWindow* active = getParent()->findActiveChild();
    if (active != nullptr && active != this) {
        // The old sibling is deactivated before this entry activates, which closes its pane if it
        // is a cascade and leaves one highlight in the parent.
        active->handle(this, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
    }
    handle(this, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0), nullptr);
    getParent()->handle(sender, selector, argument);
    return 1;
}

int32_t FXMenuCascade::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    // Leaving before the pause has run out cancels the opening, so a pointer sweeping down a menu
    // does not open the panes it passes.
    removeTimer();
    const auto* event = static_cast<const FXEvent*>(argument);
    int32_t x = event->win_x;
    int32_t y = event->win_y;
    // The event is in this entry's coordinates while contains expects the parent's.
    getParent()->translateCoordinatesFrom(x, y, this, event->win_x, event->win_y);
    if (!contains(x, y)) {
        handle(this, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
    }
    return 1;
}

int32_t FXMenuCascade::onActivate(FXObject*, FXSelector, void* argument) {
    // A null argument activates; with any other the message is claimed and nothing changes.
    if (argument == nullptr) {
        setActive(true);
    }
    return 1;
}

int32_t FXMenuCascade::onDeactivate(FXObject*, FXSelector, void*) {
    // Unposting also drops a pending timer, so the pane cannot open after the highlight has gone.
    handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    setActive(false);
    return 1;
}

int32_t FXMenuCascade::onTimeout(FXObject*, FXSelector, void*) {
    // The timer is spent once it fires. Left set, the handle would keep onEnter from starting the
    // next one.
    timer_ = FXTimer{};
    if (isActive()) {
        handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

int32_t FXMenuCascade::onButtonPress(FXObject*, FXSelector, void*) {
    if (!isEnabled()) {
        return 0;
    }
    handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    return 1;
}

int32_t FXMenuCascade::onButtonRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // A press, drag and release ends the menu through the parent; a plain click has moved unset
    // and leaves the pane open.
    if (static_cast<const FXEvent*>(argument)->moved) {
        getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), argument);
    }
    return 1;
}

int32_t FXMenuCascade::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // The open pane goes first. Its active entry may be a cascade doing the same, so a Left closes
    // the innermost pane and is claimed there, and the outer ones stay open.
    if (PaneShown(pane_) && OfferCopy(pane_, selector, argument)) {
        return 1;
    }
    (void)sender;
    switch (static_cast<const FXEvent*>(argument)->code) {
        case KEY_Left:
        case KEY_KP_Left:
            if (PaneShown(pane_)) {
                removeTimer();
                pane_->popdown();
                return 1;
            }
            return 0;
        case KEY_Right:
        case KEY_KP_Right:
            // With the pane open, Right has already been refused by it and goes back unclaimed, so
            // a caller further out can use it, such as a title moving along its bar. With the pane
            // closed it opens it, just as Return does.
            if (PaneShown(pane_)) {
                return 0;
            }
            [[fallthrough]];
        case KEY_Return:
        case KEY_KP_Enter:
            handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
            // Tested again because posting does nothing when the entry has no pane. The key is
            // claimed in either case.
            if (PaneShown(pane_)) {
                pane_->handle(pane_, FXSEL(SEL_FOCUS_NEXT, 0), nullptr);
            }
            return 1;
        default:
            return 0;
    }
}

int32_t FXMenuCascade::onKeyRelease(FXObject*, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    if (PaneShown(pane_) && OfferCopy(pane_, selector, argument)) {
        return 1;
    }
    // These releases are swallowed without action: the work was done on the press, and passing
    // them on could set off something else.
    switch (static_cast<const FXEvent*>(argument)->code) {
        case KEY_Return:
        case KEY_KP_Enter:
        case KEY_Left:
        case KEY_Right:
        case KEY_KP_Left:
        case KEY_KP_Right:
            return 1;
        default:
            return 0;
    }
}

int32_t FXMenuCascade::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    // Focus moves even to a disabled entry; the enabled test guards only the opening.
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

int32_t FXMenuCascade::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXMenuCascade::onCmdPost(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        return 1;
    }
    // A click or key may come before the pause is over; dropping the timer avoids a second post.
    removeTimer();
    if (pane_ != nullptr && !pane_->shown()) {
        int16_t x = static_cast<int16_t>(getWidth());
        // The pane starts at the entry's right edge, one pixel above its top. An entry 120 wide at
        // root (200, 80) opens its pane at (320, 79).
        int16_t y = -1;
        mapToRoot(x, y);
        auto* parentPane = dynamic_cast<FXPopup*>(getParent());
        // Inside another pane the grab owner is handed down, so a chain of nested panes shares one
        // owner; elsewhere the parent itself is the owner.
        FXWindow* owner = parentPane != nullptr ? parentPane->getGrabOwner() : getParent();
        pane_->popup(owner, x, y, 0, 0);
        // An entry still highlighted from the last time the pane was open is cleared.
        DeactivateActiveEntry(this, pane_);
    }
    return 1;
}

int32_t FXMenuCascade::onCmdUnpost(FXObject*, FXSelector, void*) {
    removeTimer();
    if (PaneShown(pane_)) {
        pane_->popdown();
    }
    return 1;
}

FXMenuTitle::FXMenuTitle() = default;

FXMenuTitle::FXMenuTitle(FXWindow* parent, const FXString& text, FXIcon* icon, FXPopup* pane,
                         uint32_t options)
    : FXMenuCaption(parent, text, icon, options), pane_(pane) {
    setFlags(FLAG_ENABLED);
    textColor_ = getApp()->getColor(FX_COLOR_FORE);
}

FXMenuTitle::~FXMenuTitle() {
    if ((getOptions() & ENTRY_OWNS_PANE) != 0) {
        delete pane_;
    }
    pane_ = reinterpret_cast<FXPopup*>(~uintptr_t{0});
}

void FXMenuTitle::save(FXStream& store) const {
    FXMenuCaption::save(store);
    store.saveObject(pane_);
}

void FXMenuTitle::load(FXStream& store) {
    FXMenuCaption::load(store);
    fxloadobject(store, pane_);
}

void FXMenuTitle::create() {
    FXMenuCaption::create();
    fxcreatepart(pane_);
}

void FXMenuTitle::detach() {
    FXMenuCaption::detach();
    fxdetachpart(pane_);
}

void FXMenuTitle::destroy() {
    if ((getOptions() & ENTRY_OWNS_PANE) != 0 && pane_ != nullptr) {
        pane_->destroy();
    }
    FXMenuCaption::destroy();
}

int32_t FXMenuTitle::getDefaultWidth() {
    const int32_t text = label_.empty() ? 0 : font_->getTextWidth(label_);
    int32_t icon = icon_ != nullptr ? icon_->getWidth() : 0;
    if (icon != 0 && text != 0) {
        // The gap of 5 applies when icon and text are both present. Text of 40 with an icon of 16
        // gives 40 + 21 + 12 = 73.
        icon += 5;
    }
    return text + icon + 12;
}

int32_t FXMenuTitle::getDefaultHeight(int32_t) {
    const int32_t text = label_.empty() ? 0 : font_->getFontHeight();
    const int32_t icon = icon_ != nullptr ? icon_->getHeight() : 0;
    return (text > icon ? text : icon) + 4;
}

void FXMenuTitle::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp()->getTheme();
    // A theme that answers true has painted the title itself; otherwise the caption's own painting
    // is used.
    if (theme != nullptr && theme->drawMenuTitle(dc, this)) {
        return;
    }
    FXMenuCaption::drawDefault(dc, rectangle);
}

bool FXMenuTitle::contains(int32_t parentX, int32_t parentY) const {
    return InsideEntry(this, parentX, parentY) || PaneContains(this, pane_, parentX, parentY);
}

int32_t FXMenuTitle::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    if (isEnabled()) {
        // The title does not open its pane on entry; it tells its parent, which sees this title as
        // the sender. The 1 is a non-null mark, not an address, and must not be read through.
        getParent()->handle(this, FXSEL(SEL_COMMAND, ID_POST), reinterpret_cast<void*>(1));
    }
    update();
    return 1;
}

int32_t FXMenuTitle::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    // While the pane is open the title stays active, so the pointer can travel into the pane.
    if (isEnabled() && isActive() && !PaneShown(pane_)) {
        getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), reinterpret_cast<void*>(1));
    }
    update();
    return 1;
}

int32_t FXMenuTitle::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // The target may claim the press, and then the pane neither opens nor closes.
    if (forward(FXSEL(SEL_LEFT_BUTTON_PRESS, 0), argument) != 0) {
        return 1;
    }
    // The press works as a toggle: an open pane is closed through the parent, a closed one is
    // opened by the title itself.
    if (PaneShown(pane_)) {
        getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), reinterpret_cast<void*>(1));
    } else {
        handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

int32_t FXMenuTitle::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // The forward stands first in the condition so that the target gets the release whether or not
    // the pointer moved.
    if (forward(FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), argument) == 0 &&
        static_cast<const FXEvent*>(argument)->moved) {
        getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), argument);
    }
    return 1;
}

int32_t FXMenuTitle::offerToShell(FXSelector selector, FXEvent* event) {
    FXWindow* shell = getShell();
    FXAccelTable* table = shell != nullptr ? shell->getAccelTable() : nullptr;
    if (table == nullptr) {
        return 0;
    }
    // Works on a copy, so the caller's event keeps the key as typed.
    FXEvent key = *event;
    // A printable key without Control is looked up as if Alt were held: with the keyboard grabbed,
    // a plain f finds the entry for Alt+F. Space and control characters are not above u' ' and go
    // through unchanged.
    if ((key.state & KEY_CONTROL_MASK) == 0 && !key.text.empty() && key.text.text()[0] > u' ') {
        key.code &= ~0x8000u;
        key.state |= KEY_ALT_MASK;
    }
    return table->handle(this, selector, &key) != 0 ? 1 : 0;
}

int32_t FXMenuTitle::onKeyPress(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    // The target and the pane are asked only for an enabled title, but the arrow keys below work
    // for a disabled one too, so the user is not stuck on it.
    if (isEnabled()) {
        if (forward(FXSEL(SEL_KEY_PRESS, 0), argument) != 0) {
            return 1;
        }
        if (PaneShown(pane_) && OfferCopy(pane_, selector, argument)) {
            return 1;
        }
    }
    FXWindow* bar = getParent();
    switch (event->code) {
        case KEY_Left:
        case KEY_KP_Left:
        case KEY_Right:
        case KEY_KP_Right: {
            const bool right = event->code == KEY_Right || event->code == KEY_KP_Right;
            bar->handle(this, FXSEL(right ? SEL_FOCUS_NEXT : SEL_FOCUS_PREVIOUS, 0), argument);
            FXWindow* now = bar->findActiveChild();
            if (now != nullptr) {
                // Sent to whichever title is active after the move. If its pane is open,
                // onFocusNext moves into the pane; if not, it answers 0 and just the title is
                // highlighted.
                now->handle(this, FXSEL(SEL_FOCUS_NEXT, 0), nullptr);
            }
            return 1;
        }
        default:
            // Keys for an open pane stay out of the shell's table, as do keys that reach a title
            // not holding the keyboard.
            if (PaneShown(pane_) || !grabbedKeyboard()) {
                return 0;
            }
            return offerToShell(selector, event);
    }
}

int32_t FXMenuTitle::onKeyRelease(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (isEnabled()) {
        if (forward(FXSEL(SEL_KEY_RELEASE, 0), argument) != 0) {
            return 1;
        }
        if (PaneShown(pane_) && OfferCopy(pane_, selector, argument)) {
            return 1;
        }
        switch (event->code) {
            case KEY_Return:
            case KEY_KP_Enter:
            case KEY_Up:
            case KEY_Down:
            case KEY_KP_Up:
            case KEY_KP_Down:
                // For a title these keys act on release. The pane is posted first because
                // onFocusNext refuses a pane that is not shown.
                handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
                handle(this, FXSEL(SEL_FOCUS_NEXT, 0), nullptr);
                return 1;
            case KEY_Left:
            case KEY_Right:
            case KEY_KP_Left:
            case KEY_KP_Right:
                return 1;
            case KEY_Escape:
                // Escape and F10 differ in the argument alone. In onCmdUnpost, null closes an open
                // pane but leaves the title active, while non-null drops the highlight and the
                // keyboard grab as well.
                getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
                return 1;
            case KEY_F10:
                getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST),
                                    reinterpret_cast<void*>(1));
                return 1;
            default:
                break;
        }
    }
    return offerToShell(selector, event);
}

int32_t FXMenuTitle::onHotKeyPress(FXObject*, FXSelector, void*) {
    if (isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
        handle(this, FXSEL(SEL_FOCUS_NEXT, 0), nullptr);
    }
    return 1;
}

int32_t FXMenuTitle::onOtherButton(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXMenuTitle::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXMenuTitle::onActivate(FXObject*, FXSelector, void* argument) {
    if (isActive()) {
        return 0;
    }
    setFlags(FLAG_ACTIVE);
    // The keyboard is grabbed only for a non-null argument; a null one highlights the title and
    // leaves the keyboard where it is.
    if (argument != nullptr && !grabbedKeyboard()) {
        grabKeyboard();
    }
    update();
    return 1;
}

int32_t FXMenuTitle::onDeactivate(FXObject*, FXSelector, void*) {
    if (!isActive()) {
        return 0;
    }
    clearFlags(FLAG_ACTIVE);
    // Giving up the highlight gives up the grab too; otherwise keys would keep coming to an
    // inactive title.
    if (grabbedKeyboard()) {
        ungrabKeyboard();
    }
    update();
    return 1;
}

int32_t FXMenuTitle::onFocusNext(FXObject*, FXSelector, void*) {
    if (!PaneShown(pane_)) {
        return 0;
    }
    // The old highlight goes first, so that the pane does not have two active entries once it
    // moves its focus.
    DeactivateActiveEntry(this, pane_);
    return pane_->handle(this, FXSEL(SEL_FOCUS_NEXT, 0), nullptr);
}

int32_t FXMenuTitle::onCmdPost(FXObject*, FXSelector, void* argument) {
    // The parent is notified below with a non-null argument; returning here keeps such a message
    // from opening the pane if it is sent on to a title.
    if (argument != nullptr) {
        return 1;
    }
    if (pane_ != nullptr && !pane_->shown()) {
        int16_t x = 0;
        // The pane overlaps the title's last row by one pixel. A title 22 high at root (40, 10)
        // opens its pane at (40, 31).
        int16_t y = static_cast<int16_t>(getHeight() - 1);
        mapToRoot(x, y);
        pane_->popup(getParent(), x, y, 0, 0);
        DeactivateActiveEntry(this, pane_);
        getParent()->handle(this, FXSEL(SEL_COMMAND, ID_POST), reinterpret_cast<void*>(1));
    }
    // Reached without a pane or with one already open too, so a title with no pane still becomes
    // active and takes the keyboard.
    setFlags(FLAG_ACTIVE);
    if (!grabbedKeyboard()) {
        grabKeyboard();
    }
    update();
    return 1;
}

int32_t FXMenuTitle::onCmdUnpost(FXObject*, FXSelector, void* argument) {
    if (PaneShown(pane_)) {
        // Done while the pane is still shown, so a cascade open inside it closes its own pane
        // first.
        DeactivateActiveEntry(this, pane_);
        pane_->popdown();
        update();
        // Closing goes in two steps when the argument is null: the first call closes the pane and
        // answers 1 with the title still active, the next finds no pane, drops the highlight and
        // the grab, and answers 0. A non-null argument does both at once and answers 0.
        if (argument == nullptr) {
            return 1;
        }
    }
    clearFlags(FLAG_ACTIVE);
    if (grabbedKeyboard()) {
        ungrabKeyboard();
    }
    update();
    return 0;
}
