// Alpha blending: the per-channel rule and its cases, the dithered variant with its errors
// starting afresh for each clipped span, what draws nothing, and blending into premultiplied
// storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/context/gr_blend.h"
#include "graphics/context/testing/instances.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

// No image, constant alpha 128 over the destination: a black foreground over white gives
// 0 + 255 x 127 / 256 = 126 in each channel.
TEST(GrBlend, HalfBlackOverWhite) {
    auto image = Instance24::MakeImage(3, 2);
    Instance24::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.fillRegion(GrRegion(GrRect{0, 0, 3, 2}));
    context.setForeground(0);
    context.blendImage(GrRect{0, 0, 3, 2}, nullptr, 0, 0, GrBlendOptions{1, 0, 1, 128});
    EXPECT_EQ(context.readPixel(2, 1), 0x7E7E7Eu);
    EXPECT_EQ(image->value(0, 0), 0x7E7E7Eu);
}

TEST(GrBlend, ChannelRule) {
    EXPECT_EQ(gr_blend::Mix(0, 0xFFFFFF, 128, true), 0x7E7E7Eu);
    // Scaled: 200 x 64 >> 8 = 50, plus 100 x 191 / 256 = 74.
    EXPECT_EQ(gr_blend::Mix(200, 100, 64, true), 124u);
    // Premultiplied sources are taken as they are: 50 + 74.
    EXPECT_EQ(gr_blend::Mix(50, 100, 64, false), 124u);
    // A source that is not premultiplied cannot carry into the next channel.
    EXPECT_EQ(gr_blend::Mix(0xF0, 0xF0, 16, false), 0xFFu);
    // Premultiplied storage composes alpha too: 64 + 255 x 191 / 256 = 254.
    EXPECT_EQ(gr_blend::MixPremultiplied(0, 0xFF000000, 64, true), 0xFE000000u);
}

// What blends to nothing: an image that is not a colour image, and, without constant alpha, no
// alpha plane to take the alpha from (no image at all, or a colour image without one).
TEST(GrBlend, NothingWithoutColourPixelsOrAlpha) {
    auto image = Instance32::MakeImage(4, 4);
    image->fill(0x00102030);
    Instance32::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setBackground(0x0000FF);
    const GrRect all{0, 0, 4, 4};
    std::vector<uint8_t> pixels(4 * 4 * 4, 0xFF);
    GrImage plain(4, 4, pixels.data(), nullptr, 0);
    plain.bitsPerPixel = 32;
    plain.bytesPerPixel = 4;
    context.blendImage(all, &plain, 0, 0, GrBlendOptions{0, 0, 1, 200});
    GrImage colors(4, 4, pixels.data(), nullptr, kGrImageColorPixels);
    colors.bitsPerPixel = 32;
    colors.bytesPerPixel = 4;
    context.blendImage(all, &colors, 0, 0, GrBlendOptions{0, 0, 0, 0});
    context.blendImage(all, nullptr, 0, 0, GrBlendOptions{0, 0, 0, 0});
    context.blendImageDirect(all, colors, 0, 0, GrBlendOptions{0, 0, 0, 0});
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            ASSERT_EQ(image->value(x, y), 0x00102030u);
        }
    }
    // With constant alpha a colour image without a plane blends.
    context.blendImage(all, &colors, 0, 0, GrBlendOptions{1, 0, 1, 255});
    EXPECT_EQ(image->value(0, 0), GrColors24().pixelOf(0xFFFFFFFF));
}

// Alpha 0 leaves the pixel (over the destination) or gives the background pixel; alpha 255
// gives the source's pixel (the foreground pixel itself without colour pixels); in between the
// base is the pixel there or the background colour.
TEST(GrBlend, AlphaCases) {
    GrImage source(4, 1, kGrImageAlpha);
    const uint8_t rgba[] = {10, 20, 30, 0, 200, 100, 50, 255, 255, 255, 255, 128, 0, 0, 0, 64};
    source.importPixels(rgba, 4);
    const GrColorsRGBA premultiplied;
    const GrColors16 colors;
    for (const uint8_t over : {0, 1}) {
        SCOPED_TRACE(over);
        auto image = Instance16::MakeImage(4, 1);
        const uint32_t there = 0x0080C040;
        image->fill(colors.pixelOf(there));
        Instance16::Context context(image->image());
        context.setBackground(0x00204060);
        context.blendImage(GrRect{0, 0, 4, 1}, &source, 0, 0, GrBlendOptions{over, 0, 0, 0});
        const uint32_t base = over != 0 ? colors.colorOf(colors.pixelOf(there))
                                        : colors.colorOf(colors.pixelOf(0x00204060));
        EXPECT_EQ(image->value(0, 0), colors.pixelOf(over != 0 ? there : 0x00204060));
        EXPECT_EQ(image->value(1, 0), colors.pixelOf(premultiplied.pixelOf(0xFF3264C8)));
        EXPECT_EQ(image->value(2, 0), colors.pixelOf(gr_blend::Mix(
                                          premultiplied.pixelOf(0x80FFFFFF), base, 128, false)));
        EXPECT_EQ(image->value(3, 0), colors.pixelOf(gr_blend::Mix(0, base, 64, false)));
    }
    // The foreground at alpha 255 is its own pixel, also where the colour model would map its
    // colour elsewhere (pixel 255 of the 8-bit model is white, which maps to 235).
    auto image = Instance8::MakeImage(2, 1);
    Instance8::Context context(image->image());
    context.setBackground(0xFFFFFF);
    context.blendImage(GrRect{0, 0, 2, 1}, nullptr, 0, 0, GrBlendOptions{1, 0, 1, 255});
    EXPECT_EQ(image->value(0, 0), 0u);
    context.setForeground(0x000000);
    context.setFunction(0);
    // Constant alpha scales an image's colours too; the function plays no part.
    context.blendImage(GrRect{0, 0, 2, 1}, &source, 1, 0, GrBlendOptions{0, 0, 1, 128});
    const GrColors8 eight;
    EXPECT_EQ(image->value(0, 0),
              eight.pixelOf(gr_blend::Mix(premultiplied.pixelOf(0xFF3264C8), 0xFFFFFF, 128, true)));
}

// shadeRegion blends the foreground over the region's bounding box at constant alpha, over the
// destination, dithered.
TEST(GrBlend, ShadeRegionDarkensTheBoundingBox) {
    auto image = Instance24::MakeImage(10, 10);
    Instance24::Context context(image->image());
    context.setForeground(0x808080);
    context.fillRegion(GrRegion(GrRect{0, 0, 10, 10}));
    context.setForeground(0);
    GrRegion region(GrRect{2, 2, 4, 4});
    region.unite(GrRect{6, 5, 8, 8});
    context.setOrigin(1, 0);
    context.shadeRegion(region, 40);
    const uint32_t shaded = gr_blend::Mix(0, 0x808080, 40, true);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 8;
            EXPECT_EQ(context.readPixel(x - 1, y), inside ? shaded : 0x808080u) << x << "," << y;
        }
    }
}

// With the dither option the pixels come from the error diffusion of the blended colours; the
// column errors start afresh for every clipped span and the carried error on every row.
TEST(GrBlend, DitheredBlendRestartsTheErrorsForEachSpan) {
    constexpr int32_t w = 24;
    constexpr int32_t h = 9;
    auto image = Instance16::MakeImage(w, h);
    const GrColors16 colors;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            image->setValue(x, y, colors.pixelOf(static_cast<uint32_t>(x * 10 | y * 25 << 8)));
        }
    }
    const std::vector<uint32_t> before = [&] {
        std::vector<uint32_t> v;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                v.push_back(image->value(x, y));
            }
        }
        return v;
    }();
    Instance16::Context context(image->image());
    // Two spans side by side over rows 0..5, one below over rows 5..8.
    GrRegion clip(GrRect{1, 0, 9, 5});
    clip.unite(GrRect{12, 0, 22, 5});
    clip.unite(GrRect{3, 5, 20, 9});
    context.setClipRegion(clip);
    context.setForeground(0x3090E0);
    context.blendImage(GrRect{0, 0, w, h}, nullptr, 0, 0, GrBlendOptions{1, 1, 1, 77});

    std::vector<uint32_t> want = before;
    const GrRect spans[] = {{1, 0, 9, 5}, {12, 0, 22, 5}, {3, 5, 20, 9}};
    for (const GrRect& span : spans) {
        std::vector<int32_t> below(3 * w, 0);
        for (int32_t y = span.y1; y < span.y2; ++y) {
            int32_t carried[3] = {0, 0, 0};
            for (int32_t x = span.x1; x < span.x2; ++x) {
                const uint32_t base = colors.colorOf(static_cast<uint16_t>(before[y * w + x]));
                const uint32_t mixed = gr_blend::Mix(0x3090E0, base, 77, true);
                int32_t v[3];
                for (int c = 0; c < 3; ++c) {
                    v[c] = std::clamp(carried[c] + below[c * w + x] +
                                          static_cast<int32_t>(mixed >> (8 * c) & 0xFF),
                                      0, 255);
                }
                const uint16_t pixel =
                    colors.pixelOf(static_cast<uint32_t>(v[0] | v[1] << 8 | v[2] << 16));
                const uint32_t shown = colors.colorOf(pixel);
                for (int c = 0; c < 3; ++c) {
                    carried[c] = below[c * w + x] =
                        (v[c] - static_cast<int32_t>(shown >> (8 * c) & 0xFF)) / 2;
                }
                want[y * w + x] = pixel;
            }
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            ASSERT_EQ(image->value(x, y), want[y * w + x]) << x << "," << y;
        }
    }
}

// Into premultiplied storage a partly covered pixel gets the alpha composed like the colours,
// so that no stored channel exceeds the stored alpha and the picture reads back as the blend.
TEST(GrBlend, PremultipliedStorageKeepsChannelsWithinAlpha) {
    auto image = InstanceRGBA::MakeImage(256, 3);
    InstanceRGBA::Context context(image->image());
    const GrColorsRGBA colors;
    // Row 0 opaque, row 1 half transparent, row 2 fully transparent.
    const uint32_t rows[] = {0xFFC08040, 0x80C08040, 0x00000000};
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            image->setValue(x, y, colors.pixelOf(rows[y]));
        }
    }
    context.setForeground(0xFF2050F0);
    // The foreground colour as the model keeps it.
    const uint32_t foreground = colors.colorOf(colors.pixelOf(0xFF2050F0));
    for (int32_t x = 0; x < 256; ++x) {
        context.blendImage(GrRect{x, 0, x + 1, 3}, nullptr, 0, 0,
                           GrBlendOptions{1, 0, 1, static_cast<uint8_t>(x)});
    }
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 1; x < 255; ++x) {
            const uint32_t stored = image->value(x, y);
            const uint32_t a = stored >> 24;
            for (int c = 0; c < 3; ++c) {
                ASSERT_LE(stored >> (8 * c) & 0xFF, a) << x << "," << y;
            }
            const uint32_t base = colors.pixelOf(rows[y]);
            EXPECT_EQ(stored, gr_blend::MixPremultiplied(foreground, base, x, true));
        }
    }
    // Over an opaque destination the colour read back is within a level or two of the blend
    // of the colours themselves.
    const uint32_t read = colors.colorOf(static_cast<uint32_t>(image->value(128, 0)));
    const uint32_t mixed = gr_blend::Mix(foreground, 0xC08040, 128, true);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(static_cast<int>(read >> (8 * c) & 0xFF),
                    static_cast<int>(mixed >> (8 * c) & 0xFF), 2);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
