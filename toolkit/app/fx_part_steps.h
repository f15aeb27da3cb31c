// What widgets do alike with the fonts, icons and popups they own or use when they are created
// or detached: each part that is there follows the widget.
#pragma once

#include <cstdint>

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

// The stream's next object as the font `widget` draws with. A stream carries no font that can be
// made again, and a caption is measured and drawn with some font always: without one the widget
// takes the application's normal font.
void fxloadfont(const FXWindow* widget, FXStream& store, FXFont*& font);

// A colour setter's step: a colour other than the one `field` holds goes into it and repaints
// `widget`.
void fxrecolor(FXWindow* widget, FXResourceRef& field, uint32_t color);
