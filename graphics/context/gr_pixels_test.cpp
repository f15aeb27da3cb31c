// Pixel import, dithering and export of the image contexts: against ImageMagick's bytes of a PNG,
// against the error-diffusion rule taken step by step, and at the ends of the caller's arrays
// (the arrays here are exactly as long as the pixels need, so ASan sees any access beyond).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/display/testing/stand_in_display.h"
#include "graphics/image/gr_bitmap.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

// A picture of every kind of colour: red across, green down, blue and alpha mixed.
std::vector<uint8_t> Source(int32_t width, int32_t height, int32_t step) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            bytes.push_back(static_cast<uint8_t>(x * 255 / std::max(width - 1, 1)));
            bytes.push_back(static_cast<uint8_t>(y * 255 / std::max(height - 1, 1)));
            bytes.push_back(static_cast<uint8_t>((x * 37 + y * 11) & 0xFF));
            if (step == 4) {
                bytes.push_back(static_cast<uint8_t>((x * 53 + y * 29) & 0xFF));
            }
        }
    }
    return bytes;
}

// A copy in an allocation of exactly its size, so that ASan reports any read past it.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

// The error diffusion written out as the rule states it, for `colors`: errors carried to the
// right and kept per column for the row below, half of each pixel's error, skipped pixels (mask
// byte not 255) leaving all of them alone.
template <class Colors>
std::vector<uint32_t> Diffused(const std::vector<uint8_t>& source, int32_t width, int32_t height,
                               int32_t step, const uint8_t* mask) {
    const Colors colors;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    std::vector<int32_t> below(3 * static_cast<size_t>(width), 0);
    for (int32_t y = 0; y < height; ++y) {
        int32_t carried[3] = {0, 0, 0};
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (mask != nullptr && mask[i] != 255) {
                continue;
            }
            int32_t v[3];
            for (int c = 0; c < 3; ++c) {
                v[c] = std::clamp(carried[c] + below[c * width + x] + source[i * step + c], 0, 255);
            }
            const auto pixel = colors.pixelOf(static_cast<uint32_t>(v[0] | v[1] << 8 | v[2] << 16));
            const uint32_t shown = colors.colorOf(pixel);
            for (int c = 0; c < 3; ++c) {
                const int32_t e = (v[c] - static_cast<int32_t>(shown >> (8 * c) & 0xFF)) / 2;
                carried[c] = e;
                below[c * width + x] = e;
            }
            pixels[i] = pixel;
        }
    }
    return pixels;
}

std::vector<uint32_t> Values(const TestImage& image) {
    std::vector<uint32_t> values;
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            values.push_back(image.value(x, y));
        }
    }
    return values;
}

template <class T>
class GrPixelsTest : public ::testing::Test {};
TYPED_TEST_SUITE(GrPixelsTest, AllInstances, InstanceNames);

// The export writes each pixel's colour, 4 bytes apart with step 4 and 3 apart with step 3, and
// of the last pixel only its three colour bytes: a destination of 3 bytes per pixel is enough.
TYPED_TEST(GrPixelsTest, ExportWritesEachColourAndNotPastTheLastPixel) {
    constexpr int32_t w = 5;
    constexpr int32_t h = 3;
    auto image = TypeParam::MakeImage(w, h);
    for (int32_t i = 0; i < w * h; ++i) {
        image->setValue(i % w, i / w, 0x01020304u * static_cast<uint32_t>(i + 1));
    }
    typename TypeParam::Context context(image->image());
    const typename TypeParam::Colors colors;
    for (const int32_t step : {3, 4}) {
        SCOPED_TRACE(step);
        std::vector<uint8_t> out(static_cast<size_t>(w * h - 1) * step + 3, 0xEE);
        context.exportPixels(out.data(), step);
        for (int32_t i = 0; i < w * h; ++i) {
            const uint32_t color = colors.colorOf(
                static_cast<typename TypeParam::Colors::Pixel>(image->value(i % w, i / w)));
            const int bytes = step == 4 && i + 1 < w * h ? 4 : 3;
            for (int b = 0; b < bytes; ++b) {
                EXPECT_EQ(out[static_cast<size_t>(i) * step + b], (color >> (8 * b)) & 0xFF)
                    << "pixel " << i << " byte " << b;
            }
        }
    }
}

// With step 3 the source holds 3 bytes per pixel and no more: an image with an alpha plane takes
// the fourth byte of every pixel but the last, whose alpha is 0.
TEST(GrPixels, ImportWithStepThreeReadsNothingPastTheSource) {
    constexpr int32_t w = 7;
    constexpr int32_t h = 4;
    const std::vector<uint8_t> source = Source(w, h, 3);
    ASSERT_EQ(source.size(), static_cast<size_t>(3 * w * h));
    const std::unique_ptr<uint8_t[]> exact = Exact(source);
    GrImage alpha(w, h, kGrImageAlpha);
    alpha.importPixels(exact.get(), 3);
    EXPECT_EQ(alpha.alpha[w * h - 1], 0);
    EXPECT_EQ(alpha.options & kGrImageRGBA, kGrImageRGBA);
    // The 24- and 32-bit models take the three colour bytes.
    StandInDisplay<Instance32> display(4, 4, 24);
    GrImage screenFormat(w, h, 0);
    screenFormat.importPixels(exact.get(), 3);
    const GrColors24 colors;
    for (int32_t i = 0; i < w * h; ++i) {
        uint32_t value = 0;
        std::copy_n(screenFormat.pixels + 4 * i, 4, reinterpret_cast<uint8_t*>(&value));
        EXPECT_EQ(value, colors.pixelOf(static_cast<uint32_t>(
                             source[3 * i] | source[3 * i + 1] << 8 | source[3 * i + 2] << 16)));
    }
}

// Into a red-green-blue-alpha image without an alpha plane the colours have alpha 0, which
// premultiplies them to 0.
TEST(GrPixels, ImportWithoutAnAlphaPlaneIntoRgbaStoresZero) {
    auto image = InstanceRGBA::MakeImage(6, 2);
    image->fill(0x12345678);
    InstanceRGBA::Context context(image->image());
    const std::vector<uint8_t> source = Source(6, 2, 3);
    context.importPixels(source.data(), 3);
    EXPECT_TRUE(Painted(*image).empty());
}

// An image with an alpha plane is stored premultiplied and exported as it came, up to the
// truncations of the premultiplication; alpha 0 exports as 0.
TEST(GrPixels, AlphaImagesArePremultipliedAndExportedBack) {
    constexpr int32_t w = 9;
    constexpr int32_t h = 3;
    std::vector<uint8_t> source = Source(w, h, 4);
    source[3] = 0;
    GrImage image(w, h, kGrImageAlpha);
    image.importPixels(source.data(), 4);
    const GrColorsRGBA colors;
    std::vector<uint8_t> out(4 * w * h);
    image.exportPixels(out.data(), 4);
    for (int32_t i = 0; i < w * h; ++i) {
        const uint32_t color = static_cast<uint32_t>(source[4 * i] | source[4 * i + 1] << 8 |
                                                     source[4 * i + 2] << 16) |
                               uint32_t{source[4 * i + 3]} << 24;
        uint32_t stored = 0;
        std::copy_n(image.pixels + 4 * i, 4, reinterpret_cast<uint8_t*>(&stored));
        EXPECT_EQ(stored, colors.pixelOf(color));
        EXPECT_EQ(image.alpha[i], source[4 * i + 3]);
        const uint32_t back = colors.colorOf(stored);
        for (int b = 0; b < (i + 1 < w * h ? 4 : 3); ++b) {
            EXPECT_EQ(out[4 * i + b], back >> (8 * b) & 0xFF);
        }
    }
    EXPECT_EQ(out[0] | out[1] | out[2], 0);
}

template <class T>
class GrDitherTest : public ::testing::Test {};
using DitheringInstances = ::testing::Types<Instance8, Instance4, Instance16, Instance15>;
TYPED_TEST_SUITE(GrDitherTest, DitheringInstances, InstanceNames);

// Without kGrImageNoDither the import diffuses the error; with it each pixel is the nearest.
TYPED_TEST(GrDitherTest, ImportDithersUnlessTheImageAsksForNearestColours) {
    constexpr int32_t w = 23;
    constexpr int32_t h = 11;
    const std::vector<uint8_t> source = Source(w, h, 4);
    auto dithered = TypeParam::MakeImage(w, h);
    typename TypeParam::Context(dithered->image()).importPixels(source.data(), 4);
    const auto want = Diffused<typename TypeParam::Colors>(source, w, h, 4, nullptr);
    EXPECT_EQ(Values(*dithered), want);

    auto nearest = TypeParam::MakeImage(w, h);
    nearest->image().options = kGrImageNoDither;
    typename TypeParam::Context(nearest->image()).importPixels(source.data(), 4);
    const typename TypeParam::Colors colors;
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < source.size(); i += 4) {
        pixels.push_back(colors.pixelOf(
            static_cast<uint32_t>(source[i] | source[i + 1] << 8 | source[i + 2] << 16)));
    }
    EXPECT_EQ(Values(*nearest), pixels);
    EXPECT_NE(Values(*nearest), want);
    EXPECT_TRUE(dithered->guardsIntact());
}

// Pixels whose mask byte is not 255 keep their value and pass no error on.
TYPED_TEST(GrDitherTest, MaskedPixelsAreSkipped) {
    constexpr int32_t w = 16;
    constexpr int32_t h = 9;
    const std::vector<uint8_t> source = Source(w, h, 3);
    std::vector<uint8_t> mask(w * h);
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = i % 3 == 0 ? 254 : 255;
    }
    auto image = TypeParam::MakeImage(w, h);
    typename TypeParam::Context context(image->image());
    context.ditherPixels(source.data(), mask.data(), 3);
    EXPECT_EQ(Values(*image), (Diffused<typename TypeParam::Colors>(source, w, h, 3, mask.data())));
}

TEST(GrDither, DirectColourImagesAreNotDithered) {
    const std::vector<uint8_t> source = Source(8, 8, 4);
    auto a = Instance24::MakeImage(8, 8);
    auto b = Instance32::MakeImage(8, 8);
    auto c = InstanceRGB::MakeImage(8, 8);
    auto d = InstanceRGBA::MakeImage(8, 8);
    Instance24::Context(a->image()).ditherPixels(source.data(), nullptr, 4);
    Instance32::Context(b->image()).ditherPixels(source.data(), nullptr, 4);
    InstanceRGB::Context(c->image()).ditherPixels(source.data(), nullptr, 4);
    InstanceRGBA::Context(d->image()).ditherPixels(source.data(), nullptr, 4);
    EXPECT_TRUE(Painted(*a).empty());
    EXPECT_TRUE(Painted(*b).empty());
    EXPECT_TRUE(Painted(*c).empty());
    EXPECT_TRUE(Painted(*d).empty());
}

// A PNG that ImageMagick made, read through libpng and imported into images of the 24- and
// 32-bit formats, exports the bytes ImageMagick gives for it.
template <class T>
void ExpectPngRoundTrip(const std::string& png, const std::string& magickBytes) {
    const RgbaPicture picture = ReadPng(png);
    ASSERT_GT(picture.width, 0);
    ASSERT_EQ(magickBytes.size(), static_cast<size_t>(picture.width) * picture.height * 3);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), picture.rgba.begin() + i, picture.rgba.begin() + i + 3);
    }
    StandInDisplay<T> display(4, 4, 24);
    for (const int32_t step : {4, 3}) {
        SCOPED_TRACE(step);
        GrImage image(picture.width, picture.height, 0);
        ASSERT_EQ(image.bytesPerPixel, T::kBytesPerPixel);
        image.importPixels(step == 4 ? picture.rgba.data() : rgb.data(), step);
        std::string exported(magickBytes.size(), '\0');
        image.exportPixels(reinterpret_cast<uint8_t*>(exported.data()), 3);
        EXPECT_TRUE(exported == magickBytes);
    }
}

TEST(GrPixels, ExportOfAnImportedPngIsImageMagicksRgb) {
    CORVALEN_REQUIRE_TOOL("convert");
    TestSupport::Sandbox box;
    const std::string png = box.File("plasma.png");
    gr_testing::Convert("-size 61x37 -seed 3 plasma:fractal 'PNG24:" + png + "'");
    std::string bytes;
    ASSERT_EQ(TestSupport::Shell("convert '" + png + "' -depth 8 rgb:-", &bytes), 0);
    ExpectPngRoundTrip<Instance24>(png, bytes);
    ExpectPngRoundTrip<Instance32>(png, bytes);
}

// An image of an alpha plane alone has no pixels to draw on: its context fills only the plane
// and every drawing operation draws nothing.
TEST(GrPixels, AlphaOnlyImagesFillOnlyTheirPlane) {
    constexpr int32_t w = 8;
    constexpr int32_t h = 6;
    const std::vector<uint8_t> source = Source(w, h, 4);
    GrImage image(w, h, kGrImageAlpha | kGrImageAlphaOnly);
    image.importPixels(source.data(), 4);
    for (int32_t i = 0; i < w * h; ++i) {
        EXPECT_EQ(image.alpha[i], source[4 * i + 3]);
    }
    std::vector<uint8_t> out(3 * w * h, 0xEE);
    image.exportPixels(out.data(), 3);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));

    const std::unique_ptr<GrContextI> context = image.createContext();
    ASSERT_NE(context, nullptr);
    GrRect box;
    context->getClipBox(box);
    EXPECT_TRUE(box.isEmpty());
    context->setForeground(0xFFFFFFFF);
    context->setVisibleRegion(GrRegion(GrRect{0, 0, w, h}));
    context->resetClip();
    const GrRegion all(GrRect{-10, -10, 100, 100});
    context->fillRegion(all);
    context->shadeRegion(all, 128);
    context->drawLine(0, 0, w, h);
    context->drawArc(0, 0, w, h, 0, 23040);
    context->fillArc(0, 0, w, h, 0, 23040);
    context->drawPoint(1, 1);
    GrImage other(w, h, kGrImageAlpha);
    std::fill(other.alpha, other.alpha + w * h, 200);
    const GrBitmap mask(w, h);
    context->drawImage(GrRect{0, 0, w, h}, other, 0, 0);
    context->blendImage(GrRect{0, 0, w, h}, &other, 0, 0, GrBlendOptions{1, 0, 0, 0});
    context->putImageDirect(GrRect{0, 0, w, h}, other, 0, 0);
    context->putMaskedImageDirect(GrRect{0, 0, w, h}, other, mask, 0, 0);
    context->blendImageDirect(GrRect{0, 0, w, h}, other, 0, 0, GrBlendOptions{1, 0, 1, 9});
    context->getImageDirect(GrRect{0, 0, w, h}, other, 0, 0);
    context->drawBitmap(0, 0, mask);
    context->importPixels(source.data(), 4);
    EXPECT_EQ(context->readPixel(1, 1), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
