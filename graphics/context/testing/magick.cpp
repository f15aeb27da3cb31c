// Running ImageMagick for the golden pictures.
#include "graphics/context/testing/magick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tests/support/shell.h"

namespace gr_testing {

// Builds argument fragments for ImageMagick and runs its programs through the shell. The functions
// that return draw or convert arguments start any non-empty result with a space, so callers can
// append them to one another before passing the whole to Convert. Failures are reported to the
// running test instead of being thrown. Red sits in the low byte of a colour: 0x302010 becomes
// "#102030".
std::string MagickColor(uint32_t color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, color >> 8 & 0xFF,
                  color >> 16 & 0xFF);
    return text;
}

std::string FilledRectangle(uint32_t color, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return "";
    }
    // ImageMagick includes both corners, hence the - 1: x = 2 with w = 3 covers columns 2 to 4.
    return " -fill '" + MagickColor(color) + "' -draw 'rectangle " + std::to_string(x) + "," +
           std::to_string(y) + " " + std::to_string(x + w - 1) + "," + std::to_string(y + h - 1) +
           "'";
}

void Convert(const std::string& arguments) {
    std::string output;
    // Standard error is folded into the output so that the failure message carries ImageMagick's
    // own words.
    const int status = TestSupport::Shell("convert " + arguments + " 2>&1", &output);
    EXPECT_EQ(status, 0) << "convert " << arguments << "\n" << output;
}

// In -fx, u runs from 0 to 1, so it is scaled to a byte first: 255 becomes 31 * 8 = 248 in red and
// blue, and 63 * 4 = 252 in green.
std::string QuantiseToScreen(int depth) {
    return depth == 16 ? " -channel R,B -fx 'floor(u*255/8)*8/255' -channel G"
                         " -fx 'floor(u*255/4)*4/255' +channel"
                       : "";
}

std::string BlendByDeviceRule(const std::string& source, int x, int y, int w, int h,
                              const std::string& quantise) {
    const std::string at = std::to_string(x) + "+" + std::to_string(y);
    // The cropped clone is u and the source is v; +repage drops the crop's offset so that
    // -geometry alone places the result. With alpha 128, source 100 and pixel 200 a channel gives
    // 50 + 99 = 149.
    return quantise + " \\( +clone -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
           at + " +repage \\( " + source +
           " \\) -channel RGB -fx 'qa=floor(v.a*255+0.5); qc=floor(v*255+0.5);"
           " qb=floor(u*255+0.5); qa==0 ? u : min(floor(qc*qa/256)+floor(qb*(255-qa)/256),255)/255'"
           " +channel \\) -geometry +" +
           at + " -compose copy -composite";
}

void MakeStippleTile(const std::string& path, const uint8_t* pattern, uint32_t foreground,
                     uint32_t background, bool transparent, int32_t phaseX, int32_t phaseY) {
    // XBM keeps bit x of a row's byte as pixel x and shows set bits black, clear bits white.
    const std::string xbm = path + ".xbm";
    {
        // The enclosing block closes the stream, so the file is complete before convert reads it.
        std::ofstream out(xbm);
        out << "#define tile_width 8\n#define tile_height 8\nstatic char tile_bits[] = {\n";
        for (int i = 0; i < 8; ++i) {
            char byte[8];
            // The last row, such as "0xFF};" with its newline and terminator, fills the 8 bytes
            // exactly.
            std::snprintf(byte, sizeof byte, "0x%02X%s", pattern[i], i < 7 ? "," : "};\n");
            out << byte;
        }
    }
    // White turns see-through before black is recoloured, so a white foreground survives.
    const std::string colours =
        transparent
            ? "-alpha set -transparent white -fill '" + MagickColor(foreground) + "' -opaque black"
            : "+level-colors '" + MagickColor(foreground) + "','" + MagickColor(background) + "'";
    char roll[48];
    // The + flag writes the sign that -roll needs: 3 and -2 give "+3-2".
    std::snprintf(roll, sizeof roll, "%+d%+d", phaseX, phaseY);
    Convert("'" + xbm + "' " + colours + " -roll " + roll + " 'PNG32:" + path + "'");
}

namespace {

// Needs b > 0. Division truncates towards zero, which already rounds a negative quotient up: 7 / 2
// gives 4 and -7 / 2 gives -3.
int64_t CeilDiv(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

}  // namespace

// Needs at least one corner. For the triangle (0,0), (4,0), (0,4), row 1 crosses at 0 and 3 and
// yields columns 0 to 2.
std::string FilledPoints(const std::vector<FillCorner>& corners) {
    int64_t top = corners[0].y;
    int64_t bottom = corners[0].y;
    for (const FillCorner& c : corners) {
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    std::string points;
    for (int64_t y = top; y < bottom; ++y) {
        std::vector<int64_t> crossings;
        for (size_t i = 0; i < corners.size(); ++i) {
            FillCorner a = corners[i];
            FillCorner b = corners[(i + 1) % corners.size()];
            // A horizontal edge has no crossing and would make CeilDiv divide by zero.
            if (a.y == b.y) {
                continue;
            }
            if (a.y > b.y) {
                std::swap(a, b);
            }
            // The lower end is left out, so a corner shared by two edges is not counted twice and
            // the crossings pair up.
            if (y >= a.y && y < b.y) {
                crossings.push_back(a.x + CeilDiv((y - a.y) * (b.x - a.x), b.y - a.y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            for (int64_t x = crossings[i]; x < crossings[i + 1]; ++x) {
                points += " point " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return points;
}

int64_t DifferentPixels(const std::string& a, const std::string& b) {
    std::string output;
    // compare exits with 1 when the pictures differ; the count goes to standard error.
    const int status =
        TestSupport::Shell("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &output);
    if (status != 0 && status != 1) {
        ADD_FAILURE() << "compare failed: " << output;
        return -1;
    }
    try {
        return std::stoll(output);
    } catch (...) {
        ADD_FAILURE() << "compare printed " << output;
        return -1;
    }
}

}  // namespace gr_testing
