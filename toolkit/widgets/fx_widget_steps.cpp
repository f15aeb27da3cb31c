#include "toolkit/widgets/fx_widget_steps.h"

#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

int32_t fxanswertext(FXObject* widget, FXObject* sender, const FXString& text) {
    // The asking window only reads the text it is handed.
    sender->handle(widget, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), const_cast<FXString*>(&text));
    return 1;
}

int32_t fxanswerquery(FXWindow* widget, FXObject* sender, uint32_t flag, const FXString& text) {
    if (text.empty() || (widget->flags() & flag) == 0) {
        return 0;
    }
    return fxanswertext(widget, sender, text);
}

void fxsetcolor(FXWindow* widget, FXResourceRef& field, FXColor color) {
    field.setValue(color);
    widget->update();
}

void fxchangecolor(FXWindow* widget, FXResourceRef& field, FXColor color) {
    if (color != field.color()) {
        fxsetcolor(widget, field, color);
    }
}
