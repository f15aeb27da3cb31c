// The two preview factories that the file browser's icon rules carry: the default one (icon,
// name and type of an item) and the folder one (adds the volume's free space and total size).
// The preview windows live above the model (widgetlib/filepreview) and install their makers
// here when they are part of the program; without them the factories make no preview.
#pragma once

#include "platform/hook_slot.h"
#include "widgetlib/browser/fxq_browser.h"

class FXQPreview;
class FXWindow;

FXQPreview* fxqFileDefaultPreviewFactory(FXWindow* parent, FXQBrowser* browser);
FXQPreview* fxqFileDirPreviewFactory(FXWindow* parent, FXQBrowser* browser);

// The makers behind the two factories; null until the file previews install theirs.
[[nodiscard]] Platform::HookSlot<FXQPreviewFactory>& fxqfiledefaultpreviewmaker();
[[nodiscard]] Platform::HookSlot<FXQPreviewFactory>& fxqfiledirpreviewmaker();
