/*
 * Restyles explorer tool bar buttons to the view mode of the panel above them. Construction stores
 * the whole text and clears the visible caption; sendUpdate later picks the icon, caption and
 * paddings, but only when its mask has UPDATE_VIEWMODE. A new text for FXQExplorerButton is stored
 * at once and that same bit queued, so the caption changes at the next update pass. Both classes
 * share the icons and text in FXQExplorerButtonLook, while right clicks are handed on to the
 * parent.
 */
#include "widgetlib/explorer/fxq_explorer_button.h"

#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_label.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"

namespace {

const FXMapEntry FXQExplorerButtonMap[] = {
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQExplorerButton::onRightBtnPress),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXQExplorerButton::onCmdSetStringValue),
};

const FXMapEntry FXQExplorerComboButtonMap[] = {
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQExplorerComboButton::onRightBtnPress),
};

constexpr int32_t kComboPadding = 6;
constexpr int32_t kLabelPadding = 2;

// Section `index` of a tab-separated text.
FXString Section(const FXString& text, int32_t index) {
    // Sections count from 0: "Copy\tCopy the disk" gives "Copy" for 0 and "Copy the disk" for 1,
    // and "Print" has an empty section 1.
    return text.section(index, u'\t');
}

// The button itself goes along as the sender, so the parent can tell where the click came from;
// without a parent the result is 0.
int32_t PassToParent(FXWindow* window, FXSelector selector, void* argument) {
    FXWindow* parent = window->getParent();
    return parent != nullptr ? parent->handle(window, selector, argument) : 0;
}

}  // namespace

uint32_t FXQExplorerButtonLook::panelViewMode(const FXWindow* button) {
    const FXWindow* bar = button->getParent();
    const FXWindow* panel = bar != nullptr ? bar->getParent() : nullptr;
    // Only the button's grandparent is looked at, and the class test must come before the
    // static_cast, since a tool bar can sit in another kind of window.
    if (panel != nullptr && panel->isMemberOf(&FXQExplorerToolbarPanel::metaClass)) {
        return static_cast<const FXQExplorerToolbarPanel*>(panel)->getViewMode();
    }
    return VIEWMODE_LARGE;
}

FXIcon* FXQExplorerButtonLook::iconFor(uint32_t mode) const {
    FXIcon* icon = largeIcon;
    // The mask drops the label bit, so small icons with and without labels pick the same icon.
    switch (mode & VIEWMODE_SIZE_MASK) {
        case VIEWMODE_SMALL:
            icon = smallIcon;
            break;
        case VIEWMODE_MEDIUM:
            icon = mediumIcon;
            break;
        default:
            break;
    }
    // A size may be picked here for the first time, so the icon is created before the button gets
    // it; a size without an icon stays null.
    if (icon != nullptr) {
        icon->create();
    }
    return icon;
}

FXIMPLEMENT(FXQExplorerButton, FXButton, FXQExplorerButtonMap, ARRAYNUMBER(FXQExplorerButtonMap))

FXQExplorerButton::FXQExplorerButton(FXWindow* parent, const FXString& text, FXIcon* small,
                                     FXIcon* medium, FXIcon* large, FXObject* target,
                                     uint32_t message, uint32_t options, int32_t x, int32_t y,
                                     int32_t w, int32_t h, int32_t padleft, int32_t padright,
                                     int32_t padtop, int32_t padbottom)
    : FXButton(parent, text, medium, target, message, options, x, y, w, h, padleft, padright,
               padtop, padbottom),
      FXQExplorerButtonLook(small, medium, large, text) {
    // The tip falls back to the caption, so this has to run before the caption is emptied below.
    if (getTipText().empty()) {
        setTipText(getText());
    }
    setText(FXString());
    setTextStyle(getTextStyle() | TEXT_PATH_ELLIPSIS);
}

FXQExplorerButton::FXQExplorerButton(FXWindow* parent, const FXString& text, FXIcon* icon,
                                     FXObject* target, uint32_t message, uint32_t options,
                                     int32_t padleft, int32_t padright, int32_t padtop,
                                     int32_t padbottom, uint32_t textStyle)
    : FXQExplorerButton(parent, text, icon, icon, icon, target, message, options, 0, 0, 0, 0,
                        padleft, padright, padtop, padbottom) {
    // The delegated constructor has already set a style; this replaces it. With
    // EXPLORERBUTTON_ALWAYS_TEXT the override takes the ellipsis bit off again.
    setTextStyle(textStyle | TEXT_PATH_ELLIPSIS);
}

// Self-update follows each call: a style passed without EXPLORERBUTTON_NO_UPDATE switches it back
// on, so callers must repeat that bit to keep it off.
void FXQExplorerButton::setTextStyle(uint32_t style) {
    if ((style & EXPLORERBUTTON_NO_UPDATE) != 0) {
        clearFlags(FLAG_SELF_UPDATE);
    } else {
        enableSelfUpdate();
    }
    if ((style & EXPLORERBUTTON_ALWAYS_TEXT) != 0) {
        setJustify(JUSTIFY_LEFT);
        setIconPosition(ICON_BEFORE_TEXT);
        FXButton::setTextStyle(style & ~TEXT_PATH_ELLIPSIS);
    } else {
        FXButton::setTextStyle(style | TEXT_PATH_ELLIPSIS);
    }
}

// 0x7FFFFFFF, the largest int32_t, stands for no limit.
int32_t FXQExplorerButton::getMaxTextWidth() {
    return (getTextStyle() & TEXT_PATH_ELLIPSIS) != 0 ? kExplorerButtonMaxText : 0x7FFFFFFF;
}

// The target is asked on each call, whatever the mask, and receives the button's user data as the
// argument.
void FXQExplorerButton::sendUpdate(uint32_t mask) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_UPDATE, getSelector()), getUserData());
    }
    if ((mask & UPDATE_VIEWMODE) == 0) {
        return;
    }
    const uint32_t mode = panelViewMode(this);
    FXIcon* icon = iconFor(mode);
    setIcon(icon);
    int32_t pad = kLabelPadding;
    // Without labels the padding grows with the icon: 24 pixels wide gives 6, 32 gives 8. With a
    // caption, or without an icon, it is 2.
    if ((mode & VIEWMODE_TEXT_LABELS) == 0 && (getTextStyle() & EXPLORERBUTTON_ALWAYS_TEXT) == 0) {
        setText(FXString());
        pad = icon != nullptr ? icon->getWidth() / 4 : kLabelPadding;
    } else {
        setText(fullText);
    }
    if ((getTextStyle() & EXPLORERBUTTON_KEEP_PADDING) == 0) {
        setPadLeft(pad);
        setPadRight(pad);
        setPadTop(pad);
        setPadBottom(pad);
    }
    // Only an empty tip is filled in, so one set elsewhere survives changes of the view mode.
    if (!fullText.empty() && getTipText().empty()) {
        const FXString tip = Section(fullText, 1);
        setTipText(tip.empty() ? Section(fullText, 0) : tip);
    }
    recalc();
}

int32_t FXQExplorerButton::onRightBtnPress(FXObject*, FXSelector selector, void* argument) {
    return PassToParent(this, selector, argument);
}

// The tip is emptied so that the queued sendUpdate derives it from the new text. A null argument
// keeps the old text but still has the tip and caption rebuilt.
int32_t FXQExplorerButton::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        fullText = *static_cast<const FXString*>(argument);
    }
    setTipText(FXString());
    addPendingRefresh(UPDATE_VIEWMODE);
    return 1;
}

FXIMPLEMENT(FXQExplorerComboButton, FXQComboButton, FXQExplorerComboButtonMap,
            ARRAYNUMBER(FXQExplorerComboButtonMap))

FXQExplorerComboButton::FXQExplorerComboButton(FXWindow* parent, const FXString& text,
                                               FXIcon* small, FXIcon* medium, FXIcon* large,
                                               FXPopup* popup, FXObject* target, uint32_t message)
    : FXQComboButton(parent, text, medium, popup, target, message),
      FXQExplorerButtonLook(small, medium, large, text) {
    setPadding(kComboPadding, kComboPadding, kComboPadding, kComboPadding);
    enableSelfUpdate();
    // Must come before the caption is cleared, as the tip is copied from it.
    setTipText(getText());
    setText(FXString());
    setTextStyle(getTextStyle() | TEXT_PATH_ELLIPSIS);
}

int32_t FXQExplorerComboButton::getMaxTextWidth() {
    return kExplorerButtonMaxText;
}

// Works like the plain button's sendUpdate, except that the target gets a null argument and there
// are no style bits to keep the caption or paddings.
void FXQExplorerComboButton::sendUpdate(uint32_t mask) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_UPDATE, getSelector()), nullptr);
    }
    if ((mask & UPDATE_VIEWMODE) == 0) {
        return;
    }
    const uint32_t mode = panelViewMode(this);
    FXIcon* icon = iconFor(mode);
    setIcon(icon);
    const bool labels = (mode & VIEWMODE_TEXT_LABELS) != 0;
    setText(labels ? fullText : FXString());
    // A 16 pixel icon without labels gives 4; no labels and no icon gives 0.
    const int32_t pad = labels ? kLabelPadding : icon != nullptr ? icon->getWidth() / 4 : 0;
    setPadding(pad, pad, pad, pad);
    // Written on each view-mode pass, so a tip set from outside lasts only until the next one.
    if (!fullText.empty()) {
        setTipText(Section(fullText, 1));
    }
    recalc();
}

int32_t FXQExplorerComboButton::onRightBtnPress(FXObject*, FXSelector selector, void* argument) {
    return PassToParent(this, selector, argument);
}
