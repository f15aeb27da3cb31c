/*
 * Runs a menu entry from creation to command. The constructor splits the accelerator off the
 * caption, and create() counts the entry in gCreated, loads the two shared marks for the first one
 * and registers the accelerator key with a window's table; destroy() undoes each of these. Enter
 * and leave events move the active state between the entries of a pane. A click, Return or hot key
 * unposts the parent pane before the target gets its command, while an accelerator goes straight
 * to the target through onCmdAccel. The check and radio messages end in changeState(), and
 * drawDefault() turns those bits into a mark.
 */
#include "toolkit/menu/fx_menu_command.h"

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_value_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_popup.h"

namespace {

// Key events arrive under two ids: 0 for keys sent to the entry itself and ID_HOTKEY for its hot
// key. ID_ACCEL is the message that create() registers with the accelerator table.
const FXMapEntry FXMenuCommandMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXMenuCommand::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXMenuCommand::onLeave),
    FXMAPFUNC(SEL_MENU_ITEM_ACTIVATE, 0, FXMenuCommand::onActivate),
    FXMAPFUNC(SEL_MENU_ITEM_DEACTIVATE, 0, FXMenuCommand::onDeactivate),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMenuCommand::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMenuCommand::onLeftBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXMenuCommand::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXMenuCommand::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXMenuCommand::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXMenuCommand::onHotKeyRelease),
    FXMAPFUNC(SEL_COMMAND, ID_UNCHECK, FXMenuCommand::onCmdUncheck),
    FXMAPFUNC(SEL_COMMAND, ID_CHECK, FXMenuCommand::onCmdCheck),
    FXMAPFUNC(SEL_COMMAND, ID_RADIO_UNCHECK, FXMenuCommand::onCmdRadioUncheck),
    FXMAPFUNC(SEL_COMMAND, ID_RADIO_CHECK, FXMenuCommand::onCmdRadioCheck),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXMenuCommand::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXMenuCommand::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXMenuCommand::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_ACCEL, FXMenuCommand::onCmdAccel),
};

// Number of entries between create() and destroy(). The marks below are loaded when it leaves 0
// and deleted when it returns to 0, so each create must be matched by exactly one destroy.
int32_t gCreated = 0;
FXImage* gCheck = nullptr;
FXImage* gRadio = nullptr;

// Loads with IMAGE_ALPHA because drawDefault() blends the mark over the entry's background.
FXImage* Obtain(FXApp* app, const FXArtData& art) {
    FXImage* image = app->getImageByData(art.data, art.size, IMAGE_ALPHA);
    fxcreatepart(image);
    return image;
}

FXFont* MenuFont(FXApp* app, uint32_t index) {
    return reinterpret_cast<FXFont*>(app->getFont(index).value());
}

}  // namespace

FXIMPLEMENT(FXMenuCommand, FXMenuCaption, FXMenuCommandMap, ARRAYNUMBER(FXMenuCommandMap))

FXImage* FXMenuCommand::checkMark() {
    return gCheck;
}

FXImage* FXMenuCommand::radioMark() {
    return gRadio;
}

int32_t FXMenuCommand::createdCount() {
    return gCreated;
}

// Sets the enabled flag and nothing else; load() fills in the accelerator text and key.
FXMenuCommand::FXMenuCommand() {
    setFlags(FLAG_ENABLED);
}

// The part of the text after the first tab is the accelerator: "Copy\tCtrl+C" gives accel_
// "Ctrl+C", from which accelKey_ is derived. The alignment bits are added to whatever options the
// caller passes.
FXMenuCommand::FXMenuCommand(FXWindow* parent, const FXString& text, FXIcon* icon, FXObject* target,
                             uint32_t message, uint32_t options)
    : FXMenuCaption(parent, text, icon, options | JUSTIFY_LEFT | JUSTIFY_TOP | ICON_BEFORE_TEXT) {
    setFlags(FLAG_ENABLED);
    setTarget(target);
    setSelector(message);
    accel_ = text.section(1, u'\t');
    accelKey_ = fxshortcutkey(accel_);
    tip_.clear();
    padright_ = 16;
    font_ = MenuFont(getApp(), 3);
    // A default entry differs in its font, index 4 instead of 3, and in carrying FLAG_DEFAULT.
    if ((options & ENTRY_DEFAULT) != 0) {
        font_ = MenuFont(getApp(), 4);
        setFlags(FLAG_DEFAULT);
    }
}

FXMenuCommand::~FXMenuCommand() {
    // A command that is still created gives back its share of the marks and its accelerator.
    if (isCreated()) {
        // A destructor runs this class's version even through a virtual call, since any derived
        // part is already gone; the qualified name makes that plain.
        FXMenuCommand::destroy();
    }
}

// Sets or clears one label bit and repaints only if the state really changed, so repeated updates
// with the same value cost no redraw. The check and radio bits are independent of each other;
// setting one leaves the other as it was.
void FXMenuCommand::changeState(uint32_t bit, bool on) {
    const uint32_t before = labelState_;
    setLabelState(on ? bit : 0, on ? 0 : bit);
    if (labelState_ != before) {
        update();
    }
}

void FXMenuCommand::setAccelText(const FXString& text) {
    fxrelayoutvalue(this, accel_, text, true);
}

void FXMenuCommand::save(FXStream& store) const {
    FXMenuCaption::save(store);
    store << accel_ << accelKey_;
}

// Reads in the order save() writes: the caption part, the text, then the key. The key is not
// registered here; that waits for create().
void FXMenuCommand::load(FXStream& store) {
    FXMenuCaption::load(store);
    accel_.clear();
    store >> accel_ >> accelKey_;
}

void FXMenuCommand::create() {
    if (!isCreated()) {
        // Counted before the base class create() runs, while isCreated() still tells a first call
        // from a repeated one. A repeated call must not raise the count, or the marks would never
        // be released.
        if (gCreated++ == 0) {
            if (gCheck == nullptr) {
                gCheck = Obtain(getApp(), fxMenuCheckArt);
            }
            if (gRadio == nullptr) {
                gRadio = Obtain(getApp(), fxMenuRadioArt);
            }
        }
        if (accelKey_ != 0) {
            // The table of the window that opens the menu, or of the nearest window above it.
            FXWindow* shell = getShell();
            for (FXWindow* w = shell != nullptr ? shell->getOwner() : nullptr; w != nullptr;
                 w = w->getParent()) {
                if (w->getAccelTable() != nullptr) {
                    // The table found is remembered, so that destroy() removes the key from the
                    // same one. The search ends at the first table, so the key is registered once.
                    setAccelTable(w->getAccelTable());
                    getAccelTable()->addAccel(accelKey_, this, FXSEL(SEL_COMMAND, ID_ACCEL), 0);
                    break;
                }
            }
        }
    }
    FXMenuCaption::create();
}

// Returns early when not created, which keeps gCreated balanced if destroy() is called twice or
// the destructor follows it.
void FXMenuCommand::destroy() {
    if (!isCreated()) {
        return;
    }
    if (--gCreated == 0) {
        getApp()->deleteResource(gCheck);
        getApp()->deleteResource(gRadio);
        gCheck = nullptr;
        gRadio = nullptr;
    }
    FXMenuCaption::destroy();
    // The window that owns the table may have gone before the menu: only a live table is told.
    FXAccelTable* table = getAccelTable();
    if (accelKey_ != 0 && table != nullptr) {
        if (FXObject::isLive(table)) {
            table->removeAccel(accelKey_);
        }
        // Forgotten so that a later create() searches for a table afresh.
        setAccelTable(nullptr);
    }
}

// Puts the accelerator text 8 pixels right of the caption on the same line. getDefaultWidth() and
// getTextAreaWidth() reckon with the same gap, so the three must change together: a 40 pixel
// accelerator adds 48 to the default width and takes 48 from the caption's area.
void FXMenuCommand::layout() {
    FXMenuCaption::layout();
    if (!accel_.empty()) {
        ax_ = static_cast<int16_t>(tx_ + tw_ + 8);
        ay_ = ty_;
        aw_ = static_cast<int16_t>(font_->getTextWidth(accel_));
        ah_ = static_cast<int16_t>(font_->getFontHeight());
    }
}

int32_t FXMenuCommand::getDefaultWidth() {
    int32_t w = FXMenuCaption::getDefaultWidth();
    if (!accel_.empty()) {
        w += font_->getTextWidth(accel_) + 8;
    }
    return w;
}

int32_t FXMenuCommand::getTextAreaWidth(int32_t width) {
    int32_t w = FXMenuCaption::getTextAreaWidth(width);
    if (!accel_.empty()) {
        w -= font_->getTextWidth(accel_) + 8;
    }
    return w;
}

// Keeps a column of at least 22 pixels even without an icon, leaving room for a mark and lining up
// captions: a 16 pixel icon yields 22, a 32 pixel one yields 32.
int32_t FXMenuCommand::getIconWidth() {
    const int32_t w = icon_ != nullptr ? icon_->getWidth() : 0;
    return w < 22 ? 22 : w;
}

// Focus makes the entry active and suspends FLAG_UPDATE; killFocus() reverses both.
void FXMenuCommand::setFocus() {
    FXWindow::setFocus();
    setFlags(FLAG_ACTIVE);
    clearFlags(FLAG_UPDATE);
    update();
}

void FXMenuCommand::killFocus() {
    FXWindow::killFocus();
    clearFlags(FLAG_ACTIVE);
    setFlags(FLAG_UPDATE);
    update();
}

// With ENTRY_HIDE_DISABLED the entry's visibility follows its enabled state, and recalc() asks for
// a new layout because the space it takes has changed. The shown() test avoids that when nothing
// changes.
void FXMenuCommand::enable() {
    if ((getOptions() & ENTRY_HIDE_DISABLED) != 0 && !shown()) {
        show();
        recalc();
    }
    FXMenuCaption::enable();
}

void FXMenuCommand::disable() {
    if ((getOptions() & ENTRY_HIDE_DISABLED) != 0 && shown()) {
        hide();
        recalc();
    }
    FXMenuCaption::disable();
}

void FXMenuCommand::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    // Starts as the whole rectangle and loses each part painted below, so the final fill covers
    // just what is left and does not wipe out text, mark or icon.
    FXRegion rest(rectangle);
    const FXColor back =
        (getOptions() & ENTRY_UNDERLINE_ACTIVE) != 0 ? getBackColor() : stateBackColor();
    dc->setBackground(back);
    if (drawCaption(dc, rectangle)) {
        rest -= FXRegion(tx_, ty_, tw_, th_);
        if (!accel_.empty()) {
            if (isWindowless()) {
                dc->drawText(ax_, ay_ + font_->getFontAscent(), accel_);
            } else {
                dc->drawImageText(ax_, ay_ + font_->getFontAscent(), accel_);
            }
            rest -= FXRegion(ax_, ay_, aw_, ah_);
        }
    }
    dc->setBackground(back);
    FXImage* mark = nullptr;
    // A check mark wins over a radio mark, and either one takes the icon's place.
    if (isChecked() && gCheck != nullptr) {
        mark = gCheck;
    } else if (isRadioChecked() && gRadio != nullptr) {
        mark = gRadio;
    }
    if (mark != nullptr) {
        // The mark image holds three equal frames stacked vertically: normal, active, disabled.
        // With a height of 48 each frame is 16 rows, so an active entry draws from row 16 and a
        // disabled one from row 32.
        const int32_t frame = mark->getHeight() / 3;
        const int32_t source = !isEnabled() ? 2 * frame : (isActive() ? frame : 0);
        const FXRectangle to{static_cast<int16_t>(ix_), static_cast<int16_t>(iy_),
                             static_cast<int16_t>(mark->getWidth()), static_cast<int16_t>(frame)};
        // Blended over the entry's background.
        dc->setForeground(back);
        dc->fillRectangle(to.x, to.y, to.w, to.h);
        dc->drawImagePartBlended(to, mark, 0, source, 0);
        rest -= FXRegion(to.x, to.y, to.w, to.h);
    } else if (icon_ != nullptr) {
        drawStateIcon(dc);
        rest -= FXRegion(ix_, iy_, icon_->getWidth(), icon_->getHeight());
    }
    // A windowless entry leaves the remaining area unpainted.
    if (!isWindowless()) {
        dc->setForeground(back);
        dc->fillRegion(rest);
    }
}

bool FXMenuCommand::enabledAndShown() const {
    return isEnabled();
}

// Unposting comes first, so the target's handler runs after the menu has been told to close.
// Without a target the menu still closes.
void FXMenuCommand::fire() {
    getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), reinterpret_cast<void*>(1));
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), getUserData());
    }
}

int32_t FXMenuCommand::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    // The pane may still have an entry made active by the keyboard; it is deactivated first so
    // that two entries are not highlighted together. This happens even when the entered entry is
    // disabled and does not become active itself.
    FXWindow* active = getParent()->findActiveChild();
    if (active != nullptr) {
        active->handle(this, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
    }
    if (enabledAndShown()) {
        handle(this, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0), nullptr);
    }
    return 1;
}

int32_t FXMenuCommand::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    handle(this, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
    return 1;
}

// A non-null argument is acknowledged but changes nothing.
int32_t FXMenuCommand::onActivate(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        return 1;
    }
    setActive(true);
    if ((getOptions() & ENTRY_UNDERLINE_ACTIVE) != 0 &&
        (labelState_ & LABEL_HOVER_UNDERLINE) == 0) {
        setLabelState(LABEL_HOVER_UNDERLINE, 0);
        update();
    }
    return 1;
}

int32_t FXMenuCommand::onDeactivate(FXObject*, FXSelector, void*) {
    setActive(false);
    if ((getOptions() & ENTRY_UNDERLINE_ACTIVE) != 0 &&
        (labelState_ & LABEL_HOVER_UNDERLINE) != 0) {
        setLabelState(0, LABEL_HOVER_UNDERLINE);
        update();
    }
    return 1;
}

// Only claims the press; the command is sent on release.
int32_t FXMenuCommand::onLeftBtnPress(FXObject*, FXSelector, void*) {
    return enabledAndShown() ? 1 : 0;
}

int32_t FXMenuCommand::onLeftBtnRelease(FXObject*, FXSelector, void*) {
    if (!enabledAndShown()) {
        return 0;
    }
    // Read before the unpost, which may deactivate the entry. Releasing over an entry that is not
    // active closes the menu without sending a command.
    const bool active = isActive();
    getParent()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), reinterpret_cast<void*>(1));
    if (active && getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), getUserData());
    }
    return 1;
}

// Return and keypad Enter act on the press, unlike the mouse. Other keys give 0, leaving them
// unhandled here.
int32_t FXMenuCommand::onKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (enabledAndShown() && (event->code == KEY_Return || event->code == KEY_KP_Enter)) {
        fire();
        return 1;
    }
    return 0;
}

int32_t FXMenuCommand::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return enabledAndShown() && (event->code == KEY_Return || event->code == KEY_KP_Enter) ? 1 : 0;
}

// Reports the key as handled even when the entry is disabled, though nothing is sent then.
int32_t FXMenuCommand::onHotKeyPress(FXObject*, FXSelector, void*) {
    if (enabledAndShown()) {
        handle(this, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
        fire();
    }
    return 1;
}

int32_t FXMenuCommand::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXMenuCommand::onCmdUncheck(FXObject*, FXSelector, void*) {
    uncheck();
    return 1;
}

int32_t FXMenuCommand::onCmdCheck(FXObject*, FXSelector, void*) {
    check();
    return 1;
}

int32_t FXMenuCommand::onCmdRadioUncheck(FXObject*, FXSelector, void*) {
    uncheckRadio();
    return 1;
}

int32_t FXMenuCommand::onCmdRadioCheck(FXObject*, FXSelector, void*) {
    checkRadio();
    return 1;
}

// The argument itself is the value: any non-null pointer checks the entry and is not dereferenced.
// onCmdSetIntValue() instead reads an int32_t through its argument, which must therefore point to
// one.
int32_t FXMenuCommand::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    changeState(ENTRY_CHECKED, argument != nullptr);
    return 1;
}

int32_t FXMenuCommand::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    changeState(ENTRY_CHECKED, *static_cast<const int32_t*>(argument) != 0);
    return 1;
}

int32_t FXMenuCommand::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<int32_t*>(argument) = isChecked() ? 1 : 0;
    return 1;
}

// Runs with the menu closed as well, so there is no unpost and the enabled flag is tested
// directly. Returning 0 when disabled leaves the accelerator unhandled; an enabled entry without a
// target still returns 1.
int32_t FXMenuCommand::onCmdAccel(FXObject*, FXSelector, void*) {
    if ((flags() & FLAG_ENABLED) == 0) {
        return 0;
    }
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), getUserData());
    }
    return 1;
}
