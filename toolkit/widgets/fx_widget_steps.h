// The steps the text-showing widgets (list, tree list, text field, text) take alike in their
// handlers and setters: answering the tip and help queries, and setting a colour of their own.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"

class FXObject;
class FXResourceRef;
class FXString;
class FXWindow;

// Hands the text to the window that asked for it (a tooltip or a status line, which shows it)
// and answers the query 1.
int32_t fxanswertext(FXObject* widget, FXObject* sender, const FXString& text);
// A tip or help query on a text the widget keeps: answered with the text where it is not empty
// and the window flag that asks for it (FLAG_TIP or FLAG_HELP) is set, else 0.
int32_t fxanswerquery(FXWindow* widget, FXObject* sender, uint32_t flag, const FXString& text);

// Sets the colour and repaints the widget.
void fxsetcolor(FXWindow* widget, FXResourceRef& field, FXColor color);
// Sets the colour and repaints the widget where it changes; the same colour leaves it as is.
void fxchangecolor(FXWindow* widget, FXResourceRef& field, FXColor color);
