// The preview windows of browser items.
#pragma once

class FXQBrowser;
class FXQPreview;
class FXWindow;

FXQPreview* fxqSimplePreviewFactory(FXWindow* parent, FXQBrowser* browser);
