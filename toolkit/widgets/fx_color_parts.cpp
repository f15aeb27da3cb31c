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

int32_t fxcolorrelease(FXWindow* window, void* argument, float* hsv) {
    if (!window->isEnabled()) {
        return 0;
    }
    const bool changed = (window->flags() & FLAG_CHANGED) != 0;
    window->ungrab();
    window->clearFlags(FLAG_PRESSED | FLAG_CHANGED);
    window->setFlags(FLAG_UPDATE);
    if (!fxtargettakes(window, SEL_LEFT_BUTTON_RELEASE, argument) && changed &&
        window->getTarget() != nullptr) {
        (void)window->getTarget()->handle(window, FXSEL(SEL_COMMAND, window->getSelector()), hsv);
    }
    return 1;
}

int32_t fxcolorquery(FXWindow* window, FXObject* sender, const FXString& text, uint32_t flag) {
    if (text.empty() || (window->flags() & flag) == 0) {
        return 0;
    }
    FXString copy = text;
    (void)sender->handle(window, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &copy);
    return 1;
}

void fxsavecolorpad(FXStream& store, const FXImage* image, const float* hsv, const FXString& tip,
                    const FXString& help) {
    store.saveObject(image);
    fxsavefloats(store, hsv, 3);
    store << tip << help;
}

void fxloadcolorpad(FXStream& store, FXImage*& image, float* hsv, FXString& tip, FXString& help) {
    FXObject* loaded = nullptr;
    store.loadObject(loaded);
    image = dynamic_cast<FXImage*>(loaded);
    fxloadfloats(store, hsv, 3);
    store >> tip >> help;
}
