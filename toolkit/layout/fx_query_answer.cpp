/*
 * Replies to a query by sending the asking object a set-string command that carries the text.
 */
#include "toolkit/layout/fx_query_answer.h"

#include "toolkit/app/fx_window.h"
#include "toolkit/text/fx_string.h"

int32_t fxanswertext(FXObject* widget, FXObject* sender, const FXString& text) {
    // The message argument is a non-const pointer, so the receiver gets a local copy that lives
    // only until this function returns.
    FXString copy = text;
    (void)sender->handle(widget, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &copy);
    return 1;
}

int32_t fxanswerquery(FXWindow* widget, FXObject* sender, const FXString& text, uint32_t flag) {
    if (text.empty() || (widget->flags() & flag) == 0) {
        return 0;
    }
    return fxanswertext(widget, sender, text);
}
