// The menu marks as the art generator draws them, read back by ImageMagick: each frame's shape
// lies within its columns and rows, the normal and active frames are the same picture, and the
// disabled frame is at most a third as opaque.
#include <gtest/gtest.h>

#include <string>

#include "graphics/context/testing/magick.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;

// Both ends are inclusive, so a width is x1 - x0 + 1.
struct Box {
    int x0, x1, y0, y1;
};

// The trimmed box of one 16 x 16 frame, "WxH+X+Y" in the frame (the offset the trim keeps).
Box FrameBox(const std::string& file, int frame) {
    // Frames are stacked downwards: frame 2 is rows 32 to 47. The +repage forgets that offset, so
    // what -trim reports counts from the frame's own corner and not from the picture's.
    const std::string out =
        ShellChecked("convert '" + file + "' -crop 16x16+0+" + std::to_string(frame * 16) +
                     " +repage -trim -format %wx%h%X%Y info:");
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    // A failed parse is reported but does not stop the test; numbers not read stay 0.
    EXPECT_EQ(std::sscanf(out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << out;
    // 7x7+5+5 gives columns and rows 5 to 11.
    return Box{x, x + w - 1, y, y + h - 1};
}

// For each mark, checks the picture's size, the boxes of its three frames, that frames 0 and 1
// match, and the highest opacity in frames 0 and 2.
TEST(MenuArt, MarksWithinTheirRowsAndColumnsAndTheDisabledFrameFainter) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    // A width of 0 leaves the exact size unchecked; the radio mark has to fill its box, as columns
    // 4 to 11 are 8 and rows 4 to 12 are 9.
    const struct {
        const char* file;
        Box within;
        int width;
        int height;
    } cases[] = {
        {"menu_check.png", {5, 11, 5, 11}, 0, 0},
        {"menu_radio.png", {4, 11, 4, 12}, 8, 9},
        {"menu_arrow.png", {6, 10, 4, 12}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string(CORVALEN_ART_DIR) + "/" + c.file;
        EXPECT_EQ(ShellChecked("identify -format %wx%h '" + file + "'"), "16x48");
        for (int frame = 0; frame < 3; ++frame) {
            const Box b = FrameBox(file, frame);
            EXPECT_GE(b.x0, c.within.x0) << frame;
            EXPECT_LE(b.x1, c.within.x1) << frame;
            EXPECT_GE(b.y0, c.within.y0) << frame;
            EXPECT_LE(b.y1, c.within.y1) << frame;
            if (c.width != 0) {
                EXPECT_EQ(b.x1 - b.x0 + 1, c.width);
                EXPECT_EQ(b.y1 - b.y0 + 1, c.height);
            }
        }
        // %# is ImageMagick's signature of the pixels, so equal strings mean equal frames.
        const std::string normal =
            ShellChecked("convert '" + file + "' -crop 16x16+0+0 +repage -format %# info:");
        const std::string active =
            ShellChecked("convert '" + file + "' -crop 16x16+0+16 +repage -format %# info:");
        EXPECT_EQ(normal, active);
        const std::string dir = ::testing::TempDir();
        const std::string first = dir + "/menu_art_frame0.png";
        const std::string second = dir + "/menu_art_frame1.png";
        ShellChecked("convert '" + file + "' -crop 16x16+0+0 +repage '" + first + "'");
        ShellChecked("convert '" + file + "' -crop 16x16+0+16 +repage '" + second + "'");
        EXPECT_EQ(gr_testing::DifferentPixels(first, second), 0);
        const std::string opaque = ShellChecked("convert '" + file +
                                                "' -crop 16x16+0+0 +repage -format "
                                                "'%[fx:maxima.a*255]' info:");
        EXPECT_EQ(opaque, "255");
        const std::string faint = ShellChecked("convert '" + file +
                                               "' -crop 16x16+0+32 +repage -format "
                                               "'%[fx:maxima.a*255]' info:");
        // A third of 255 is 85; the limit leaves a little room above it. The lower limit catches
        // an empty frame.
        EXPECT_LE(std::stod(faint), 89.0) << faint;
        EXPECT_GT(std::stod(faint), 0.0) << faint;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
