// The first steps of a key or a button press that widgets share.
#include "toolkit/layout/fx_input_steps.h"

#include "toolkit/app/fx_window.h"
#include "toolkit/layout/fx_button.h"

bool fxtargettakes(FXWindow* widget, uint32_t type, void* argument) {
    // The selector joins the event type with the low 16 bits of the widget's own selector, its
    // message id. A widget without a target counts as not taken.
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

bool fxbuttonpressgrabs(FXWindow* widget, void* argument) {
    // The focus message goes out before the enabled test, so a disabled button gets it too.
    widget->handle(widget, FXSEL(SEL_FOCUS_SELF, 0), argument);
    widget->clearFlags(FLAG_TIP);
    if (!widget->isEnabled() || (widget->flags() & FLAG_PRESSED) != 0) {
        return false;
    }
    widget->grab();
    return true;
}

bool fxbuttonreleaseends(FXWindow* widget) {
    // The grab ends before the state is tested, so a button disabled during the press still lets
    // go of the mouse.
    if (widget->grabbed()) {
        widget->ungrab();
    }
    return widget->isEnabled() && (widget->flags() & FLAG_PRESSED) != 0;
}

int32_t fxkeyanswer(FXWindow* widget, uint32_t type, void* argument, bool refused, bool ours) {
    if (type == SEL_KEY_PRESS) {
        widget->clearFlags(FLAG_TIP);
    }
    if (!widget->isEnabled() || refused) {
        return 0;
    }
    // The target is asked before `ours` counts, so it also hears of keys the widget has no use
    // for.
    if (fxtargettakes(widget, type, argument)) {
        return 1;
    }
    return ours ? -1 : 0;
}
