#include "widgetlib/filebrowser/fxq_file_preview_factory.h"

FXQPreviewFactory& fxqfiledefaultpreviewmaker() {
    static FXQPreviewFactory maker = nullptr;
    return maker;
}

FXQPreviewFactory& fxqfiledirpreviewmaker() {
    static FXQPreviewFactory maker = nullptr;
    return maker;
}

FXQPreview* fxqFileDefaultPreviewFactory(FXWindow* parent, FXQBrowser* browser) {
    const FXQPreviewFactory maker = fxqfiledefaultpreviewmaker();
    return maker != nullptr ? maker(parent, browser) : nullptr;
}

FXQPreview* fxqFileDirPreviewFactory(FXWindow* parent, FXQBrowser* browser) {
    const FXQPreviewFactory maker = fxqfiledirpreviewmaker();
    return maker != nullptr ? maker(parent, browser) : nullptr;
}
