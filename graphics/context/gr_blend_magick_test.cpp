// A picture with alpha blended over a background on the 24- and 32-bit models, against
// ImageMagick's `composite -compose over` of the same two PNG files: within 3 levels in every
// channel (ImageMagick rounds where the blend divides by 256 and truncates), and, pixel by
// pixel, exactly what the blend rule gives for the premultiplied picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_dump.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;

template <class T>
class GrBlendMagickTest : public ::testing::Test {};
using DirectColourInstances = ::testing::Types<Instance24, Instance32>;
TYPED_TEST_SUITE(GrBlendMagickTest, DirectColourInstances, InstanceNames);

TYPED_TEST(GrBlendMagickTest, OverAsImageMagickComposesIt) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("composite");
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox box;
    const std::string picture = box.File("picture.png");
    const std::string background = box.File("background.png");
    const std::string theirs = box.File("theirs.png");
    const std::string ours = box.File("ours.png");
    // Colours of a plasma, alpha rising from 0 at the left to 255 at the right.
    Convert(
        "-size 48x32 -seed 5 plasma:fractal \\( -size 32x48 gradient: -rotate 90 \\) "
        "-alpha off -compose CopyOpacity -composite 'PNG32:" +
        picture + "'");
    Convert("-size 48x32 -seed 9 plasma:fractal 'PNG24:" + background + "'");
    std::string output;
    ASSERT_EQ(TestSupport::Shell("composite -compose over '" + picture + "' '" + background +
                                     "' 'PNG24:" + theirs + "' 2>&1",
                                 &output),
              0)
        << output;

    const RgbaPicture front = ReadPng(picture);
    const RgbaPicture back = ReadPng(background);
    ASSERT_EQ(front.width, kWidth);
    ASSERT_EQ(back.width, kWidth);
    auto target = TypeParam::MakeImage(kWidth, kHeight);
    typename TypeParam::Context context(target->image());
    context.importPixels(back.rgba.data(), 4);
    GrImage image(kWidth, kHeight, kGrImageAlpha);
    image.importPixels(front.rgba.data(), 4);
    context.drawImage(GrRect{0, 0, kWidth, kHeight}, image, 0, 0);
    EXPECT_TRUE(target->guardsIntact());
    WritePng<typename TypeParam::Context>(target->image(), ours);

    // ImageMagick's over: every channel within 3 levels (a fuzz of 1.2 % is 3 of 255).
    const RgbaPicture magick = ReadPng(theirs);
    ASSERT_EQ(magick.rgba.size(), front.rgba.size());
    const RgbaPicture dumped = ReadPng(ours);
    int worst = 0;
    for (size_t i = 0; i < magick.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(dumped.rgba[i + c] - magick.rgba[i + c]));
        }
    }
    EXPECT_LE(worst, 3);
    std::string count;
    TestSupport::Shell("compare -metric AE -fuzz 1.2% '" + ours + "' '" + theirs + "' null: 2>&1",
                       &count);
    EXPECT_EQ(count, "0");

    // The rule, pixel by pixel, over the premultiplied picture: alpha 0 leaves the background,
    // else stored + background x (255 - a) / 256 (255 gives the stored colour).
    const typename TypeParam::Colors colors;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t i = 4 * (static_cast<size_t>(y) * kWidth + x);
            const uint32_t a = front.rgba[i + 3];
            uint32_t want = 0;
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t stored = front.rgba[i + c] * a / 256;
                const uint32_t channel =
                    a == 0 ? back.rgba[i + c] : stored + back.rgba[i + c] * (255 - a) / 256;
                want |= channel << (8 * c);
            }
            ASSERT_EQ(target->value(x, y), colors.pixelOf(want)) << x << "," << y;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
