// The steps the text-showing widgets (list, tree list, text field, text) take alike in their
// handlers and setters: answering the selection and clipboard requests, moving the cursor by
// key, setting a colour or a layout value of their own, and starting and stopping their timers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/layout/fx_query_answer.h"
#include "toolkit/paint/fx_color.h"

class FXApp;
class FXObject;
class FXResourceRef;
class FXString;
class FXWindow;

// Sets the colour and repaints the widget.
void fxsetcolor(FXWindow* widget, FXResourceRef& field, FXColor color);
// Sets a value the widget's layout depends on (a count of rows, a margin, an indent): where it
// changes, the widget is laid out again. Answers whether it changed.
bool fxsetlayoutvalue(FXWindow* widget, int32_t& field, int32_t value);

// A selection or clipboard request (`type` SEL_SELECTION_REQUEST or SEL_CLIPBOARD_REQUEST, the
// event as `argument`): the target answers it first; else where it asks for `dndType`, the
// text (made only then) goes to `origin` (0 the selection, 1 the clipboard) and it is answered
// 1; else 0.
int32_t fxanswerrequest(FXWindow* widget, uint32_t type, void* argument, uint32_t origin,
                        uint32_t dndType, const std::function<FXString()>& text);

// Pastes the text held at `origin` (0 the selection, 1 the clipboard) as `type`: where there
// is one, it goes to the widget itself with the command `insertId`.
void fxpastetext(FXWindow* widget, uint32_t origin, uint32_t type, uint32_t insertId);

// Starts the timer to send `id` to the target after `milliseconds`, unless it runs already.
void fxstarttimer(FXApp* app, FXTimer& timer, uint32_t milliseconds, FXObject* target, uint32_t id);
// Stops a running timer (where the application is still there) and forgets it.
void fxstoptimer(FXApp* app, FXTimer& timer);
// Stops the timer and starts it afresh: the pause counts from now.
void fxrestarttimer(FXApp* app, FXTimer& timer, uint32_t milliseconds, FXObject* target,
                    uint32_t id);

// A cursor key of a text widget: the key and its keypad twin, the command that moves the
// cursor, and the one for the key with Control held (the same where Control changes nothing).
// Where `controlAlone`, the Control command goes by itself, without the selection steps.
struct FXCursorKey {
    uint32_t key;
    uint32_t keypad;
    uint32_t move;
    uint32_t controlMove;
    bool controlAlone;
};

// The selection commands around a cursor move by key: without Shift, `deselect` goes before
// the move; after it, with Shift `extend` takes the selection to the cursor, else `mark` makes
// the cursor the anchor.
struct FXCursorMarks {
    uint32_t deselect;
    uint32_t extend;
    uint32_t mark;
};

// The row of the table for the key code, null for a key it does not hold.
template <size_t N>
const FXCursorKey* fxcursorkey(const FXCursorKey (&table)[N], uint32_t code) {
    for (const FXCursorKey& row : table) {
        if (row.key == code || row.keypad == code) {
            return &row;
        }
    }
    return nullptr;
}

// Moves the cursor by the key of the row, the commands sent to the widget itself. Answers 1.
int32_t fxmovebykey(FXObject* widget, const FXCursorKey& row, const FXCursorMarks& marks,
                    bool shift, bool control);
