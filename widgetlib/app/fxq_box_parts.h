// What the message boxes share: running a box modally from any thread under the GUI lock, and
// button bars of one width.
#pragma once

#include <cstdint>

class FXDialogBox;
class FXWindow;

// Runs the box's execute at the placement. Called by a worker that holds the GUI lock, the loop
// is announced as a foreign one (FXQuelmarApp::enterForeignLoop) for as long as it runs.
int32_t fxqExecuteBox(FXDialogBox* box, int32_t placement);
// Gives every button of the bar the widest one's default width, at least minWidth.
void fxqEqualizeButtons(FXWindow* bar, int32_t minWidth);
// A box's default width capped at maxWidth, unless its button bar (with the box's paddings)
// needs more.
int32_t fxqCappedWidth(int32_t width, int32_t maxWidth, FXWindow* bar, int32_t paddings);
