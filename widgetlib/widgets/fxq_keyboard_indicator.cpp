/*
 * Shows the active keyboard layout's name in a label and offers a maker that lets the application
 * create it. FXQInstallKeyboardIndicator() stores MakeIndicator in the shared dialog makers, so it
 * has to run before the application asks for an indicator. The constructor reads the current
 * layout once; after that, key-map messages reach onLayoutChanged() through the map and replace
 * the text.
 */
#include "widgetlib/widgets/fxq_keyboard_indicator.h"

#include "common/catalog/message_catalog.h"
#include "graphics/keyboard/gr_key_layout.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/app/fxq_dialogs.h"

namespace {

const FXMapEntry FXQKeyboardIndicatorMap[] = {
    FXMAPFUNC(SEL_KEYMAP, 0, FXQKeyboardIndicator::onLayoutChanged),
};

constexpr FXColor kIndicatorBack = 0xFFC00000;
constexpr FXColor kIndicatorText = 0xFFFFFFFF;

FXString TipText() {
    return FXString(catalog_message(kFXQKeyboardTipMessage));
}

FXWindow* MakeIndicator(FXApp*, FXWindow* root, uint32_t options) {
    return new FXQKeyboardIndicator(root, options);
}

}  // namespace

FXIMPLEMENT(FXQKeyboardIndicator, FXLabel, FXQKeyboardIndicatorMap,
            ARRAYNUMBER(FXQKeyboardIndicatorMap))

FXQKeyboardIndicator::FXQKeyboardIndicator(FXWindow* parent, uint32_t options)
    : FXLabel(parent, FXString(u"EN"), nullptr, options, 0, 0, 10, 10, 2, 2, 2, 2) {
    setBackColor(kIndicatorBack);
    setTextColor(FXResourceRef(kIndicatorText));
    GrKeyboard* keyboard = GrProgramKeyboard();
    // "EN" from the base constructor stays when there is no keyboard or no current layout.
    if (keyboard != nullptr && keyboard->currentLayout() != nullptr) {
        setText(FXString(keyboard->currentLayout()->layoutName()));
    }
    setTipText(TipText());
}

int32_t FXQKeyboardIndicator::onLayoutChanged(FXObject*, FXSelector, void* argument) {
    // The argument is the new name as zero-terminated UTF-16; null keeps the old text.
    if (argument != nullptr) {
        setText(FXString(static_cast<const char16_t*>(argument)));
    }
    setTipText(TipText());
    return 1;
}

void FXQInstallKeyboardIndicator() {
    fxqdialogmakers().keyboardIndicator = &MakeIndicator;
}
