#include "toolkit/widgets/fx_widget_font.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_stream.h"

FXFont* fxnormalfont(FXApp* app) {
    return reinterpret_cast<FXFont*>(app->getNormalFont().value());
}

FXFont* fxloadfont(FXStream& store, FXApp* app) {
    FXObject* object = nullptr;
    store.loadObject(object);
    auto* font = dynamic_cast<FXFont*>(object);
    if (font == nullptr && app != nullptr) {
        font = fxnormalfont(app);
    }
    return font;
}

bool fxsetfont(const FXObject& widget, FXFont*& font, FXFont* value) {
    if (value == nullptr) {
        fxerror("%s::setFont: NULL font specified.\n", widget.getClassName());
    }
    if (value == font) {
        return false;
    }
    font = value;
    return true;
}
