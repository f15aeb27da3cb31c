// The tab skins: the sizes and frame counts the tab item and tab frame rely on, the four tab
// states told apart, the foot of every tab frame opaque (it joins the page) and its top corners
// rounded off; the tab frame opaque.
#include <gtest/gtest.h>

#include <string>

#include "tools/toolkit_art.h"

namespace {
namespace CORVALEN_UNIT {

int Alpha(const toolkit_art::Strip& s, int x, int y) {
    return s.rgba[(static_cast<size_t>(y) * s.width + x) * 4 + 3];
}

std::string Frame(const toolkit_art::Strip& s, int frame) {
    const size_t bytes = static_cast<size_t>(s.width) * (s.height / s.frames) * 4;
    return std::string(s.rgba.begin() + static_cast<long>(bytes * frame),
                       s.rgba.begin() + static_cast<long>(bytes * (frame + 1)));
}

TEST(TabPictures, ItemFramesAndStates) {
    const toolkit_art::Strip s = toolkit_art::TabItemSkin();
    ASSERT_EQ(s.width, 18);
    ASSERT_EQ(s.height, 72);
    ASSERT_EQ(s.frames, 4);
    ASSERT_EQ(s.rgba.size(), 18u * 72u * 4u);
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            EXPECT_NE(Frame(s, a), Frame(s, b)) << a << " " << b;
        }
    }
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        const int y0 = f * 18;
        EXPECT_EQ(Alpha(s, 0, y0), 0);
        EXPECT_EQ(Alpha(s, 17, y0), 0);
        EXPECT_GT(Alpha(s, 1, y0), 0);
        EXPECT_LT(Alpha(s, 1, y0), 255);
        for (int x = 0; x < 18; ++x) {
            EXPECT_EQ(Alpha(s, x, y0 + 17), 255) << x;
        }
        EXPECT_EQ(Alpha(s, 9, y0 + 9), 255);
    }
}

TEST(TabPictures, FrameIsOpaque) {
    const toolkit_art::Strip s = toolkit_art::TabFrameSkin();
    ASSERT_EQ(s.width, 48);
    ASSERT_EQ(s.height, 48);
    ASSERT_EQ(s.frames, 1);
    ASSERT_EQ(s.rgba.size(), 48u * 48u * 4u);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            ASSERT_EQ(Alpha(s, x, y), 255) << x << "," << y;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
