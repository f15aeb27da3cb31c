/*
 * Carries out shared widget steps on state the caller owns: fields and timer handles come in by
 * reference, and nothing is kept here between calls. Paste and cursor moves do not touch the text
 * themselves; they send commands to the widget's own handler. An empty timer handle stands for no
 * running timer, and the timer steps rely on that.
 */
#include "toolkit/widgets/fx_widget_steps.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

void fxsetcolor(FXWindow* widget, FXResourceRef& field, FXColor color) {
    field.setValue(color);
    widget->update();
}

bool fxsetlayoutvalue(FXWindow* widget, int32_t& field, int32_t value) {
    // Ends here on an equal value, so setting the same margin twice asks for no second layout.
    if (field == value) {
        return false;
    }
    field = value;
    widget->recalc();
    return true;
}

int32_t fxanswerrequest(FXWindow* widget, uint32_t type, void* argument, uint32_t origin,
                        uint32_t dndType, const std::function<FXString()>& text) {
    if (fxtargettakes(widget, type, argument)) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event != nullptr && event->target == dndType) {
        widget->setDNDString(origin, dndType, text());
        return 1;
    }
    return 0;
}

void fxpastetext(FXWindow* widget, uint32_t origin, uint32_t type, uint32_t insertId) {
    FXString text;
    if (widget->getDNDString(origin, type, text)) {
        widget->handle(widget, FXSEL(SEL_COMMAND, insertId), const_cast<char16_t*>(text.text()));
    }
}

void fxstarttimer(FXApp* app, FXTimer& timer, uint32_t milliseconds, FXObject* target,
                  uint32_t id) {
    if (!timer) {
        timer = app->addTimeout(milliseconds, target, id);
    }
}

void fxstoptimer(FXApp* app, FXTimer& timer) {
    if (timer && app != nullptr) {
        app->removeTimeout(timer);
    }
    // Emptied even without an application, since a later fxstarttimer would skip a handle that
    // still looks running.
    timer = FXTimer{};
}

void fxrestarttimer(FXApp* app, FXTimer& timer, uint32_t milliseconds, FXObject* target,
                    uint32_t id) {
    fxstoptimer(app, timer);
    timer = app->addTimeout(milliseconds, target, id);
}

int32_t fxmovebykey(FXObject* widget, const FXCursorKey& row, const FXCursorMarks& marks,
                    bool shift, bool control) {
    const auto send = [widget](uint32_t id) {
        widget->handle(widget, FXSEL(SEL_COMMAND, id), nullptr);
    };
    if (control && row.controlAlone) {
        send(row.controlMove);
        return 1;
    }
    if (!shift) {
        send(marks.deselect);
    }
    // With Shift and Control both held this sends controlMove, then extend; with neither, deselect
    // has gone out already and move and mark follow.
    send(control ? row.controlMove : row.move);
    send(shift ? marks.extend : marks.mark);
    return 1;
}
