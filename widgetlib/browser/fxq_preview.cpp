/*
 * Builds the default preview through a function-local static pointer, which is ready at its first
 * use, whichever file sets it.
 */
#include "widgetlib/browser/fxq_preview.h"

FXQSimplePreviewMaker& fxqsimplepreviewmaker() {
    static FXQSimplePreviewMaker maker = nullptr;
    return maker;
}

FXQPreview* fxqSimplePreviewFactory(FXWindow* parent, FXQBrowser* browser) {
    const FXQSimplePreviewMaker maker = fxqsimplepreviewmaker();
    return maker != nullptr ? maker(parent, browser) : nullptr;
}
