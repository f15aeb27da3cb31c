// The edge colours of a base colour, and the hue, saturation and value conversions against
// Python's colorsys.
#include "toolkit/paint/fx_color_math.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/testing/oracle.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::RunPython;

TEST(ColorMathTest, HiliteAndShadowColours) {
    EXPECT_EQ(fxhilitecolor(fxrgb(0, 0, 0)), fxrgb(41, 41, 41));
    EXPECT_EQ(fxhilitecolor(fxrgb(255, 255, 255)), fxrgb(255, 255, 255));
    EXPECT_EQ(fxhilitecolor(fxrgba(100, 192, 31, 0)), fxrgb(133, 255, 41));
    EXPECT_EQ(fxshadowcolor(fxrgb(200, 100, 0)), fxrgb(132, 66, 0));
    EXPECT_EQ(fxshadowcolor(fxrgba(255, 1, 2, 7)), fxrgb(168, 0, 1));
}

// Python's colorsys (hue in 0 to 1) on a grid of colours and back.
TEST(ColorMathTest, HsvConversionsAgreeWithPythonColorsys) {
    std::vector<float> levels = {0.0f, 0.125f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
    std::ostringstream input;
    std::vector<std::vector<float>> colours;
    for (float r : levels) {
        for (float g : levels) {
            for (float b : levels) {
                colours.push_back({r, g, b});
                input << r << ' ' << g << ' ' << b << '\n';
            }
        }
    }
    const std::string script =
        "import colorsys, sys\n"
        "for line in sys.stdin:\n"
        "    r, g, b = map(float, line.split())\n"
        "    h, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
        "    x, y, z = colorsys.hsv_to_rgb(r, g, b)\n"
        "    print('%.9f %.9f %.9f %.9f %.9f %.9f' % (h * 360, s, v, x, y, z))\n";
    std::istringstream output(RunPython(script, input.str()));
    for (const std::vector<float>& c : colours) {
        double h = 0, s = 0, v = 0, x = 0, y = 0, z = 0;
        ASSERT_TRUE(output >> h >> s >> v >> x >> y >> z);
        float hue = -1, saturation = -1, value = -1;
        fxrgb_to_hsv(hue, saturation, value, c[0], c[1], c[2]);
        EXPECT_NEAR(hue, h, 1e-3) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(saturation, s, 1e-6);
        EXPECT_NEAR(value, v, 1e-6);
        // The same three numbers read as hue (0 to 1, so times 360), saturation and value.
        float red = -1, green = -1, blue = -1;
        fxhsv_to_rgb(red, green, blue, c[0] * 360.0f, c[1], c[2]);
        EXPECT_NEAR(red, x, 1e-5) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(green, y, 1e-5);
        EXPECT_NEAR(blue, z, 1e-5);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
