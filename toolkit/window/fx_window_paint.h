// The paint pass of windows: where the pixels of an exposed or asked-for rectangle go and which
// drawing operation paints them. The window floor supplies it to FXWindow::paintRegion.
#pragma once

#include "toolkit/app/fx_window.h"

class FXDC;
class FXPaintDevice;
struct FXRectangle;

// Calls the program-wide paint entry (draw for the themed look, drawDefault for the plain one).
void FXPaintThroughEntry(FXWindow* window, FXDC* dc, const FXRectangle& rectangle);

// The device a paint pass draws on, clipped to the rectangle: `dc` when given (the clip then
// stays within the device's present clip, so that a windowless child painted by its parent
// keeps out of what its earlier siblings took), else a new device over the window, left in
// `own` for FXPaintDevice::endAndDelete.
FXDC* FXBeginPaintPass(FXWindow* window, const FXRectangle& rectangle, FXDC* dc,
                       FXPaintDevice*& own);

// The window's back buffer, made (at the window's size, nothing valid) when it has none or its
// size no longer fits.
FXImage* FXEnsureBackBuffer(FXWindow* window);

// Copies the back buffer's part under the rectangle into it, on `dc` or on a device of its own.
void FXCopyBackBuffer(FXWindow* window, const FXRectangle& rectangle, FXDC* dc);

// The window's paint pass. A plain window paints through the paint entry; a buffered one
// paints only the part of the rectangle not valid yet into its back buffer (the whole
// rectangle then), and copies the rectangle from it.
void FXPaintWindowRegion(FXWindow* window, const FXRectangle& rectangle, FXDC* dc);
