// What widgets do alike with the fonts, icons and popups they own or use when they are created
// or detached: each part that is there follows the widget.
#pragma once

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
