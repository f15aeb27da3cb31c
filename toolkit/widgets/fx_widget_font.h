// The font steps the text-showing widgets (list, tree list, text field, text) take alike: the
// application's normal font they start with, the font out of a stream, and the font setter's
// check.
#pragma once

class FXApp;
class FXFont;
class FXObject;
class FXStream;

// The application's normal font: what a widget measures and draws with until given another.
FXFont* fxnormalfont(FXApp* app);
// A widget's font as the stream holds it; where it holds none, the application's normal font,
// so that the widget measures and draws with some font always (null without an application).
FXFont* fxloadfont(FXStream& store, FXApp* app);
// A widget's new font: a null one is fatal (named after the widget's class); answers whether
// it differs from the one in `font`, which it then replaces.
bool fxsetfont(const FXObject& widget, FXFont*& font, FXFont* value);
