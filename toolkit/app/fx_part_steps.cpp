/*
 * Provides the font and colour steps widgets share: a font comes from the stream or, failing that,
 * from the application, and a new colour is stored before the widget is asked to repaint.
 */
#include "toolkit/app/fx_part_steps.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/stream/fx_typed_load.h"

FXFont* fxnormalfont(FXApp* app) {
    return reinterpret_cast<FXFont*>(app->getNormalFont().value());
}

FXFont* fxloadfont(FXStream& store, FXApp* app) {
    FXFont* font = nullptr;
    fxloadobject(store, font);
    if (font == nullptr && app != nullptr) {
        font = fxnormalfont(app);
    }
    return font;
}

void fxrecolor(FXWindow* widget, FXResourceRef& field, uint32_t color) {
    if (color != field.color()) {
        field.setValue(color);
        widget->update();
    }
}
