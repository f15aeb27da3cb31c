// GrImage and GrBitmap: their arrays and formats, options, and the drawing context an image
// gets on each display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/display/testing/stand_in_display.h"
#include "graphics/image/gr_bitmap.h"
#include "graphics/image/gr_image.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

TEST(GrImage, ScreenFormatImagesAreZeroed) {
    StandInDisplay<Instance16> display(8, 8, 16);
    GrImage image(7, 5, kGrImageNoDither);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.bitsPerPixel, 16);
    EXPECT_EQ(image.bytesPerPixel, 2);
    EXPECT_EQ(image.options, kGrImageNoDither);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.alpha, nullptr);
    EXPECT_TRUE(
        std::all_of(image.pixels, image.pixels + 7 * 5 * 2, [](uint8_t b) { return b == 0; }));
}

TEST(GrImage, AlphaImagesHoldColourValuesAndAPlane) {
    StandInDisplay<Instance8> display(8, 8, 8);
    GrImage image(6, 4, kGrImageAlpha);
    EXPECT_EQ(image.options, kGrImageAlpha | kGrImageColorPixels);
    EXPECT_EQ(image.bitsPerPixel, 32);
    EXPECT_EQ(image.bytesPerPixel, 4);
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_NE(image.alpha, nullptr);
    // Both arrays are whole: ASan reports a write past either.
    std::fill(image.pixels, image.pixels + 6 * 4 * 4, 0x11);
    std::fill(image.alpha, image.alpha + 6 * 4, 0x22);

    GrImage planeOnly(6, 4, kGrImageAlpha | kGrImageAlphaOnly);
    EXPECT_EQ(planeOnly.pixels, nullptr);
    ASSERT_NE(planeOnly.alpha, nullptr);
    std::fill(planeOnly.alpha, planeOnly.alpha + 6 * 4, 0x33);
    // Without kGrImageAlpha the alpha-only option means nothing.
    GrImage plain(6, 4, kGrImageAlphaOnly);
    EXPECT_NE(plain.pixels, nullptr);
    EXPECT_EQ(plain.alpha, nullptr);
}

TEST(GrImage, SizesBelowOneGiveNoArrays) {
    StandInDisplay<Instance32> display(8, 8, 24);
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {5, 0}, {-3, 4}}) {
        GrImage image(w, h, kGrImageAlpha);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.alpha, nullptr);
    }
}

TEST(GrImage, WithoutAnOpenDisplayAPlainImageHasNoFormat) {
    GrImage image(4, 4, 0);
    EXPECT_EQ(image.bitsPerPixel, 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.createContext(), nullptr);
}

// The caller's memory stays the caller's: freeing it through the image would be a double free
// (or a free of stack memory) that ASan reports.
TEST(GrImage, WrappedMemoryIsNotFreed) {
    uint8_t pixels[4 * 3 * 4] = {};
    uint8_t alpha[4 * 3] = {};
    {
        GrImage image(4, 3, pixels, alpha, kGrImageAlpha | kGrImageRGBA);
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.alpha, alpha);
        EXPECT_EQ(image.options, kGrImageAlpha | kGrImageColorPixels | kGrImageRGBA);
        const uint8_t source[4] = {200, 100, 50, 255};
        std::vector<uint8_t> all;
        for (int i = 0; i < 12; ++i) {
            all.insert(all.end(), source, source + 4);
        }
        image.importPixels(all.data(), 4);
    }
    EXPECT_EQ(alpha[11], 255);
}

TEST(GrImage, SetOptionsReplacesOnlyTheToolkitBits) {
    StandInDisplay<Instance24> display(8, 8, 24);
    GrImage image(2, 2, kGrImageAlpha | kGrImageNoDither);
    image.setOptions(kGrImageBlendBackground | kGrImageAlphaOnly | kGrImageRGBA);
    EXPECT_EQ(image.options, kGrImageAlpha | kGrImageColorPixels | kGrImageBlendBackground);
    image.setOptions(0);
    EXPECT_EQ(image.options, kGrImageAlpha | kGrImageColorPixels);
}

TEST(GrBitmap, RowsArePaddedToWholeBytes) {
    GrBitmap bitmap(9, 3);
    EXPECT_EQ(bitmap.bytesPerRow(), 2);
    const uint8_t rows[6] = {0x01, 0x01, 0xFF, 0x00, 0x80, 0x01};
    bitmap.copyIn(rows);
    EXPECT_TRUE(std::equal(rows, rows + 6, bitmap.bits));
    // The 3 bytes after the rows are there, zeroed, for 32-bit reads.
    EXPECT_EQ(bitmap.bits[6] | bitmap.bits[7] | bitmap.bits[8], 0);
    GrBitmap empty(0, 7);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(empty.bits, nullptr);
    empty.copyIn(rows);
    GrBitmap negative(5, -1);
    EXPECT_EQ(negative.bits, nullptr);
}

// Which instance an image gets: colour images by their RGBA option; an image of the screen's
// depth and bytes the screen's factory; others by their bits per pixel.
enum class Kind { kNone, k8, k4, k16, k15, k24, k32, kRGB, kRGBA };

template <class Context>
bool Is(GrContextI* context) {
    return dynamic_cast<Context*>(context) != nullptr;
}

Kind KindOf(GrContextI* context) {
    if (context == nullptr)
        return Kind::kNone;
    if (Is<Instance8::Context>(context))
        return Kind::k8;
    if (Is<Instance4::Context>(context))
        return Kind::k4;
    if (Is<Instance16::Context>(context))
        return Kind::k16;
    if (Is<Instance15::Context>(context))
        return Kind::k15;
    if (Is<Instance24::Context>(context))
        return Kind::k24;
    if (Is<Instance32::Context>(context))
        return Kind::k32;
    if (Is<InstanceRGB::Context>(context))
        return Kind::kRGB;
    if (Is<InstanceRGBA::Context>(context))
        return Kind::kRGBA;
    return Kind::kNone;
}

struct Choice {
    int32_t bits;
    int32_t bytes;
    uint32_t options;
    Kind want;
};

template <class Screen>
void ExpectChoices(int32_t depth, const std::vector<Choice>& choices) {
    StandInDisplay<Screen> display(4, 4, depth);
    for (const Choice& c : choices) {
        std::vector<uint8_t> pixels(4 * 4 * 4);
        GrImage image(4, 4, pixels.data(), nullptr, c.options);
        image.bitsPerPixel = c.bits;
        image.bytesPerPixel = c.bytes;
        const std::unique_ptr<GrContextI> context = image.createContext();
        EXPECT_EQ(KindOf(context.get()), c.want)
            << "screen depth " << depth << ", image " << c.bits << "/" << c.bytes << " options "
            << std::hex << c.options;
    }
}

TEST(GrImage, ContextChoice) {
    const uint32_t color = kGrImageColorPixels;
    const uint32_t rgba = kGrImageColorPixels | kGrImageRGBA;
    // Screen depth 24 on a 32-bit mode: images of depth 24 with 4 bytes get the screen's context;
    // a 3-byte 24-bit image the 24-bit one.
    ExpectChoices<Instance32>(24, {{24, 4, 0, Kind::k32},
                                   {24, 3, 0, Kind::k24},
                                   {32, 4, 0, Kind::k32},
                                   {8, 1, 0, Kind::k8},
                                   {4, 1, 0, Kind::k4},
                                   {15, 2, 0, Kind::k15},
                                   {16, 2, 0, Kind::k16},
                                   {32, 4, color, Kind::kRGB},
                                   {32, 4, rgba, Kind::kRGBA},
                                   {12, 2, 0, Kind::kNone},
                                   {0, 0, 0, Kind::kNone},
                                   // A format whose bytes do not fit the instance.
                                   {16, 4, 0, Kind::kNone},
                                   {32, 3, color, Kind::kNone}});
    // The 16-colour screen keeps one byte per pixel in its images.
    ExpectChoices<Instance4>(4, {{4, 1, 0, Kind::k4}, {8, 1, 0, Kind::k8}});
    ExpectChoices<Instance15>(15, {{15, 2, 0, Kind::k15}, {16, 2, 0, Kind::k16}});
    ExpectChoices<Instance24>(24, {{24, 3, 0, Kind::k24}, {24, 4, 0, Kind::kNone}});
}

TEST(GrImage, AlphaOnlyImagesWithoutPixelsStillGetTheirContext) {
    StandInDisplay<Instance8> display(4, 4, 8);
    GrImage image(5, 5, kGrImageAlpha | kGrImageAlphaOnly);
    EXPECT_EQ(KindOf(image.createContext().get()), Kind::kRGB);
    image.options |= kGrImageRGBA;
    EXPECT_EQ(KindOf(image.createContext().get()), Kind::kRGBA);
}

}  // namespace CORVALEN_UNIT
}  // namespace
