/*
 * Reads a widget's font from a stream and, where that leaves the pointer null, falls back on the
 * application's normal font through the accessor above it.
 */
#include "toolkit/widgets/fx_widget_font.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/stream/fx_stream.h"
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
