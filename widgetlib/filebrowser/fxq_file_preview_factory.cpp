/*
 * Keeps one static slot per preview maker and forwards each factory call to the maker its slot
 * holds at that moment; an empty slot gives a null preview.
 */
#include "widgetlib/filebrowser/fxq_file_preview_factory.h"

Platform::HookSlot<FXQPreviewFactory>& fxqfiledefaultpreviewmaker() {
    // Built on the first call, so code running during static initialisation can already use the
    // slot.
    static Platform::HookSlot<FXQPreviewFactory> maker;
    return maker;
}

Platform::HookSlot<FXQPreviewFactory>& fxqfiledirpreviewmaker() {
    static Platform::HookSlot<FXQPreviewFactory> maker;
    return maker;
}

FXQPreview* fxqFileDefaultPreviewFactory(FXWindow* parent, FXQBrowser* browser) {
    const FXQPreviewFactory maker = fxqfiledefaultpreviewmaker().Get();
    return maker != nullptr ? maker(parent, browser) : nullptr;
}

FXQPreview* fxqFileDirPreviewFactory(FXWindow* parent, FXQBrowser* browser) {
    const FXQPreviewFactory maker = fxqfiledirpreviewmaker().Get();
    return maker != nullptr ? maker(parent, browser) : nullptr;
}
