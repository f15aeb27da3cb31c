// The button artwork's contract with the widgets: strip sizes and frame counts, and frames that
// differ from one another where the widgets tell states apart.
#include "tools/button_art.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CORVALEN_UNIT {

std::string Frame(const button_art::Strip& strip, int frame) {
    const size_t rowBytes = static_cast<size_t>(strip.width) * 4;
    const auto* first = strip.rgba.data() + rowBytes * button_art::kFrameHeight * frame;
    return std::string(first, first + rowBytes * button_art::kFrameHeight);
}

TEST(ButtonArt, SizesAndFrames) {
    const button_art::Strip push = button_art::PushStrip();
    EXPECT_EQ(push.width, 20);
    EXPECT_EQ(push.height, 115);
    EXPECT_EQ(push.frames, 5);
    EXPECT_EQ(push.rgba.size(), 20u * 115 * 4);
    const button_art::Strip tool = button_art::ToolStrip();
    EXPECT_EQ(tool.width, 20);
    EXPECT_EQ(tool.height, 138);
    EXPECT_EQ(tool.frames, 6);
    EXPECT_EQ(tool.rgba.size(), 20u * 138 * 4);
    // Every push frame has a look of its own; the tool strip's hover and pressed frames differ
    // from each other and from the flat one.
    for (int a = 0; a < 5; ++a) {
        for (int b = a + 1; b < 5; ++b) {
            EXPECT_NE(Frame(push, a), Frame(push, b)) << a << " " << b;
        }
    }
    EXPECT_NE(Frame(tool, 1), Frame(tool, 2));
    EXPECT_NE(Frame(tool, 0), Frame(tool, 1));
}

}  // namespace CORVALEN_UNIT
}  // namespace
