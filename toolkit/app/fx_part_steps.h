// What widgets do alike with the fonts, icons and popups they own or use when they are created
// or detached: each part that is there follows the widget.
#pragma once

#include <cstdint>

class FXApp;
class FXFont;
class FXResourceRef;
class FXStream;
class FXWindow;

// Creates the part, when there is one.
template <class Part>
void fxcreatepart(Part* part) {
    if (part != nullptr) {
        part->create();
    }
}

// Detaches the part, when there is one.
template <class Part>
void fxdetachpart(Part* part) {
    if (part != nullptr) {
        part->detach();
    }
}

// Creates each of the parts that is there, in order.
template <class... Parts>
void fxcreateparts(Parts*... parts) {
    (fxcreatepart(parts), ...);
}

// Detaches each of the parts that is there, in order.
template <class... Parts>
void fxdetachparts(Parts*... parts) {
    (fxdetachpart(parts), ...);
}

// The application's normal font: what a widget measures and draws with until given another.
FXFont* fxnormalfont(FXApp* app);
// A widget's font as the stream holds it. A stream carries no font that can be made again, and a
// widget measures and draws with some font always: where it holds none, the application's normal
// font (null without an application).
FXFont* fxloadfont(FXStream& store, FXApp* app);

// A colour setter's step: a colour other than the one `field` holds goes into it and repaints
// `widget`.
void fxrecolor(FXWindow* widget, FXResourceRef& field, uint32_t color);
