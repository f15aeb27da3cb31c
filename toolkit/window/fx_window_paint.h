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

// The plain window's paint pass. A buffered window is painted the same way for now: the back
// buffer needs the image cores.
void FXPaintWindowRegion(FXWindow* window, const FXRectangle& rectangle, FXDC* dc);
