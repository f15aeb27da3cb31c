#include "toolkit/widgets/fx_color_parts.h"

#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/text/fx_string.h"

bool fxcolorpress(FXWindow* window, void* argument) {
    return fxpressbegins(window, argument, false) &&
           !fxtargettakes(window, SEL_LEFT_BUTTON_PRESS, argument);
}

int32_t FXColorPad::releasePad(FXWindow* window, void* argument) {
    if (!window->isEnabled()) {
        return 0;
    }
    const bool changed = (window->flags() & FLAG_CHANGED) != 0;
    window->ungrab();
    window->clearFlags(FLAG_PRESSED | FLAG_CHANGED);
    window->setFlags(FLAG_UPDATE);
    if (!fxtargettakes(window, SEL_LEFT_BUTTON_RELEASE, argument) && changed &&
        window->getTarget() != nullptr) {
        (void)window->getTarget()->handle(window, FXSEL(SEL_COMMAND, window->getSelector()), hsv_);
    }
    return 1;
}

int32_t FXColorPad::queryPad(FXWindow* window, FXObject* sender, uint32_t flag) const {
    const FXString& text = flag == FLAG_TIP ? tip_ : help_;
    if (text.empty() || (window->flags() & flag) == 0) {
        return 0;
    }
    FXString copy = text;
    (void)sender->handle(window, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &copy);
    return 1;
}

void FXColorPad::savePad(FXStream& store, const FXImage* image) const {
    store.saveObject(image);
    fxsavefloats(store, hsv_, 3);
    store << tip_ << help_;
}

void FXColorPad::loadPad(FXStream& store, FXImage*& image) {
    FXObject* loaded = nullptr;
    store.loadObject(loaded);
    image = dynamic_cast<FXImage*>(loaded);
    fxloadfloats(store, hsv_, 3);
    store >> tip_ >> help_;
}
