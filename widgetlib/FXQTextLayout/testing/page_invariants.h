// What every built page holds, whatever its input: blocks nested in their parents in order, the
// text, snapshots, runs and regions in range and order, ids that name blocks of the tree, and a
// primitive behind every U+F805 marker and none elsewhere. Used by the tests and the fuzz targets.
#pragma once

#include <string>

#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

// Empty when the page holds; else what is wrong.
std::string checkPage(const FXQTextLayout& layout);
// Lays the page out at the widths 0, 137 and unbounded and asks the height for another width and
// the narrowest width: the narrowest width stays within the content width, rows take their
// table's x and width and stack without overlap, and neither the height question nor a second
// layout changes the geometry. Empty when it holds.
std::string checkGeometry(FXQTextLayout& layout);
