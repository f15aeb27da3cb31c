// The drawing state of image contexts: the initial state, origin and base position, clip and
// visible region, and where the stipple's phase lies.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/context/gr_image_context.h"
#include "graphics/context/testing/instances.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Instance24;
using gr_testing::Instance8;
using gr_testing::Painted;
using gr_testing::RectPixels;
using gr_testing::TestImage;

// A region far larger than any test image.
const GrRegion kEverything(GrRect{-100000, -100000, 100000, 100000});

void ExpectBox(const GrRect& got, GrRect want) {
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
}

template <class T>
class GrContextStateTest : public ::testing::Test {};
TYPED_TEST_SUITE(GrContextStateTest, gr_testing::AllInstances, gr_testing::InstanceNames);

// A new context: clip box = the image, function 4, foreground 0, background all ones for the
// pixel's width; it paints nothing outside the image.
TYPED_TEST(GrContextStateTest, FreshContextCoversTheImageWithTheInitialPixels) {
    auto image = TypeParam::MakeImage(100, 50);
    image->fill(0x5A5A5A5A);
    typename TypeParam::Context context(image->image());
    GrRect box;
    context.getClipBox(box);
    ExpectBox(box, GrRect{0, 0, 100, 50});
    EXPECT_EQ(context.getFunction(), 4u);
    context.fillRegion(kEverything);
    EXPECT_EQ(Painted(*image).size(), 0u) << "the foreground pixel is 0";
    // A stipple with no bit set paints the background pixel everywhere.
    const uint8_t clear[8] = {};
    context.setStipple(clear, 0, 0, false);
    context.fillRegion(kEverything);
    const uint32_t allOnes =
        TypeParam::kBytesPerPixel == 4 ? 0xFFFFFFFFu : (1u << (8 * TypeParam::kBytesPerPixel)) - 1;
    EXPECT_EQ(image->value(0, 0), allOnes);
    EXPECT_EQ(image->value(99, 49), allOnes);
    EXPECT_TRUE(image->guardsIntact());
}

// A visible region reaching past the image is cut to the image: the pixels beyond do not exist,
// and painting them would write past the pixel array.
TYPED_TEST(GrContextStateTest, VisibleRegionStaysInsideTheImage) {
    auto image = TypeParam::MakeImage(100, 50);
    typename TypeParam::Context context(image->image());
    context.setForeground(0xFFFFFFFF);
    context.setPosition(95, 45);
    context.setVisibleRegion(GrRegion(GrRect{0, 0, 20, 20}));
    context.fillRegion(kEverything);
    context.drawLine(0, 0, 19, 19);
    context.drawArc(-5, -5, 30, 30, 0, 23040);
    context.fillPolygon(std::initializer_list<GrPoint>{{0, 0}, {30, 0}, {30, 30}}.begin(), 3);
    EXPECT_EQ(Painted(*image), RectPixels(GrRect{95, 45, 100, 50}));
    EXPECT_TRUE(image->guardsIntact());
    GrRect box;
    context.getClipBox(box);
    ExpectBox(box, GrRect{0, 0, 5, 5});
}

TEST(GrContextState, SetOriginIsNotCumulative) {
    auto image = Instance8::MakeImage(40, 40);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setOrigin(10, 10);
    context.setOrigin(10, 10);
    int32_t x = 0;
    int32_t y = 0;
    context.getOrigin(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    context.drawPoint(0, 0);
    EXPECT_EQ(Painted(*image), RectPixels(GrRect{10, 10, 11, 11}));
}

// The clip is stored in surface coordinates: a later origin change does not move it, and
// getClipRegion and getClipBox give it relative to the new origin.
TEST(GrContextState, ClipKeepsItsSurfacePlaceWhenTheOriginChanges) {
    auto image = Instance8::MakeImage(40, 40);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setOrigin(2, 3);
    context.setClipRegion(GrRegion(GrRect{0, 0, 5, 5}));  // surface (2, 3) .. (7, 8)
    context.setOrigin(20, 20);
    GrRect box;
    context.getClipBox(box);
    ExpectBox(box, GrRect{-18, -17, -13, -12});
    GrRegion clip;
    context.getClipRegion(clip);
    clip.bounds(box);
    ExpectBox(box, GrRect{-18, -17, -13, -12});
    context.fillRegion(kEverything);
    EXPECT_EQ(Painted(*image), RectPixels(GrRect{2, 3, 7, 8}));
    // Clips are moved by the origin and cut to the visible region.
    context.setOrigin(0, 0);
    context.setClipRegion(GrRegion(GrRect{-10, -10, 3, 100}));
    context.getClipBox(box);
    ExpectBox(box, GrRect{0, 0, 3, 40});
    context.excludeClipRectangle(GrRect{0, 0, 3, 10});
    context.setOrigin(0, 5);
    context.excludeClipRegion(GrRegion(GrRect{0, 25, 3, 100}));
    context.getClipBox(box);
    ExpectBox(box, GrRect{0, 5, 3, 25});
    context.resetClip();
    context.getClipBox(box);
    ExpectBox(box, GrRect{0, -5, 40, 35});
}

TEST(GrContextState, ReadPixelOutsideTheClipIsZero) {
    auto image = Instance24::MakeImage(10, 10);
    Instance24::Context context(image->image());
    context.setForeground(0x00336699);
    context.fillRegion(kEverything);
    EXPECT_EQ(context.readPixel(8, 8), 0x00336699u);
    context.setClipRegion(GrRegion(GrRect{0, 0, 5, 5}));
    EXPECT_EQ(context.readPixel(8, 8), 0u);
    EXPECT_EQ(context.readPixel(4, 4), 0x00336699u);
    EXPECT_EQ(context.readPixel(-1, 0), 0u);
    context.setOrigin(3, 3);
    EXPECT_EQ(context.readPixel(1, 1), 0x00336699u);
    EXPECT_EQ(context.readPixel(2, 2), 0u);
}

TEST(GrContextState, EmptyClipBoxIsTheOriginNegated) {
    auto image = Instance8::MakeImage(10, 10);
    Instance8::Context context(image->image());
    context.excludeClipRectangle(GrRect{0, 0, 10, 10});
    context.setOrigin(5, 7);
    GrRect box;
    context.getClipBox(box);
    ExpectBox(box, GrRect{-5, -7, -5, -7});
}

TEST(GrContextState, PositionIsTheBaseOfTheOrigin) {
    auto image = Instance8::MakeImage(100, 50);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setPosition(30, 20);
    context.drawPoint(0, 0);
    EXPECT_EQ(Painted(*image), RectPixels(GrRect{30, 20, 31, 21}));
    int32_t x = -1;
    int32_t y = -1;
    context.getOrigin(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    context.setOrigin(5, 5);
    context.drawPoint(0, 0);
    EXPECT_TRUE(Painted(*image).count({35, 25}));
}

TEST(GrContextState, VisibleRegionIsMovedByTheBase) {
    auto image = Instance8::MakeImage(100, 50);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setPosition(30, 20);
    context.setVisibleRegion(GrRegion(GrRect{0, 0, 10, 10}));
    context.fillRegion(kEverything);
    EXPECT_EQ(Painted(*image), RectPixels(GrRect{30, 20, 40, 30}));
    // resetClip goes back to the visible region, not to the image.
    context.setClipRegion(GrRegion(GrRect{0, 0, 1, 1}));
    context.resetClip();
    GrRect box;
    context.getClipBox(box);
    ExpectBox(box, GrRect{0, 0, 10, 10});
}

// Origins far off the plane neither overflow nor wrap around onto the image.
TEST(GrContextState, FarOriginsDrawNothing) {
    auto image = Instance8::MakeImage(10, 10);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setPosition(2147483000, -2147483000);
    context.setOrigin(2147483647, -2147483647 - 1);
    int32_t x = 0;
    int32_t y = 0;
    context.getOrigin(x, y);
    EXPECT_EQ(x, 2147483647);
    EXPECT_EQ(y, -2147483647 - 1);
    context.setClipRegion(kEverything);
    context.drawPoint(-2147483647 - 1, 2147483647);
    context.fillRegion(kEverything);
    context.drawLine(-2147483647 - 1, 0, 2147483647, 0);
    EXPECT_EQ(Painted(*image).size(), 0u);
    GrRect box;
    context.getClipBox(box);
    EXPECT_TRUE(box.isEmpty());
}

// An image context's stipple phase is the point given, not moved by the origin; "mod 8" is the
// non-negative remainder, so phases left of or above the surface pick bytes and bits inside the
// pattern.
TEST(GrContextState, StipplePhaseIsTheGivenPointModuloEight) {
    const uint8_t corner[8] = {0x01, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        int32_t phaseX;
        int32_t phaseY;
        int32_t x;
        int32_t y;
    };
    for (const Case c :
         {Case{0, 0, 0, 0}, Case{3, 2, 3, 2}, Case{-3, -11, 5, 5}, Case{-1, -1, 7, 7},
          Case{-2147483647 - 1, 2147483647, 0, 7}, Case{17, -8, 1, 0}}) {
        auto image = Instance8::MakeImage(16, 16);
        Instance8::Context context(image->image());
        context.setForeground(0xFFFFFF);
        context.setOrigin(3, 1);
        context.setStipple(corner, c.phaseX, c.phaseY, true);
        context.fillRegion(kEverything);
        gr_testing::PixelSet want;
        for (int32_t y = c.y; y < 16; y += 8) {
            for (int32_t x = c.x; x < 16; x += 8) {
                want.insert({x, y});
            }
        }
        EXPECT_EQ(Painted(*image), want) << c.phaseX << ", " << c.phaseY;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
