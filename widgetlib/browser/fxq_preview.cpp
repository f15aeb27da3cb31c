#include "widgetlib/browser/fxq_preview.h"

// The preview panel's file completes this factory with the simple item preview.
FXQPreview* fxqSimplePreviewFactory(FXWindow*, FXQBrowser*) {
    return nullptr;
}
