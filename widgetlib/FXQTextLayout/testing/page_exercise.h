// Painting and the interactive questions on a laid-out page, at points taken from a seed: what
// the fuzz targets and the tests run on every page they build.
#pragma once

#include <cstdint>
#include <string>

class FXApp;
class FXQTextLayout;

// Lays the page out at 300 pixels, paints it into a 300 x 200 image (plain, selected and with
// a link hovered, transparent and opaque, scrolled), runs hit tests, hover, focusNext,
// findFocusable and getText at points it picks from `seed`, and paints it page by page. Answers
// an empty string, or what was found wrong (an answer out of range).
std::string exercisePage(FXApp* app, FXQTextLayout& layout, uint64_t seed);
