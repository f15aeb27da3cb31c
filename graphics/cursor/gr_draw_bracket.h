// The screen-drawing bracket: every drawing on the screen runs between GrBeginDraw, with the
// area (screen coordinates) it is about to touch, and GrEndDraw. Begin raises the cursor's hide
// count and, when the mouse cursor is on the screen and the area meets it, takes it off; the
// outermost end puts the cursor back where the mouse now is. Brackets nest. The screen lock is
// held from each begin to its end, so drawing and cursor moves never interleave on the
// framebuffer.
#pragma once

#include "graphics/region/gr_rect.h"
#include "graphics/region/gr_region.h"

void GrBeginDraw(const GrRegion& area);
void GrBeginDraw(const GrRect& area);
void GrEndDraw();

// Puts the current cursor on the screen (the drawn flag follows).
void GrDrawCursor();
// Takes the current cursor off the screen: its saved background goes back.
void GrRemoveCursor();
