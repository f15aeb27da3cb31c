/*
 * Shows a pane beside a button and takes it down again, keeping the pointer and keyboard grabs in
 * step with it. Presses, Return, the hotkey, focus loss and a lost grab all send ID_POST or
 * ID_UNPOST to the button itself, so showing and hiding happen in those two handlers alone.
 * Posting works out the pane's place in root coordinates, and the posted flag it sets steers later
 * events and the drawing. While the pane is up, leaving the button and moving the pointer decide
 * who holds the pointer grab. Drawing goes to the theme first where the options ask for it, else
 * to the built-in look.
 */
#include "toolkit/layout/fx_menu_button.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_value_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/window/fx_popup.h"

namespace {

// Keys have two pairs of entries: those under id 0 go through the pane and the target first, while
// those under ID_HOTKEY act on the button directly.
const FXMapEntry FXMenuButtonMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXMenuButton::onUpdate),
    FXMAPFUNC(SEL_ENTER, 0, FXMenuButton::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXMenuButton::onLeave),
    FXMAPFUNC(SEL_MOTION, 0, FXMenuButton::onMotion),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXMenuButton::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXMenuButton::onFocusOut),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXMenuButton::onUngrabbed),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMenuButton::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMenuButton::onLeftBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXMenuButton::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXMenuButton::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXMenuButton::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXMenuButton::onHotKeyRelease),
    FXMAPFUNC(SEL_COMMAND, ID_POST, FXMenuButton::onCmdPost),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXMenuButton::onCmdUnpost),
};
// Chooses double edges over single ones in drawDefault. It has an effect only together with one of
// the 0x3000 bits, since without them no edge is drawn at all.
constexpr uint32_t kThickFrame = 0x4000;

// The key offered to the pane as a copy: the popup turns unclaimed keys into Alt keys in the
// record it gets, and the entry still reads the key as it was typed.
int32_t OfferCopy(FXWindow* pane, FXSelector selector, void* argument) {
    FXEvent copy = *static_cast<const FXEvent*>(argument);
    return pane->handle(pane, selector, &copy) != 0 ? 1 : 0;
}

}  // namespace

FXIMPLEMENT(FXMenuButton, FXLabel, FXMenuButtonMap, ARRAYNUMBER(FXMenuButtonMap))

FXMenuButton::FXMenuButton() = default;

// The pane may be null: the button then still sends its post and unpost messages to the target but
// shows nothing. Only the pointer is kept here.
FXMenuButton::FXMenuButton(FXWindow* parent, const FXString& text, FXIcon* icon, FXPopup* popup,
                           uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, icon, options, x, y, w, h, padleft, padright, padtop, padbottom),
      pane_(popup) {
    setFlags(FLAG_BUFFERED);
}

FXMenuButton::~FXMenuButton() {
    // The pane is not deleted here, so its lifetime is the business of whoever else holds it. All
    // ones is not null, so a destroyed button does not pass for one that merely has no pane.
    pane_ = reinterpret_cast<FXPopup*>(~uintptr_t{0});
}

void FXMenuButton::setPosted(bool posted) {
    // Changes only the flag and so the look. The pane and the grabs are left as they are; showing
    // or hiding the pane takes ID_POST or ID_UNPOST.
    fxrepaintvalue(this, posted_, posted ? 1u : 0u);
}

void FXMenuButton::changeStyle(uint32_t mask, uint32_t value) {
    restyle(mask, value, false);
}

// load reads in exactly this order: the label's part, the pane, then the two offsets. A change
// here needs the same change there. The posted flag is not stored.
void FXMenuButton::save(FXStream& store) const {
    FXLabel::save(store);
    store.saveObject(pane_);
    store << offsetX_ << offsetY_;
}

void FXMenuButton::load(FXStream& store) {
    FXLabel::load(store);
    fxloadobject(store, pane_);
    store >> offsetX_ >> offsetY_;
}

void FXMenuButton::create() {
    FXLabel::create();
    fxcreatepart(pane_);
}

void FXMenuButton::detach() {
    FXLabel::detach();
    fxdetachpart(pane_);
}

// The box the arrow is placed in: 5 by 11 when it points sideways, 11 by 5 when it points up or
// down. The triangles in drawDefault are built on these numbers, so both must change together.
void FXMenuButton::arrowSize(int32_t& w, int32_t& h) const {
    const uint32_t o = getOptions();
    if ((o & PULLDOWN_NOARROWS) != 0) {
        w = h = 0;
    } else if ((o & PULLDOWN_MASK) == PULLDOWN_LEFT || (o & PULLDOWN_MASK) == PULLDOWN_RIGHT) {
        w = 5;
        h = 11;
    } else {
        w = 11;
        h = 5;
    }
}

// An icon takes the arrow's place, so its size counts even with PULLDOWN_NOARROWS.
void FXMenuButton::markSize(int32_t& w, int32_t& h) const {
    if (icon_ != nullptr) {
        w = icon_->getWidth();
        h = icon_->getHeight();
    } else {
        arrowSize(w, h);
    }
}

// True when the pane takes over the button's whole length on the axis of the two given directions.
// The button must then be at least as long as the pane wants to be. It is false without a pane,
// which lets defaultSize use the pane unchecked.
bool FXMenuButton::paneSpans(uint32_t side, uint32_t other) const {
    const uint32_t o = getOptions();
    const uint32_t drop = o & PULLDOWN_MASK;
    return (o & PULLDOWN_ATTACH_MASK) == PULLDOWN_ATTACH_BOTH && pane_ != nullptr &&
           (drop == side || drop == other);
}

int32_t FXMenuButton::getDefaultWidth() {
    return defaultSize(true);
}

int32_t FXMenuButton::getDefaultHeight(int32_t) {
    return defaultSize(false);
}

int32_t FXMenuButton::defaultSize(bool width) {
    const uint32_t o = getOptions();
    if ((o & PULLDOWN_THEMED) != 0) {
        // A themed button asks for 15 both ways; icon, text, padding and border do not count.
        return 15;
    }
    int32_t w = 0;
    int32_t h = 0;
    markSize(w, h);
    if (width) {
        if ((o & (ICON_AFTER_TEXT | ICON_BEFORE_TEXT)) != 0 && !label_.empty()) {
            w += 4;
        }
        // With a downward arrow, no icon placement bits, pads of 3 and 3 and a border of 2 this
        // gives 11 + 6 + 4 = 21. A spanning pane with a default width of 120 raises it to 120.
        w += padleft_ + padright_ + 2 * border_;
        return paneSpans(PULLDOWN_DOWN, PULLDOWN_UP) ? std::max(w, pane_->getDefaultWidth()) : w;
    }
    h += padtop_ + padbottom_ + 2 * border_;
    return paneSpans(PULLDOWN_LEFT, PULLDOWN_RIGHT) ? std::max(h, pane_->getDefaultHeight()) : h;
}

bool FXMenuButton::canFocus() const {
    return false;
}

void FXMenuButton::killFocus() {
    FXLabel::killFocus();
    // Sent even when nothing is posted; the handler then only tells the target.
    handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
}

// Needs a pane: it is not checked here, and onCmdPost calls this only after its own check. The
// result is in root coordinates.
void FXMenuButton::popupRectangle(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    int16_t rx = 0;
    int16_t ry = 0;
    mapToRoot(rx, ry);
    // Widened from 16 bits before the sizes and offsets are added, so the sums below are made in
    // 32 bits.
    x = rx;
    y = ry;
    const int32_t rootHeight = getRoot()->getHeight();
    const bool shrink = (pane_->getOptions() & POPUP_SHRINKWRAP) != 0;
    w = shrink ? pane_->getDefaultWidth() : pane_->getWidth();
    h = shrink ? pane_->getDefaultHeight() : pane_->getHeight();
    const uint32_t attach = getOptions() & PULLDOWN_ATTACH_MASK;
    // Along the button: its near edge, far edge, centre or its whole length.
    const auto align = [attach](int32_t& start, int32_t& size, int32_t buttonSize) {
        // For a button at 50 with length 100 and a pane of 160, the far edge gives 50 - 60 = -10,
        // the centre 50 - 30 = 20, and the whole length keeps 50 and cuts the pane to 100. The
        // near edge changes nothing.
        if (attach == PULLDOWN_ATTACH_BOTH) {
            size = buttonSize;
        } else if (attach == PULLDOWN_ATTACH_FAR) {
            start += buttonSize - size;
        } else if (attach == PULLDOWN_ATTACH_CENTER) {
            start += (buttonSize - size) / 2;
        }
    };
    // The offset pointing away from the button is a gap, so it is added to the right and below but
    // subtracted to the left and above. The other offset is simply added after the alignment.
    switch (getOptions() & PULLDOWN_MASK) {
        case PULLDOWN_RIGHT:
            align(y, h, getHeight());
            x += getWidth() + offsetX_;
            y += offsetY_;
            break;
        case PULLDOWN_LEFT:
            align(y, h, getHeight());
            x = x - offsetX_ - w;
            y += offsetY_;
            break;
        case PULLDOWN_UP:
            align(x, w, getWidth());
            x += offsetX_;
            y = y - offsetY_ - h;
            break;
        default: {
            // A dropped pane takes its default height even when it does not shrink-wrap, replacing
            // the height read above.
            h = pane_->getDefaultHeight();
            align(x, w, getWidth());
            x += offsetX_;
            const int32_t top = y;
            y = y + offsetY_ + getHeight();
            // Only the downward pane changes sides. With a root height of 240, a button at y 200
            // of height 20, no offset and a pane of 60, the bottom would be 280, so the pane goes
            // to 200 - 60 = 140.
            if (y + h > rootHeight) {
                y = top - offsetY_ - h;
            }
            break;
        }
    }
}

// Takes coordinates of the parent, as the button's own position is given in them. A shown pane
// counts as part of the button; it is asked in root coordinates, hence the mapping through the
// parent.
bool FXMenuButton::contains(int32_t parentX, int32_t parentY) const {
    if (parentX >= getX() && parentX < getX() + getWidth() && parentY >= getY() &&
        parentY < getY() + getHeight()) {
        return true;
    }
    if (pane_ != nullptr && pane_->shown()) {
        int16_t x = static_cast<int16_t>(parentX);
        int16_t y = static_cast<int16_t>(parentY);
        getParent()->mapToRoot(x, y);
        return pane_->contains(x, y);
    }
    return false;
}

void FXMenuButton::grabRule() {
    if (grabbed()) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    getCursorPosition(x, y, buttons);
    // The cursor position is relative to the button, and adding the button's own position turns it
    // into the parent coordinates that contains expects. With the pointer on the button or a shown
    // pane no grab is taken.
    if (!contains(x + getX(), y + getY())) {
        grab();
    }
}

void FXMenuButton::repaintInside() {
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
}

int32_t FXMenuButton::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    if (FXWindow::onUpdate(sender, selector, argument) != 0) {
        return 1;
    }
    // Testing for shown first means that the parent's layout is asked for once, when the button
    // vanishes, and not again on every update pass.
    if ((getOptions() & MENUBUTTON_HIDE_UNHANDLED) != 0 && shown()) {
        hide();
        recalc();
    }
    if ((getOptions() & MENUBUTTON_DISABLE_UNHANDLED) != 0) {
        disable();
    }
    return 1;
}

void FXMenuButton::hotRepaint() {
    if (isEnabled()) {
        FXTheme* theme = getApp()->getTheme();
        // The pointer changes the look only of toolbar buttons or under a hot-tracking theme, so
        // other buttons are spared the repaint.
        if ((getOptions() & PULLDOWN_TOOLBAR) != 0 ||
            (theme != nullptr && theme->isHotTracking(0))) {
            update();
        }
    }
}

int32_t FXMenuButton::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    hotRepaint();
    return 1;
}

int32_t FXMenuButton::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    const auto* event = static_cast<const FXEvent*>(argument);
    // Once the pointer is off the button, a grab is needed to go on hearing of it while the pane
    // is up; grabRule leaves it out if the pointer went straight into the pane.
    if (event->code == 0 && pane_ != nullptr && pane_->shown()) {
        grabRule();
    }
    hotRepaint();
    return 1;
}

int32_t FXMenuButton::onMotion(FXObject*, FXSelector, void* argument) {
    if (posted_ == 0 || pane_ == nullptr) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    // Over the pane the grab is given up so that the pane gets the pointer events itself; anywhere
    // else it is taken back, so the button sees a press outside and can close the pane.
    if (pane_->contains(event->root_x, event->root_y)) {
        if (grabbed()) {
            ungrab();
        }
    } else if (!grabbed()) {
        grab();
    }
    return 1;
}

int32_t FXMenuButton::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onFocusIn(sender, selector, argument);
    repaintInside();
    return 1;
}

int32_t FXMenuButton::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onFocusOut(sender, selector, argument);
    repaintInside();
    return 1;
}

int32_t FXMenuButton::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onUngrabbed(sender, selector, argument);
    // A grab that is lost must not leave the pane standing. The release that would restore the two
    // flags below may no longer arrive, so they are put back here.
    handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    clearFlags(0x2000);
    setFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXMenuButton::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    // The target may claim the press, and then neither the pane nor the update flag changes.
    if (forward(FXSEL(SEL_LEFT_BUTTON_PRESS, 0), argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const bool outside = event->win_x < 0 || event->win_x >= getWidth() || event->win_y < 0 ||
                         event->win_y >= getHeight();
    // Read before the branches, because ID_UNPOST clears the posted flag: a disabled button whose
    // pane was just closed would otherwise count as having ignored the press.
    const bool acts = posted_ != 0 || isEnabled();
    // With the pointer grabbed, presses outside the button arrive here too, with negative or too
    // large window coordinates. They close the pane, as does a second press on the button.
    if (posted_ != 0 || outside) {
        handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    } else if (isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
        setFlags(0x2000);
    }
    // A disabled or hidden button ignores the press and no release follows it: the update flag
    // stays, so the update pass can still enable the button.
    if (acts) {
        clearFlags(FLAG_UPDATE);
    }
    return 1;
}

int32_t FXMenuButton::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    setFlags(FLAG_UPDATE);
    clearFlags(0x2000);
    // A plain click leaves the pane up for a second click to choose from; a press, drag and
    // release closes it, unless the target claims the release.
    if (forward(FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), argument) == 0 &&
        static_cast<const FXEvent*>(argument)->moved) {
        handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    }
    return 1;
}

int32_t FXMenuButton::onKeyPress(FXObject*, FXSelector selector, void* argument) {
    clearFlags(FLAG_TIP);
    // A shown pane gets the key before the target does, so its entries can be worked from the
    // keyboard. Return toggles the pane only if both leave the key alone.
    if (pane_ != nullptr && pane_->shown() && OfferCopy(pane_, selector, argument)) {
        return 1;
    }
    if (forward(FXSEL(SEL_KEY_PRESS, 0), argument) != 0) {
        return 1;
    }
    if (static_cast<const FXEvent*>(argument)->code == KEY_Return) {
        if (posted_ != 0) {
            handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
        } else if (isEnabled()) {
            handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
        }
    }
    return 1;
}

int32_t FXMenuButton::onKeyRelease(FXObject*, FXSelector selector, void* argument) {
    if (pane_ != nullptr && pane_->shown() && OfferCopy(pane_, selector, argument)) {
        return 1;
    }
    if (!isEnabled()) {
        return 0;
    }
    if (forward(FXSEL(SEL_KEY_RELEASE, 0), argument) != 0) {
        return 1;
    }
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    return code == KEY_space || code == KEY_KP_Space ? 1 : 0;
}

int32_t FXMenuButton::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (posted_ != 0) {
        handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    } else if (isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    // The hotkey is claimed even when the button is disabled and nothing was posted.
    return 1;
}

int32_t FXMenuButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 1;
}

// Does not ask whether the button is enabled; the press and key handlers check that before sending
// ID_POST.
int32_t FXMenuButton::onCmdPost(FXObject*, FXSelector, void*) {
    if (pane_ != nullptr) {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
        popupRectangle(x, y, w, h);
        if (posted_ == 0) {
            // Comes before the pane is popped up, so a pane not yet shown does not count and the
            // button's own area decides on the grab.
            grabRule();
            if (!grabbedKeyboard()) {
                grabKeyboard();
            }
            pane_->popup(this, x, y, w, h);
            posted_ = 1;
        } else {
            // A post while already posted only moves and resizes the pane, for instance after the
            // button itself has moved; the grabs stay as they are.
            pane_->position(x, y, w, h);
        }
        update();
    }
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

int32_t FXMenuButton::onCmdUnpost(FXObject*, FXSelector, void* argument) {
    // A repeated unpost skips the pane and the grabs, but the target is told each time. Each grab
    // is checked first, since onMotion may already have given up the pointer.
    if (posted_ != 0) {
        if (pane_ != nullptr) {
            pane_->popdown();
        }
        if (grabbedKeyboard()) {
            ungrabKeyboard();
        }
        if (grabbed()) {
            ungrab();
        }
        posted_ = 0;
        update();
    }
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), argument);
    }
    return 1;
}

void FXMenuButton::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp()->getTheme();
    // The theme may decline by returning false; the built-in look is drawn then, as it is without
    // a theme.
    if ((getOptions() & PULLDOWN_THEMED) != 0 && theme != nullptr &&
        theme->drawMenuButton(dc, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXMenuButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const bool enabled = isEnabled();
    const bool posted = posted_ != 0;
    const uint32_t o = getOptions();
    const bool thick = (o & kThickFrame) != 0;
    const auto fillInside = [&](FXColor color) {
        dc->setForeground(color);
        dc->fillRectangle(border_, border_, w - 2 * border_, h - 2 * border_);
    };
    const auto raised = [&] {
        fillInside(getBackColor());
        if (thick) {
            drawDoubleRaisedRectangle(dc, 0, 0, w, h);
        } else {
            drawRaisedRectangle(dc, 0, 0, w, h);
        }
    };
    const auto sunken = [&] {
        fillInside(getHiliteColor());
        if (thick) {
            drawDoubleSunkenRectangle(dc, 0, 0, w, h);
        } else {
            drawSunkenRectangle(dc, 0, 0, w, h);
        }
    };
    if ((o & 0x3000) != 0) {
        // A toolbar button is flat at rest, raised under the pointer and sunken while posted.
        // Other framed buttons are raised at rest. Disabled ones never look sunken.
        if ((o & PULLDOWN_TOOLBAR) != 0) {
            if (enabled && underCursor() && !posted) {
                raised();
            } else if (enabled && posted) {
                sunken();
            } else {
                dc->setForeground(getBackColor());
                dc->fillRectangle(0, 0, w, h);
            }
        } else if (enabled && posted) {
            sunken();
        } else {
            raised();
        }
    } else {
        // Without a frame the fill colour alone shows that the pane is up.
        dc->setForeground(enabled && posted ? getHiliteColor() : getBackColor());
        dc->fillRectangle(0, 0, w, h);
    }
    // The icon or arrow placed as a label places its icon, with no text.
    int32_t cw = 0;
    int32_t ch = 0;
    if (icon_ != nullptr) {
        cw = icon_->getWidth();
        ch = icon_->getHeight();
    } else {
        arrowSize(cw, ch);
    }
    int16_t ix = 0;
    int16_t iy = 0;
    int16_t tx = 0;
    int16_t ty = 0;
    // The room runs from the padding and border on one side to those on the other: with a width of
    // 80, pads of 3 and a border of 2, from 5 to 75.
    fxplaceLabelAxis((o & JUSTIFY_LEFT) != 0, (o & JUSTIFY_RIGHT) != 0, (o & ICON_BEFORE_TEXT) != 0,
                     (o & ICON_AFTER_TEXT) != 0, padleft_ + border_, w - padright_ - border_, cw, 0,
                     0, ix, tx);
    fxplaceLabelAxis((o & JUSTIFY_TOP) != 0, (o & JUSTIFY_BOTTOM) != 0, (o & ICON_ABOVE_TEXT) != 0,
                     (o & ICON_BELOW_TEXT) != 0, padtop_ + border_, h - padbottom_ - border_, ch, 0,
                     0, iy, ty);
    // One pixel down and to the right gives the pressed look to the icon or arrow.
    if (posted) {
        ++ix;
        ++iy;
        ++tx;
        ++ty;
    }
    if (icon_ != nullptr) {
        drawIconAt(dc, ix, iy, enabled, false);
    } else if ((o & PULLDOWN_NOARROWS) == 0) {
        FXPoint p[3];
        const auto at = [&](int i, int32_t x, int32_t y) {
            p[i] = FXPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        };
        switch (o & PULLDOWN_MASK) {
            case PULLDOWN_UP:
                at(0, ix + 5, iy - 1);
                at(1, ix, iy + 5);
                at(2, ix + 11, iy + 5);
                break;
            case PULLDOWN_LEFT:
                at(0, ix + 5, iy);
                at(1, ix + 5, iy + 10);
                at(2, ix, iy + 5);
                break;
            case PULLDOWN_RIGHT:
                at(0, ix, iy);
                at(1, ix, iy + 10);
                at(2, ix + 5, iy + 5);
                break;
            default:
                // With ix 10 and iy 8 the corners are (11, 8), (15, 13) and (20, 8), a triangle
                // pointing down inside the 11 by 5 box.
                at(0, ix + 1, iy);
                at(1, ix + 5, iy + 5);
                at(2, ix + 10, iy);
                break;
        }
        dc->setForeground(enabled ? getTextColor() : getShadowColor());
        dc->fillPolygon(p, 3);
    }
    if (!label_.empty()) {
        dc->setTextFont(font_);
        if (enabled) {
            dc->setForeground(getTextColor());
            drawLabel(dc, rectangle, true);
            // The focus is marked only on an enabled button with text. At 80 by 24 with a border
            // of 2 the rectangle starts at 4, 4 and measures 72 by 16, inside the area that
            // repaintInside refreshes on a focus change.
            if (hasFocus()) {
                drawFocusRectangle(dc, border_ + 2, border_ + 2, w - 2 * border_ - 4,
                                   h - 2 * border_ - 4);
            }
        } else {
            dc->setForeground(getHiliteColor());
            drawLabel(dc, rectangle, true);
            dc->setForeground(getShadowColor());
            drawLabel(dc, rectangle, true);
        }
    }
}
