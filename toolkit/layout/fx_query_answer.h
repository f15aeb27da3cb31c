// The answer widgets give alike to the tip and help queries: their text, sent back to the asking
// window as its new string value.
#pragma once

#include <cstdint>

class FXObject;
class FXString;
class FXWindow;

// Hands the text to the window that asked for it (a tooltip or a status line, which shows it)
// and answers 1.
int32_t fxanswertext(FXObject* widget, FXObject* sender, const FXString& text);

// Sends `text` to `sender` when it is not empty and `widget` has `flag` (FLAG_TIP, FLAG_HELP) up;
// answers whether it did.
int32_t fxanswerquery(FXWindow* widget, FXObject* sender, const FXString& text, uint32_t flag);
