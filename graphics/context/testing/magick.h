// ImageMagick as the independent painter of the golden pictures: `convert` draws a scene with
// antialiasing off (+antialias), and `compare -metric AE` counts the pixels in which two pictures
// differ. Tests that use it start with CORVALEN_REQUIRE_TOOL("convert") and ("compare").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gr_testing {

// "#RRGGBB" of a colour value (red in its low byte).
std::string MagickColor(uint32_t color);

// The draw arguments that fill the rectangle of w x h pixels at (x, y) with the colour; empty
// for an empty rectangle.
std::string FilledRectangle(uint32_t color, int x, int y, int w, int h);

// Runs `convert <arguments>`; fails the running test when it fails.
void Convert(const std::string& arguments);

// Writes the 8-row stipple `pattern` (bit x of byte y is pixel (x, y), as in XBM) as an 8 x 8 PNG
// tile: set bits `foreground`, clear bits `background` or, when `transparent`, see-through;
// rolled by (phaseX, phaseY) so that its pixel (0, 0) lands there.
void MakeStippleTile(const std::string& path, const uint8_t* pattern, uint32_t foreground,
                     uint32_t background, bool transparent, int32_t phaseX, int32_t phaseY);

// A corner of a polygon filled by the graphics layer's rule.
struct FillCorner {
    int64_t x;
    int64_t y;
};

// The pixels the graphics layer's polygon fill covers, as ImageMagick "point x,y" draw
// commands: each row runs from the left edge to the right edge, the edge on row y0 + k lying at
// x0 + ceil(k * dx / dy), the rightmost column and the bottom row left out.
std::string FilledPoints(const std::vector<FillCorner>& corners);

// Convert arguments that bring the picture so far to the values a screen of `depth` bits keeps
// (5-6-5 at 16 bits: the low bits of each channel cut); nothing at other depths.
std::string QuantiseToScreen(int depth);

// Convert arguments that blend a picture over the picture so far, at (x, y) and w x h in size, by
// the paint device's integer rule for a premultiplied source: alpha 0 keeps the pixel, else each
// channel is colour x a / 256 + pixel x (255 - a) / 256 (integer division, at most 255), so an
// opaque pixel comes out colour x 255 / 256 (ImageMagick's -compose over rounds instead).
// `source` puts the picture on the stack (a quoted file name, a crop, ...); `quantise` first
// brings the picture so far to the screen's own values, which is what the device blends over.
std::string BlendByDeviceRule(const std::string& source, int x, int y, int w, int h,
                              const std::string& quantise);

// The number of pixels in which the two pictures differ, or -1 when compare fails.
int64_t DifferentPixels(const std::string& a, const std::string& b);

}  // namespace gr_testing
