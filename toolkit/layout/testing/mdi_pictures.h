// Pictures of the MDI windows for their tests: ImageMagick draw commands (antialiasing off) in
// the paint device's own coordinates, and the comparison of a window's rectangle on the screen
// with a picture drawn on a canvas of the window's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_color.h"

class FXApp;
class FXTheme;
class FXWindow;

namespace MdiTesting {

// The arguments that start the application in the plain look.
inline const std::vector<std::string> kPlain = {"-theme", "2"};

// fillRectangle (x, y, w, h): x..x+w-1, y..y+h-1.
std::string Fill(FXColor colour, int x, int y, int w, int h);
// drawLine with both end points.
std::string Line(FXColor colour, int x0, int y0, int x1, int y1);
// drawRectangle (x, y, w, h): the outline x..x+w, y..y+h.
std::string Outline(FXColor colour, int x, int y, int w, int h);
// One pixel.
std::string Point(FXColor colour, int x, int y);

// The pointer hidden, the update pass run, then the pixels of the window's rectangle on the
// screen that differ from the picture (the draws on a black canvas of the window's size; `mask`
// draws magenta over both first when not empty). -1 when ImageMagick fails.
int64_t DifferFromPicture(ToolkitTesting::AppOnScreen& screen, FXWindow* window,
                          const std::string& draws, const std::string& mask = "");

// Makes the theme the application's look through a change of the screen mode (the linked
// theme's maker is put back afterwards); false when the mode did not change.
bool UseTheme(ToolkitTesting::AppOnScreen& screen, FXTheme* (*make)(FXApp* app));

// A whole screen as RGBA bytes, for before-and-after comparisons.
std::vector<uint8_t> ScreenBytes(ToolkitTesting::AppOnScreen& screen);

}  // namespace MdiTesting
