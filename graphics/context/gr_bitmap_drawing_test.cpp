// The bitmap routine: where the bits of a picture lie in each bit order, drawBitmap and
// fillBitmap against ImageMagick's reading of the same bits as an XBM file (whose rows are laid
// out as GrBitmap's), and the stipple and function rule of the stippled mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "graphics/context/gr_bit_picture.h"
#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_dump.h"
#include "graphics/image/gr_bitmap.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

// Bit (column, row) of a 5 x 3 picture whose set bits are (0, 0), (4, 0), (2, 1) and (1, 2), in
// the three layouts.
TEST(GrBitPicture, BitOrders) {
    // Rows of one byte, least significant bit first.
    const uint8_t lsbRows[] = {0x11, 0x04, 0x02};
    // Rows of two bytes, most significant bit first.
    const uint8_t msbRows[] = {0x88, 0x00, 0x20, 0x00, 0x40, 0x00};
    // Packed: bit index row * 5 + column, least significant first: bits 0, 4, 7, 11.
    const uint8_t packed[] = {0x91, 0x08};
    const GrBitPicture pictures[] = {
        {lsbRows, 5, 1, false}, {msbRows, 5, 2, true}, {packed, 5, 0, false}};
    for (const GrBitPicture& picture : pictures) {
        for (int32_t row = 0; row < 3; ++row) {
            for (int32_t column = 0; column < 5; ++column) {
                const bool want = (row == 0 && (column == 0 || column == 4)) ||
                                  (row == 1 && column == 2) || (row == 2 && column == 1);
                EXPECT_EQ(picture.bit(column, row), want)
                    << "bytes per row " << picture.bytesPerRow << " at " << column << "," << row;
            }
        }
    }
}

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 24;
constexpr uint32_t kForeground = 0xFF2060E0;
constexpr uint32_t kBackground = 0xFFE0C030;
constexpr uint32_t kCanvas = 0xFF403020;

// A bitmap of random bits, the padding bits of each row set too (they must never show).
void RandomBits(GrBitmap& bitmap, uint32_t seed) {
    std::mt19937 random(seed);
    for (int32_t i = 0; i < bitmap.bytesPerRow() * bitmap.height; ++i) {
        bitmap.bits[i] = static_cast<uint8_t>(random());
    }
    const int32_t used = bitmap.width % 8;
    if (used != 0) {
        for (int32_t row = 0; row < bitmap.height; ++row) {
            bitmap.bits[row * bitmap.bytesPerRow() + bitmap.bytesPerRow() - 1] |=
                static_cast<uint8_t>(0xFF << used);
        }
    }
}

void WriteXbm(const std::string& path, const GrBitmap& bitmap) {
    std::ofstream out(path);
    out << "#define b_width " << bitmap.width << "\n#define b_height " << bitmap.height
        << "\nstatic char b_bits[] = {\n";
    const int32_t bytes = bitmap.bytesPerRow() * bitmap.height;
    for (int32_t i = 0; i < bytes; ++i) {
        char byte[8];
        // XBM ignores the padding bits; ImageMagick keeps only the row's width.
        std::snprintf(byte, sizeof byte, "0x%02X%s", bitmap.bits[i], i + 1 < bytes ? "," : "};\n");
        out << byte;
    }
}

std::string Place(int32_t x, int32_t y) {
    char text[32];
    std::snprintf(text, sizeof text, " -geometry %+d%+d -composite", x, y);
    return text;
}

template <class T>
class GrBitmapDrawingTest : public ::testing::Test {};
TYPED_TEST_SUITE(GrBitmapDrawingTest, AllInstances, InstanceNames);

// drawBitmap writes foreground and background (under the invert function too, which it
// ignores); fillBitmap with a solid stipple writes the set bits only. Both are placed at the
// point moved by the origin and cut to the image.
TYPED_TEST(GrBitmapDrawingTest, BitmapsAsImageMagickReadsTheirBits) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox box;
    GrBitmap opaque(13, 7);
    GrBitmap stamp(21, 9);
    RandomBits(opaque, 1);
    RandomBits(stamp, 2);
    auto image = TypeParam::MakeImage(kWidth, kHeight);
    typename TypeParam::Context context(image->image());
    context.setForeground(kCanvas);
    context.fillRegion(GrRegion(GrRect{0, 0, kWidth, kHeight}));
    context.setForeground(kForeground);
    context.setBackground(kBackground);
    context.setOrigin(3, 2);
    context.setFunction(3);
    context.drawBitmap(2, 1, opaque);
    context.drawBitmap(-8, 15, opaque);
    context.setFunction(kGrFunctionCopy);
    context.fillBitmap(16, 9, stamp);
    EXPECT_TRUE(image->guardsIntact());

    const std::string ours = box.File("ours.png");
    const std::string theirs = box.File("theirs.png");
    WritePng<typename TypeParam::Context>(image->image(), ours);
    WriteXbm(box.File("opaque.xbm"), opaque);
    WriteXbm(box.File("stamp.xbm"), stamp);
    const std::string fg = MagickColor(TypeParam::Shown(kForeground));
    const std::string bg = MagickColor(TypeParam::Shown(kBackground));
    const std::string opaqueTile =
        " \\( '" + box.File("opaque.xbm") + "' +level-colors '" + fg + "','" + bg + "' \\)";
    Convert("-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
            " 'xc:" + MagickColor(TypeParam::Shown(kCanvas)) + "'" + opaqueTile + Place(5, 3) +
            opaqueTile + Place(-5, 17) + " \\( '" + box.File("stamp.xbm") +
            "' -alpha set -transparent white -fill '" + fg + "' -opaque black \\)" + Place(19, 11) +
            " 'PNG24:" + theirs + "'");
    EXPECT_EQ(DifferentPixels(ours, theirs), 0) << ours;
}

// The stippled mode follows the stipple and function rule on the set bits only: a transparent
// stipple paints only its set pattern bits, and the invert function complements set bits.
TEST(GrBitmapDrawing, FillBitmapFollowsStippleAndFunction) {
    GrBitmap bits(8, 2);
    const uint8_t rows[] = {0x0F, 0xF0};
    bits.copyIn(rows);
    auto image = Instance8::MakeImage(8, 2);
    image->fill(0x55);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    const uint8_t everyOther[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    context.setStipple(everyOther, 0, 0, true);
    context.fillBitmap(0, 0, bits);
    const uint32_t white = GrColors8().pixelOf(0xFFFFFF);
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(image->value(x, 0), x < 4 && x % 2 == 0 ? white : 0x55u) << x;
        EXPECT_EQ(image->value(x, 1), x >= 4 && x % 2 == 0 ? white : 0x55u) << x;
    }
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    context.setStipple(solid, 0, 0, false);
    context.setFunction(0);
    image->fill(0x55);
    context.fillBitmap(0, 0, bits);
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(image->value(x, 0), x < 4 ? 0xAAu : 0x55u) << x;
        EXPECT_EQ(image->value(x, 1), x >= 4 ? 0xAAu : 0x55u) << x;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
