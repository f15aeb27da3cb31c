// The font steps the text-showing widgets (list, tree list, text field, text) take alike: the
// application's normal font they start with and the font out of a stream.
#pragma once

class FXApp;
class FXFont;
class FXStream;

// The application's normal font: what a widget measures and draws with until given another.
FXFont* fxnormalfont(FXApp* app);
// A widget's font as the stream holds it; where it holds none, the application's normal font,
// so that the widget measures and draws with some font always (null without an application).
FXFont* fxloadfont(FXStream& store, FXApp* app);
