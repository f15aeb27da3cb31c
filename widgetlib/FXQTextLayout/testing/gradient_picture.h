// ImageMagick pictures of the toolkit's gradient fill, for the painting tests.
#pragma once

#include <string>

// Convert arguments for a gradient band row `width` x `height` from `from` to `to`, stepped as the
// gradient fill steps with one band per pixel: pixel j has the colour of band j + 1, that is
// from + (to - from) x (j + 1) / width, and the last pixel keeps the last band's colour
// (width - 1) / width. Built from convert's gradient over width + 1 pixels without its first one,
// the last column copied from the one before it. `vertical`: the same from top to bottom, the
// bands `height` rows.
inline std::string bandedGradient(const std::string& from, const std::string& to, int width,
                                  int height, bool vertical = false) {
    const int length = vertical ? height : width;
    const int across = vertical ? width : height;
    const std::string l = std::to_string(length);
    const std::string a = std::to_string(across);
    // Built as columns (top to bottom), turned for a horizontal row.
    const std::string column = " \\( -size " + a + "x" + std::to_string(length + 1) +
                               " gradient:'" + from + "'-'" + to + "' -crop " + a + "x" + l +
                               "+0+1 +repage \\( +clone -crop " + a + "x1+0+" +
                               std::to_string(length - 2) + " +repage \\) -geometry +0+" +
                               std::to_string(length - 1) + " -composite";
    return column + (vertical ? "" : " -rotate -90") + " \\)";
}
