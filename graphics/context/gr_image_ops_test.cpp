// Images drawn into and read out of contexts: same-format copies, masked copies, conversions
// through a context of the image's own format, copies between contexts, and the unclipped
// operations with their clamps. The source images are allocated to their exact size, so ASan
// reports any pixel taken from outside them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/display/testing/stand_in_display.h"
#include "graphics/image/gr_bitmap.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

constexpr int32_t kSourceWidth = 10;
constexpr int32_t kSourceHeight = 8;
constexpr int32_t kWidth = 30;
constexpr int32_t kHeight = 20;

uint32_t SourceValue(int64_t x, int64_t y) {
    return static_cast<uint32_t>(1 + x + 16 * y);
}

// A 16-bit image of distinct pixel values, of exactly its size.
std::unique_ptr<GrImage> Source16() {
    const StandInDisplay<Instance16> display(4, 4, 16);
    auto image = std::make_unique<GrImage>(kSourceWidth, kSourceHeight, 0);
    for (int32_t y = 0; y < kSourceHeight; ++y) {
        for (int32_t x = 0; x < kSourceWidth; ++x) {
            const auto v = static_cast<uint16_t>(SourceValue(x, y));
            std::memcpy(image->pixels + 2 * (y * kSourceWidth + x), &v, 2);
        }
    }
    return image;
}

struct Cut {
    GrRect rect;
    int32_t x;
    int32_t y;
};

constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
constexpr int32_t kSmall = std::numeric_limits<int32_t>::min();

// Source points inside, before and past the image, rectangles reaching past both ends, and
// ones whose source lies wholly outside.
const std::vector<Cut> kCuts = {
    {{5, 5, 15, 13}, 0, 0},           {{5, 5, 20, 15}, -3, -2},
    {{2, 2, 30, 20}, 6, 5},           {{0, 0, 10, 10}, 10, 0},
    {{0, 0, 30, 20}, -100, 0},        {{0, 0, 30, 20}, 0, 8},
    {{-4, -6, 3, 2}, 1, 1},           {{kSmall, kSmall, kBig, kBig}, 0, 0},
    {{20, 10, 30, 20}, kSmall, kBig}, {{25, 15, 40, 40}, kBig, -kBig},
};

// Runs `op` for every cut on a fresh destination and checks that exactly the pixels whose
// source pixel exists changed, to `want` of that source pixel.
void ExpectCuts(const std::function<void(Instance16::Context&, const Cut&)>& op,
                const std::function<uint32_t(int64_t, int64_t)>& want) {
    for (const Cut& cut : kCuts) {
        SCOPED_TRACE(::testing::Message()
                     << "rect " << cut.rect.x1 << "," << cut.rect.y1 << "," << cut.rect.x2 << ","
                     << cut.rect.y2 << " from " << cut.x << "," << cut.y);
        auto target = Instance16::MakeImage(kWidth, kHeight);
        Instance16::Context context(target->image());
        op(context, cut);
        EXPECT_TRUE(target->guardsIntact());
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const int64_t sx = int64_t{cut.x} + x - cut.rect.x1;
                const int64_t sy = int64_t{cut.y} + y - cut.rect.y1;
                const bool inside = x >= cut.rect.x1 && x < cut.rect.x2 && y >= cut.rect.y1 &&
                                    y < cut.rect.y2 && sx >= 0 && sx < kSourceWidth && sy >= 0 &&
                                    sy < kSourceHeight;
                ASSERT_EQ(target->value(x, y), inside ? want(sx, sy) : 0) << x << "," << y;
            }
        }
    }
}

TEST(GrImageOps, DrawImageTakesOnlyPixelsTheImageHas) {
    const std::unique_ptr<GrImage> source = Source16();
    ExpectCuts([&](Instance16::Context& c,
                   const Cut& cut) { c.drawImage(cut.rect, *source, cut.x, cut.y); },
               SourceValue);
}

TEST(GrImageOps, DrawMaskedImageTakesOnlyPixelsTheImageHas) {
    const std::unique_ptr<GrImage> source = Source16();
    GrBitmap mask(kSourceWidth, kSourceHeight);
    std::fill(mask.bits, mask.bits + mask.bytesPerRow() * kSourceHeight, 0xFF);
    ExpectCuts([&](Instance16::Context& c,
                   const Cut& cut) { c.drawMaskedImage(cut.rect, *source, mask, cut.x, cut.y); },
               SourceValue);
}

// An image of another format goes through a context of its own, colour by colour.
TEST(GrImageOps, DrawImageOfAnotherFormatConvertsTheColours) {
    const StandInDisplay<Instance8> display(4, 4, 8);
    GrImage source(kSourceWidth, kSourceHeight, 0);
    for (int32_t i = 0; i < kSourceWidth * kSourceHeight; ++i) {
        source.pixels[i] = static_cast<uint8_t>(20 + i * 3 % 216);
    }
    const GrColors8 from;
    const GrColors16 to;
    ExpectCuts([&](Instance16::Context& c,
                   const Cut& cut) { c.drawImage(cut.rect, source, cut.x, cut.y); },
               [&](int64_t x, int64_t y) -> uint32_t {
                   return to.pixelOf(from.colorOf(source.pixels[y * kSourceWidth + x]));
               });
}

// An opaque alpha image blends to its colours.
TEST(GrImageOps, BlendImageTakesOnlyPixelsTheImageHas) {
    GrImage source(kSourceWidth, kSourceHeight, kGrImageAlpha | kGrImageRGBA);
    std::fill(source.alpha, source.alpha + kSourceWidth * kSourceHeight, 255);
    for (int32_t i = 0; i < kSourceWidth * kSourceHeight; ++i) {
        const uint32_t color = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
        std::memcpy(source.pixels + 4 * i, &color, 4);
    }
    const GrColors16 to;
    auto want = [&](int64_t x, int64_t y) -> uint32_t {
        uint32_t color = 0;
        std::memcpy(&color, source.pixels + 4 * (y * kSourceWidth + x), 4);
        return to.pixelOf(color);
    };
    ExpectCuts(
        [&](Instance16::Context& c, const Cut& cut) {
            c.blendImage(cut.rect, &source, cut.x, cut.y, GrBlendOptions{1, 0, 0, 0});
        },
        want);
    // drawImage blends such an image, dithered unless it asks for no dithering.
    source.setOptions(kGrImageNoDither);
    ExpectCuts([&](Instance16::Context& c,
                   const Cut& cut) { c.drawImage(cut.rect, source, cut.x, cut.y); },
               want);
}

// readImage writes only pixels the image has, in both its forms.
TEST(GrImageOps, ReadImageWritesOnlyPixelsTheImageHas) {
    auto screen = Instance16::MakeImage(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            screen->setValue(x, y, 0x100 + static_cast<uint32_t>(x + kWidth * y));
        }
    }
    Instance16::Context context(screen->image());
    const StandInDisplay<Instance16> display(4, 4, 16);
    for (const Cut& cut : kCuts) {
        SCOPED_TRACE(::testing::Message()
                     << cut.rect.x1 << "," << cut.rect.y1 << " to " << cut.x << "," << cut.y);
        GrImage own(kSourceWidth, kSourceHeight, 0);
        std::vector<uint8_t> otherPixels(kSourceWidth * kSourceHeight);
        GrImage converted(kSourceWidth, kSourceHeight, otherPixels.data(), nullptr, 0);
        converted.bitsPerPixel = 8;
        converted.bytesPerPixel = 1;
        context.readImage(cut.rect, own, cut.x, cut.y);
        context.readImage(cut.rect, converted, cut.x, cut.y);
        const GrColors16 colors;
        for (int32_t iy = 0; iy < kSourceHeight; ++iy) {
            for (int32_t ix = 0; ix < kSourceWidth; ++ix) {
                const int64_t x = int64_t{cut.rect.x1} + ix - cut.x;
                const int64_t y = int64_t{cut.rect.y1} + iy - cut.y;
                const bool inside = x >= cut.rect.x1 && x < cut.rect.x2 && y >= cut.rect.y1 &&
                                    y < cut.rect.y2 && x >= 0 && x < kWidth && y >= 0 &&
                                    y < kHeight;
                uint16_t got = 0;
                std::memcpy(&got, own.pixels + 2 * (iy * kSourceWidth + ix), 2);
                const uint32_t value = inside ? 0x100 + static_cast<uint32_t>(x + kWidth * y) : 0;
                ASSERT_EQ(got, value) << ix << "," << iy;
                // Through an 8-bit context: the colour, and colour 0 (pixel 20) where the
                // rectangle reaches past this context's clip; the rest stays as it was.
                const bool covered =
                    x >= cut.rect.x1 && x < cut.rect.x2 && y >= cut.rect.y1 && y < cut.rect.y2;
                const uint32_t color = inside ? colors.colorOf(static_cast<uint16_t>(value)) : 0;
                ASSERT_EQ(otherPixels[iy * kSourceWidth + ix],
                          covered ? GrColors8().pixelOf(color) : 0)
                    << ix << "," << iy;
            }
        }
    }
}

TEST(GrImageOps, DrawMaskedImageNeedsAMaskOfTheImagesSize) {
    const std::unique_ptr<GrImage> source = Source16();
    auto target = Instance16::MakeImage(kWidth, kHeight);
    Instance16::Context context(target->image());
    GrBitmap narrow(kSourceWidth - 1, kSourceHeight);
    std::fill(narrow.bits, narrow.bits + narrow.bytesPerRow() * kSourceHeight, 0xFF);
    context.drawMaskedImage(GrRect{0, 0, kWidth, kHeight}, *source, narrow, 0, 0);
    context.putMaskedImageDirect(GrRect{0, 0, kWidth, kHeight}, *source, narrow, 0, 0);
    EXPECT_TRUE(Painted(*target).empty());
    // With a mask of the size, only the set bits' pixels come over.
    GrBitmap mask(kSourceWidth, kSourceHeight);
    for (int32_t y = 0; y < kSourceHeight; ++y) {
        mask.bits[y * 2] = static_cast<uint8_t>(0xA5 >> (y % 3));
        mask.bits[y * 2 + 1] = static_cast<uint8_t>(y & 3);
    }
    context.setOrigin(4, 3);
    context.drawMaskedImage(GrRect{0, 0, kSourceWidth, kSourceHeight}, *source, mask, 0, 0);
    for (int32_t y = 0; y < kSourceHeight; ++y) {
        for (int32_t x = 0; x < kSourceWidth; ++x) {
            const bool set = (mask.bits[y * 2 + x / 8] >> (x % 8) & 1) != 0;
            EXPECT_EQ(target->value(x + 4, y + 3), set ? SourceValue(x, y) : 0) << x << "," << y;
        }
    }
}

// An alpha image with kGrImageBlendBackground blends against the background colour: pixels of
// alpha 0 become the background pixel; without it they stay as they were.
TEST(GrImageOps, DrawImageOfAnAlphaImageBlendsOverTheDestinationOrTheBackground) {
    GrImage source(2, 1, kGrImageAlpha);
    const uint8_t rgba[] = {10, 20, 30, 0, 200, 100, 50, 255};
    source.importPixels(rgba, 4);
    auto target = Instance24::MakeImage(2, 1);
    target->fill(0x123456);
    Instance24::Context context(target->image());
    context.setBackground(0x00FF8040);
    context.drawImage(GrRect{0, 0, 2, 1}, source, 0, 0);
    EXPECT_EQ(target->value(0, 0), 0x123456u);
    const uint32_t stored = GrColorsRGBA().pixelOf(0xFF3264C8);
    EXPECT_EQ(target->value(1, 0), GrColors24().pixelOf(stored));
    source.setOptions(kGrImageBlendBackground);
    context.drawImage(GrRect{0, 0, 2, 1}, source, 0, 0);
    EXPECT_EQ(target->value(0, 0), GrColors24().pixelOf(0x00FF8040));
}

// Each pixel gets the colour the source context's readPixel gives, at the matching point
// relative to the source's origin, and 0 where the source's clip does not reach.
TEST(GrImageOps, CopyFromReadsThroughTheSourceContext) {
    auto from = Instance8::MakeImage(12, 12);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            from->setValue(x, y, 20 + static_cast<uint32_t>(x + 12 * y) % 216);
        }
    }
    Instance8::Context source(from->image());
    source.setOrigin(2, 1);
    source.excludeClipRectangle(GrRect{0, 0, 3, 12});
    auto to = Instance32::MakeImage(10, 10);
    Instance32::Context target(to->image());
    target.setOrigin(1, 1);
    target.copyFrom(GrRect{0, 0, 6, 6}, source, 1, 2);
    const GrColors8 colors8;
    const GrColors24 colors24;
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 1 && x < 7 && y >= 1 && y < 7;
            // Relative point (1 + x - 1, 2 + y - 1) of the source, surface (x + 2, y + 2).
            const int32_t sx = x + 2;
            const int32_t sy = y + 2;
            const uint32_t color =
                sx >= 5 ? colors8.colorOf(static_cast<uint8_t>(from->value(sx, sy))) : 0;
            EXPECT_EQ(to->value(x, y), inside ? colors24.pixelOf(color) : 0u) << x << "," << y;
        }
    }
}

// The unclipped copies ignore origin and clip; they clamp the rectangle to the surface and to
// the image from the source point, which the surface clamp does not move: a rectangle starting
// at x = -3 is written from column 0 on with the image's columns from the source x.
TEST(GrImageOps, DirectCopiesClampWithoutMovingTheSourcePoint) {
    const std::unique_ptr<GrImage> source = Source16();
    GrBitmap mask(kSourceWidth, kSourceHeight);
    std::fill(mask.bits, mask.bits + mask.bytesPerRow() * kSourceHeight, 0xFF);
    struct Case {
        GrRect rect;
        int32_t x;
        int32_t y;
        GrRect written;  // surface pixels written
        int32_t fromX;   // source pixel of the written rectangle's top left corner
        int32_t fromY;
    };
    const std::vector<Case> cases = {
        {{-3, 2, 20, 5}, 1, 0, {0, 2, 9, 5}, 1, 0},
        {{25, 15, 40, 40}, 0, 0, {25, 15, 30, 20}, 0, 0},
        {{4, -2, 6, 30}, 2, 3, {4, 0, 6, 5}, 2, 3},
        {{0, 0, 30, 20}, 10, 0, {}, 0, 0},
        // A negative source point gives up the columns before the image.
        {{5, 5, 12, 7}, -2, 0, {7, 5, 12, 7}, 0, 0},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(::testing::Message() << c.rect.x1 << "," << c.rect.y1 << " kind " << kind);
            auto target = Instance16::MakeImage(kWidth, kHeight);
            Instance16::Context context(target->image());
            context.setOrigin(7, 7);
            context.setClipRegion(GrRegion(GrRect{0, 0, 1, 1}));
            if (kind == 0) {
                context.putImageDirect(c.rect, *source, c.x, c.y);
            } else {
                context.putMaskedImageDirect(c.rect, *source, mask, c.x, c.y);
            }
            EXPECT_TRUE(target->guardsIntact());
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    const bool in = x >= c.written.x1 && x < c.written.x2 && y >= c.written.y1 &&
                                    y < c.written.y2;
                    ASSERT_EQ(target->value(x, y), in ? SourceValue(c.fromX + x - c.written.x1,
                                                                    c.fromY + y - c.written.y1)
                                                      : 0)
                        << x << "," << y;
                }
            }
        }
    }
    // getImageDirect: the surface into the image at the point, clamped the same way.
    auto screen = Instance16::MakeImage(kWidth, kHeight);
    screen->setValue(0, 4, 0x777);
    screen->setValue(29, 19, 0x999);
    Instance16::Context context(screen->image());
    context.setOrigin(3, 3);
    const std::unique_ptr<GrImage> into = Source16();
    context.getImageDirect(GrRect{-3, 4, 2, 6}, *into, 1, 7);
    uint16_t got = 0;
    std::memcpy(&got, into->pixels + 2 * (7 * kSourceWidth + 1), 2);
    EXPECT_EQ(got, 0x777);
    std::memcpy(&got, into->pixels + 2 * (7 * kSourceWidth + 2), 2);
    EXPECT_EQ(got, 0);
    std::memcpy(&got, into->pixels + 2 * (7 * kSourceWidth + 3), 2);
    EXPECT_EQ(got, SourceValue(3, 7));
    std::memcpy(&got, into->pixels + 2 * (6 * kSourceWidth + 1), 2);
    EXPECT_EQ(got, SourceValue(1, 6));
    context.getImageDirect(GrRect{29, 19, 35, 35}, *into, 9, 7);
    std::memcpy(&got, into->pixels + 2 * (7 * kSourceWidth + 9), 2);
    EXPECT_EQ(got, 0x999);
}

// Same-format copies need the surface's bytes per pixel: an image of another width is left
// alone rather than read past its end.
TEST(GrImageOps, SameFormatCopiesNeedTheSurfacesBytesPerPixel) {
    const StandInDisplay<Instance8> display(4, 4, 8);
    GrImage narrow(4, 4, 0);
    std::fill(narrow.pixels, narrow.pixels + 16, 0x33);
    auto target = Instance32::MakeImage(8, 8);
    Instance32::Context context(target->image());
    GrBitmap mask(4, 4);
    std::fill(mask.bits, mask.bits + 4, 0xFF);
    context.putImageDirect(GrRect{0, 0, 8, 8}, narrow, 0, 0);
    context.putMaskedImageDirect(GrRect{0, 0, 8, 8}, narrow, mask, 0, 0);
    context.drawMaskedImage(GrRect{0, 0, 8, 8}, narrow, mask, 0, 0);
    context.getImageDirect(GrRect{0, 0, 8, 8}, narrow, 0, 0);
    EXPECT_TRUE(Painted(*target).empty());
    EXPECT_EQ(narrow.pixels[15], 0x33);
}

}  // namespace CORVALEN_UNIT
}  // namespace
