/*
 * Lets the user pick a point on the screen with two clicks. The first press grabs the mouse and
 * sets STATE_DOWN; while that state lasts, each motion sends the target SEL_CHANGED, and the next
 * press releases the grab and sends SEL_COMMAND. Both messages carry the event's root coordinates,
 * not window ones. The press and motion handlers share no other record of a pick than the button
 * state.
 */
#include "toolkit/widgets/fx_picker.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/paint/fx_rectangle.h"

namespace {

const FXMapEntry FXPickerMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXPicker::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXPicker::onLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXPicker::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXPicker::onLeftBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXPicker::onMotion),
};

// The target gets a pointer to a local point, valid only during the call, so it must copy the
// position to keep it. With no target the result is 0.
int32_t Tell(FXWindow* window, uint32_t type, const FXEvent* event) {
    FXPoint point;
    point.x = event->root_x;
    point.y = event->root_y;
    FXObject* target = window->getTarget();
    return target != nullptr ? target->handle(window, FXSEL(type, window->getSelector()), &point)
                             : 0;
}

}  // namespace

FXIMPLEMENT(FXPicker, FXButton, FXPickerMap, ARRAYNUMBER(FXPickerMap))

FXPicker::FXPicker(FXWindow* parent, const FXString& text, FXIcon* icon, FXObject* target,
                   uint32_t message, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXButton(parent, text, icon, target, message, options, x, y, w, h, padleft, padright, padtop,
               padbottom) {
    setDefaultCursor(getApp()->getDefaultCursor(PICKER_CURSOR));
}

int32_t FXPicker::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXButton::onEnter(sender, selector, argument);
    if (isEnabled() && (getOptions() & BUTTON_TOOLBAR) != 0) {
        update();
    }
    return 1;
}

int32_t FXPicker::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXButton::onLeave(sender, selector, argument);
    if (isEnabled() && (getOptions() & BUTTON_TOOLBAR) != 0) {
        update();
    }
    return 1;
}

int32_t FXPicker::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    if (getState() == STATE_DOWN) {
        // The second click: deliver the point and disarm.
        ungrab();
        setFlags(FLAG_UPDATE);
        setState(STATE_UP);
        // Sent last, so that a target which reads the state in its handler already finds STATE_UP.
        Tell(this, SEL_COMMAND, static_cast<const FXEvent*>(argument));
    } else {
        grab();
        setState(STATE_DOWN);
        clearFlags(FLAG_UPDATE);
    }
    return 1;
}

// Leaves state and grab alone and does not call FXButton, because the pick must outlast the
// release of the first click.
int32_t FXPicker::onLeftBtnRelease(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXPicker::onMotion(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    if (getState() == STATE_DOWN) {
        Tell(this, SEL_CHANGED, static_cast<const FXEvent*>(argument));
    }
    return 1;
}
