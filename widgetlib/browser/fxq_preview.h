// The default preview window of browser items. The browser model names its default preview
// factory here; the preview windows themselves live above the model (widgetlib/preview), because
// they show descriptions through the rich-text view, and put their maker into
// fxqsimplepreviewmaker() when they are part of the program. Without them the default factory
// makes no preview, and a preview panel stays empty.
#pragma once

class FXQBrowser;
class FXQPreview;
class FXWindow;

// Makes the simple preview of an item (icon, title and description) for a browser, its contents
// built; null while no preview maker is installed.
FXQPreview* fxqSimplePreviewFactory(FXWindow* parent, FXQBrowser* browser);

// The maker behind fxqSimplePreviewFactory; null until the preview windows install theirs.
using FXQSimplePreviewMaker = FXQPreview* (*)(FXWindow* parent, FXQBrowser* browser);
FXQSimplePreviewMaker& fxqsimplepreviewmaker();
