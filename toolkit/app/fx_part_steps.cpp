#include "toolkit/app/fx_part_steps.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/stream/fx_typed_load.h"

void fxloadfont(const FXWindow* widget, FXStream& store, FXFont*& font) {
    fxloadobject(store, font);
    if (font == nullptr && widget->getApp() != nullptr) {
        font = reinterpret_cast<FXFont*>(widget->getApp()->getNormalFont().value());
    }
}

void fxrecolor(FXWindow* widget, FXResourceRef& field, uint32_t color) {
    if (color != field.color()) {
        field.setValue(color);
        widget->update();
    }
}
