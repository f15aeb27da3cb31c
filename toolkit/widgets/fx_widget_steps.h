// The steps the text-showing widgets (list, tree list, text field, text) take alike in their
// handlers and setters: answering the tip and help queries and the selection and clipboard
// requests, setting a colour of their own, and starting and stopping their timers.
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/paint/fx_color.h"

class FXApp;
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

// A selection or clipboard request (`type` SEL_SELECTION_REQUEST or SEL_CLIPBOARD_REQUEST, the
// event as `argument`): the target answers it first; else where it asks for `dndType`, the
// text (made only then) goes to `origin` (0 the selection, 1 the clipboard) and it is answered
// 1; else 0.
int32_t fxanswerrequest(FXWindow* widget, uint32_t type, void* argument, uint32_t origin,
                        uint32_t dndType, const std::function<FXString()>& text);

// Starts the timer to send `id` to the target after `milliseconds`, unless it runs already.
void fxstarttimer(FXApp* app, FXTimer& timer, uint32_t milliseconds, FXObject* target, uint32_t id);
// Stops a running timer (where the application is still there) and forgets it.
void fxstoptimer(FXApp* app, FXTimer& timer);
// Stops the timer and starts it afresh: the pause counts from now.
void fxrestarttimer(FXApp* app, FXTimer& timer, uint32_t milliseconds, FXObject* target,
                    uint32_t id);
