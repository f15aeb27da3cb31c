#include "toolkit/widgets/fx_widget_font.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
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
