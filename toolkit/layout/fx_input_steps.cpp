// The first steps of a key or a button press that widgets share.
#include "toolkit/layout/fx_input_steps.h"

#include "toolkit/app/fx_window.h"

bool fxtargettakes(FXWindow* widget, uint32_t type, void* argument) {
    return widget->getTarget() != nullptr &&
           widget->getTarget()->handle(widget, FXSEL(type, widget->getSelector() & 0xFFFF),
                                       argument) != 0;
}

bool fxkeybegins(FXWindow* widget) {
    widget->clearFlags(FLAG_TIP);
    return widget->isEnabled();
}

bool fxpressbegins(FXWindow* widget, void* argument, bool takeFocus) {
    widget->clearFlags(FLAG_TIP);
    if (takeFocus) {
        widget->handle(widget, FXSEL(SEL_FOCUS_SELF, 0), argument);
    }
    if (!widget->isEnabled()) {
        return false;
    }
    widget->grab();
    return true;
}
