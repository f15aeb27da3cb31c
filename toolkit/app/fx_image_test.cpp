// Images and icons: rotations, mirrors, crops, scaling and the alpha switch against ImageMagick
// on random pixels (raw rgb: and rgba: bytes); the masks of created icons against ImageMagick's
// thresholds; the fatal and warning cases, frames, the transparent colour and the stream form.
#include "toolkit/app/fx_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/random_bytes.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::FatalMessage;
using ToolkitTesting::RandomBytes;

// An owned copy of the bytes as the image's pixel buffer.
uint8_t* Owned(const std::string& bytes) {
    // The buffer comes from malloc because the toolkit releases pixels held under IMAGE_OWNED with
    // std::free, as fxdecodePNGInto does; memory from new[] would not match.
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(pixels, bytes.data(), bytes.size());
    return pixels;
}

// The height is taken through FXDrawable because an icon's own getHeight gives one frame: 16 for a
// three-frame icon whose picture is 48 high. The image must hold pixels, as getData is read
// without a null check.
std::string PixelsOf(const FXImage& image) {
    return std::string(reinterpret_cast<const char*>(image.getData()),
                       static_cast<size_t>(image.getWidth()) * image.FXDrawable::getHeight() *
                           image.getChannels());
}

// The raw picture after `convert -size WxH -depth 8 <format>:in <operation> <format>:out`.
std::string Converted(const TestSupport::Sandbox& box, const std::string& bytes, int w, int h,
                      const char* in, const std::string& operation, const char* out) {
    // Each call overwrites in.raw and out.raw in the sandbox, so the result is returned as a copy
    // and calls that share a box must run one after another.
    box.WriteFile("in.raw", bytes);
    // Raw files carry no header, so the size and depth of the input must be spelled out. The
    // second -depth 8 keeps the output at one byte per channel, which the byte comparisons rely
    // on.
    TestSupport::ShellChecked("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                              " -depth 8 " + in + ":'" + box.File("in.raw") + "' " + operation +
                              " -depth 8 " + out + ":'" + box.File("out.raw") + "'");
    return box.ReadFile("out.raw");
}

// The application here never opens a display, so these tests work on client-side pixels alone;
// EdgeCases relies on this when it expects create to be fatal. Images made in a test body are
// destroyed before app.
class Images : public ::testing::Test {
protected:
    FXApp app;
    TestSupport::Sandbox box;
};

TEST_F(Images, GeometryEqualsImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    const struct {
        const char* name;
        std::function<void(FXImage&)> ours;
        std::string magick;
    } kOps[] = {
        // Our quarter turn of 90 degrees is counter-clockwise; ImageMagick turns clockwise.
        {"rotate 90", [](FXImage& i) { i.rotate(90); }, "-rotate 270"},
        {"rotate 180", [](FXImage& i) { i.rotate(180); }, "-rotate 180"},
        {"rotate 270", [](FXImage& i) { i.rotate(270); }, "-rotate 90"},
        {"rotate -90", [](FXImage& i) { i.rotate(-90); }, "-rotate 90"},
        {"mirror vertical", [](FXImage& i) { i.mirror(false, true); }, "-flip"},
        {"mirror horizontal", [](FXImage& i) { i.mirror(true, false); }, "-flop"},
        {"mirror both", [](FXImage& i) { i.mirror(true, true); }, "-flip -flop"},
        {"crop", [](FXImage& i) { i.crop(2, 1, 4, 3); }, "-crop 4x3+2+1 +repage"},
        {"crop whole right edge", [](FXImage& i) { i.crop(3, 0, 4, 5); }, "-crop 4x5+3+0 +repage"},
    };
    const struct {
        uint32_t options;
        int channels;
        const char* format;
    } kKinds[] = {{IMAGE_OWNED, 3, "rgb"}, {IMAGE_OWNED | IMAGE_ALPHA, 4, "rgba"}};
    // Each pairing of a kind and an operation gets its own repeatable pixels: two kinds times nine
    // operations use seeds 1 to 18.
    uint32_t seed = 1;
    for (const auto& kind : kKinds) {
        for (const auto& op : kOps) {
            SCOPED_TRACE(std::string(op.name) + " " + kind.format);
            // Unequal sides make a quarter turn that forgets to exchange width and height visible.
            // The crops are written for this size too: the last one ends exactly at the edges, 3 +
            // 4 = 7 and 0 + 5 = 5.
            const int w = 7;
            const int h = 5;
            const std::string bytes =
                RandomBytes(static_cast<size_t>(w * h * kind.channels), seed++);
            // The image changes a copy, so bytes still holds the untouched picture that
            // ImageMagick gets below.
            FXImage image(&app, Owned(bytes), kind.options, w, h);
            op.ours(image);
            const std::string want =
                Converted(box, bytes, w, h, kind.format, op.magick, kind.format);
            // The sizes are compared first, so that a wrong shape can be told from wrong pixels;
            // the plain bool check below keeps binary data out of the failure text.
            EXPECT_EQ(PixelsOf(image).size(), want.size());
            EXPECT_TRUE(PixelsOf(image) == want);
        }
    }
}

TEST_F(Images, ScaleAveragesAreas) {
    // 0, 100, 200, 255 to two pixels: (0 + 100) / 2 and (200 + 255) / 2, truncated.
    const std::string row = {0,
                             0,
                             0,
                             100,
                             100,
                             100,
                             static_cast<char>(200),
                             static_cast<char>(200),
                             static_cast<char>(200),
                             static_cast<char>(255),
                             static_cast<char>(255),
                             static_cast<char>(255)};
    // Twelve bytes make four pixels of three equal channels, as an image without IMAGE_ALPHA has
    // no fourth byte per pixel.
    FXImage image(&app, Owned(row), IMAGE_OWNED, 4, 1);
    image.scale(2, 1);
    // This has to stop the test on failure, since got[3] below is only there when a second pixel
    // exists.
    ASSERT_EQ(image.getWidth(), 2);
    const std::string got = PixelsOf(image);
    EXPECT_EQ(static_cast<uint8_t>(got[0]), 50);
    // Index 3 is the second pixel's first channel: 455 / 2 = 227.5 becomes 227, where rounding
    // would give 228. Without the cast, a signed char would hold -29.
    EXPECT_EQ(static_cast<uint8_t>(got[3]), 227);
}

// For whole ratios the area average is ImageMagick's box scale, give or take the rounding.
TEST_F(Images, ScaleWithinOneLevelOfImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    // The cases shrink both sides, shrink one side, enlarge both, and enlarge one while shrinking
    // the other (5 to 10 and 4 to 2). A new case must keep whole ratios for the one-level
    // tolerance to hold.
    const struct {
        int w, h, toW, toH;
        int channels;
    } kCases[] = {
        {12, 8, 4, 2, 3}, {12, 8, 6, 8, 4}, {3, 2, 9, 6, 3}, {5, 4, 10, 2, 4}, {9, 9, 3, 9, 3}};
    uint32_t seed = 50;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                     std::to_string(c.toW) + "x" + std::to_string(c.toH));
        const std::string bytes = RandomBytes(static_cast<size_t>(c.w * c.h * c.channels), seed++);
        FXImage image(&app, Owned(bytes), IMAGE_OWNED | (c.channels == 4 ? IMAGE_ALPHA : 0), c.w,
                      c.h);
        image.scale(c.toW, c.toH);
        // Each channel is scaled on its own (ImageMagick would weight colours by alpha), as a
        // gray picture.
        const std::string size = std::to_string(c.toW) + "x" + std::to_string(c.toH) + "!";
        std::string want(static_cast<size_t>(c.toW * c.toH * c.channels), '\0');
        // Takes the interleaved pixels apart, scales one channel at a time and puts it back in the
        // same place. For channel 2 of four, pixel 5 is byte 5 * 4 + 2 = 22.
        for (int channel = 0; channel < c.channels; ++channel) {
            std::string plane;
            for (int i = 0; i < c.w * c.h; ++i) {
                plane += bytes[i * c.channels + channel];
            }
            // The exclamation mark at the end of size forces the exact size. Without it
            // ImageMagick keeps the proportions, and 12x8 fitted into 4x2 would come out as 3x2.
            const std::string scaled =
                Converted(box, plane, c.w, c.h, "gray", "-scale " + size, "gray");
            ASSERT_EQ(scaled.size(), static_cast<size_t>(c.toW * c.toH));
            for (int i = 0; i < c.toW * c.toH; ++i) {
                want[i * c.channels + channel] = scaled[i];
            }
        }
        const std::string got = PixelsOf(image);
        ASSERT_EQ(got.size(), want.size());
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            // The bytes are compared as 0 to 255. With a signed char, the neighbouring levels 127
            // and 128 would read as 127 and -128 and seem 255 apart.
            worst = std::max(
                worst, std::abs(static_cast<uint8_t>(got[i]) - static_cast<uint8_t>(want[i])));
        }
        EXPECT_LE(worst, 1);
    }
}

TEST_F(Images, AlphaSwitchEqualsImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    const std::string rgb = RandomBytes(6 * 4 * 3, 7);
    FXImage on(&app, Owned(rgb), IMAGE_OWNED, 6, 4);
    // Three channels grow to four here, and the reference demands that each added alpha byte is
    // 255.
    on.setOptions(IMAGE_ALPHA);
    EXPECT_EQ(on.getChannels(), 4);
    EXPECT_TRUE(PixelsOf(on) == Converted(box, rgb, 6, 4, "rgb", "-alpha opaque", "rgba"));

    const std::string rgba = RandomBytes(6 * 4 * 4, 8);
    FXImage off(&app, Owned(rgba), IMAGE_OWNED | IMAGE_ALPHA, 6, 4);
    off.setOptions(0);
    EXPECT_EQ(off.getChannels(), 3);
    // Zero was passed, yet the owned bit must remain: the image still has a buffer to release
    // after the conversion.
    EXPECT_NE(off.getOptions() & IMAGE_OWNED, 0u);
    EXPECT_TRUE(PixelsOf(off) == Converted(box, rgba, 6, 4, "rgba", "-alpha off", "rgb"));

    // Pixels the image does not own are converted into a buffer it owns.
    std::string kept = rgba;
    // The image points into the string's storage, so kept is declared before it, outlives it and
    // must not be resized meanwhile.
    FXImage borrowed(&app, reinterpret_cast<uint8_t*>(kept.data()), IMAGE_ALPHA, 6, 4);
    // IMAGE_KEEP comes without IMAGE_ALPHA, so the fourth channel has to go and a new buffer is
    // needed.
    borrowed.setOptions(IMAGE_KEEP);
    EXPECT_NE(borrowed.getOptions() & IMAGE_OWNED, 0u);
    // The caller's bytes must be left as they were, not converted in place.
    EXPECT_TRUE(kept == rgba);
}

// A decoded picture holds four channels without the alpha option: switching options converts
// by what the buffer holds, not by the bit.
class Decoded : public FXImage {
public:
    // The base constructor gets no IMAGE_ALPHA, so the count is set by hand afterwards. The pixels
    // must hold w * h * 4 bytes, or a conversion would read past their end.
    Decoded(FXApp* app, uint8_t* pixels, int32_t w, int32_t h)
        : FXImage(app, pixels, IMAGE_OWNED, w, h) {
        channels_ = 4;
    }
};

TEST_F(Images, OptionsConvertByTheChannelCount) {
    const std::string rgba = RandomBytes(3 * 2 * 4, 9);
    Decoded image(&app, Owned(rgba), 3, 2);
    // IMAGE_ALPHA is absent before and after this call, so code that looked for a change of that
    // bit would leave four channels in place.
    image.setOptions(IMAGE_KEEP);
    ASSERT_EQ(image.getChannels(), 3);
    const std::string got = PixelsOf(image);
    for (int i = 0; i < 6; ++i) {
        // Pixel 2, for example, moves from bytes 8 to 10 down to bytes 6 to 8, and its alpha byte
        // is dropped.
        EXPECT_EQ(got.substr(i * 3, 3), rgba.substr(i * 4, 3));
    }
}

TEST_F(Images, EdgeCases) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    std::string four = RandomBytes(2 * 2 * 3, 3);
    FXImage two(&app, Owned(four), IMAGE_OWNED, 2, 2);
    two.mirror(true, true);
    const std::string got = PixelsOf(two);
    for (int i = 0; i < 4; ++i) {
        // Mirroring both ways reverses the order of the pixels: pixel 0 now holds the old pixel 3,
        // and pixel 1 the old pixel 2.
        EXPECT_EQ(got.substr(i * 3, 3), four.substr((3 - i) * 3, 3));
    }
    // A one-pixel-wide image mirrored across keeps its pixels.
    const std::string column = RandomBytes(1 * 3 * 3, 4);
    FXImage narrow(&app, Owned(column), IMAGE_OWNED, 1, 3);
    narrow.mirror(true, false);
    EXPECT_TRUE(PixelsOf(narrow) == column);

    const std::string nine = RandomBytes(3 * 3 * 3, 5);
    FXImage a(&app, Owned(nine), IMAGE_OWNED, 3, 3);
    // An angle that is not a quarter turn leaves the pixels alone.
    a.rotate(45);
    EXPECT_TRUE(PixelsOf(a) == nine);
    // This rectangle just fits, as 1 + 2 reaches the side of 3. The next one starts at 2 and would
    // end at 4. It needs a fresh image, because this crop leaves a at 2x2.
    EXPECT_EQ(FatalMessage([&] { a.crop(1, 1, 2, 2); }), "(none)");
    FXImage b(&app, Owned(nine), IMAGE_OWNED, 3, 3);
    EXPECT_EQ(FatalMessage([&] { b.crop(2, 2, 2, 2); }),
              "FXImage::crop: rectangle outside of image.\n");
    EXPECT_EQ(FatalMessage([&] { b.crop(-1, 0, 1, 1); }),
              "FXImage::crop: rectangle outside of image.\n");

    // Without pixels only the sizes change.
    FXImage empty(&app, nullptr, 0, 5, 3);
    empty.rotate(90);
    EXPECT_EQ(empty.getWidth(), 3);
    EXPECT_EQ(empty.getHeight(), 5);
    // Both the zero and the negative size are raised to 1.
    empty.scale(0, -2);
    EXPECT_EQ(empty.getWidth(), 1);
    EXPECT_EQ(empty.getHeight(), 1);

    // The three frames are stacked, so the icon reports 48 / 3 = 16 while the drawable keeps the
    // full height.
    FXIcon frames(&app, nullptr, 0, IMAGE_THREE_FRAMES, 16, 48);
    EXPECT_EQ(frames.getHeight(), 16);
    EXPECT_EQ(frames.FXDrawable::getHeight(), 48);

    FXImage early(&app, nullptr, 0, 4, 4);
    EXPECT_EQ(FatalMessage([&] { early.create(); }),
              "FXImage::create: trying to create image before opening display.\n");
}

TEST_F(Images, TransparentColourFromTheCorners) {
    const struct {
        FXColor tl, tr, bl, br, want;
    } kCases[] = {
        {0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00},  // three share one colour
        {0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFF0000FF},  // a tie: the earlier corner
        {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233},
        {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000001},
    };
    for (const auto& c : kCases) {
        // The pixels run row by row, so the corners sit at 0, 2, 3 and 5. The two middle pixels
        // have colours of their own that must not be picked.
        const FXColor at[6] = {c.tl, 0xFF123456, c.tr, c.bl, 0xFF654321, c.br};
        std::string bytes(3 * 2 * 4, '\0');
        for (int i = 0; i < 6; ++i) {
            bytes[i * 4] = static_cast<char>(fxredval(at[i]));
            bytes[i * 4 + 1] = static_cast<char>(fxgreenval(at[i]));
            bytes[i * 4 + 2] = static_cast<char>(fxblueval(at[i]));
            bytes[i * 4 + 3] = 7;  // alpha plays no part
        }
        FXIcon icon(&app, Owned(bytes), 0, IMAGE_OWNED | IMAGE_ALPHA, 3, 2);
        // The wanted colours have an alpha of 0xFF although the pixels hold 7, so the result is
        // always opaque.
        EXPECT_EQ(icon.pickTransparentColor(), c.want);
    }
    // With no pixels to look at, a fixed light gray is the answer.
    FXIcon none(&app, nullptr, 0, 0, 3, 2);
    EXPECT_EQ(none.pickTransparentColor(), 0xFFC0C0C0u);
}

TEST_F(Images, StreamFormGivesThePixelsBack) {
    const std::string rgba = RandomBytes(5 * 3 * 4, 11);
    FXImage image(&app, Owned(rgba), IMAGE_OWNED | IMAGE_ALPHA | IMAGE_KEEP, 5, 3);
    FXMemoryStream store(&app);
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(&image);
    // The position is read before the bytes are taken from the stream, and the string is then cut
    // to it, so that only what saveObject wrote is loaded.
    const uint32_t written = store.position();
    std::string bytes = ToolkitTesting::Taken(store);
    bytes.resize(written);
    FXObject* loaded = ToolkitTesting::LoadedObject(bytes, &app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXImage*>(loaded);
    // The cast above is unchecked; this comparison shows that the stream really gave back an
    // FXImage.
    EXPECT_EQ(copy->getMetaClass(), &FXImage::metaClass);
    EXPECT_EQ(copy->getWidth(), 5);
    EXPECT_EQ(copy->getChannels(), 4);
    EXPECT_TRUE(PixelsOf(*copy) == rgba);
    delete copy;
}

// Pixels loaded from a stream whose sizes would need more than 256 MiB are refused before
// anything is allocated for them.
TEST_F(Images, OversizedStreamPixelsAreRefused) {
    // These sizes need 50000 * 50000 * 4 = 10,000,000,000 bytes. The pixel count alone,
    // 2,500,000,000, is beyond a signed 32-bit integer, so the size check has to count in
    // something wider.
    FXImage big(&app, nullptr, IMAGE_ALPHA, 50000, 50000);
    ToolkitTesting::LoadStream load(std::string(64, '\x01'), &app);
    big.loadPixels(*load);
    EXPECT_EQ(load->status(), FXStreamFormat);
    EXPECT_EQ(big.getData(), nullptr);
}

// The etch mask holds the pixels whose red + green + blue is at most 381; the shape mask the
// pixels with alpha, or every pixel of an icon without alpha (so drawing through it shows the
// whole icon), also with the opaque-blend option.
TEST(Icons, MasksEqualImageMagickThresholds) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    TestSupport::Sandbox box;
    // A width of 13 is no multiple of 8, so each mask row ends in a partly used byte and mistakes
    // in row padding show up.
    const int w = 13;
    const int h = 6;
    const struct {
        uint32_t options;
        int channels;
    } kKinds[] = {
        {0, 3}, {IMAGE_ALPHA, 4}, {IMAGE_ALPHA | IMAGE_OPAQUE_BLEND, 4}, {IMAGE_OPAQUE_BLEND, 3}};
    uint32_t seed = 20;
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.options);
        std::string bytes = RandomBytes(static_cast<size_t>(w * h * kind.channels), seed++);
        if (kind.channels == 4) {
            // Every third pixel from 0 on becomes transparent, 26 of the 78, because random alpha
            // bytes would seldom be 0.
            for (int i = 0; i < w * h; i += 3) {
                bytes[i * 4 + 3] = 0;  // some transparent pixels
            }
        }
        const char* format = kind.channels == 4 ? "rgba" : "rgb";
        // Alpha is switched off first so that only colour counts. The -fx channels run from 0 to
        // 1, hence the factor 255, and the extra half level keeps a sum of exactly 381 on the dark
        // side despite floating-point error.
        const std::string dark =
            Converted(box, bytes, w, h, format,
                      "-alpha off -fx \"u.r*255+u.g*255+u.b*255<=381.5?1:0\"", "gray");
        FXIcon icon(&screen.app, Owned(bytes), 0, IMAGE_OWNED | IMAGE_KEEP | kind.options, w, h);
        icon.create();
        ASSERT_NE(icon.etch(), nullptr);
        ASSERT_NE(icon.mask(), nullptr);
        EXPECT_NE(icon.getOptions() & IMAGE_RENDERED, 0u);
        // One row length serves both bitmaps, as the etch and the shape mask have the icon's
        // width.
        const int row = icon.etch()->bytesPerRow();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Bits run from the lowest upwards: x = 10 is bit 2 of the row's byte 1. The shift
                // binds tighter than the &, so the bit is moved down before it is masked.
                const bool etched = (icon.etch()->bits[y * row + x / 8] >> (x % 8) & 1) != 0;
                EXPECT_EQ(etched, static_cast<uint8_t>(dark[y * w + x]) == 255) << x << "," << y;
                const bool shown = (icon.mask()->bits[y * row + x / 8] >> (x % 8) & 1) != 0;
                // The channel test comes first, which also keeps the four-byte index from running
                // past the end of three-channel data.
                const bool want = kind.channels == 3 || bytes[(y * w + x) * 4 + 3] != 0;
                EXPECT_EQ(shown, want) << x << "," << y;
            }
        }
        // The uploaded pixels are the client's (the alpha plane exactly, colours within the
        // layer's rounding).
        std::string back(static_cast<size_t>(w * h * 4), '\0');
        icon.image()->exportPixels(reinterpret_cast<uint8_t*>(back.data()), 4);
        if (kind.channels == 4) {
            // Pixel 1, bytes 4 to 7, is the sample, since the loop above gave pixel 0 an alpha of
            // 0.
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(std::abs(static_cast<uint8_t>(back[4 + k]) -
                                   static_cast<uint8_t>(bytes[4 + k])),
                          1);
            }
            EXPECT_EQ(back[7], bytes[7]);
        }
    }
}

TEST(Icons, ResizeAttachAndDestroy) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    const std::string bytes = RandomBytes(4 * 4 * 3, 30);
    FXIcon icon(&screen.app, Owned(bytes), 0, IMAGE_OWNED | IMAGE_KEEP, 4, 4);
    icon.create();
    GrImage* first = icon.image();
    // Creating an icon a second time must keep the image it already has.
    icon.create();
    EXPECT_EQ(icon.image(), first);
    // Resizing a created icon must leave the image and both masks at the new size. The image is
    // fetched again below instead of using first, which may no longer be valid.
    icon.resize(6, 2);
    ASSERT_NE(icon.image(), nullptr);
    EXPECT_EQ(icon.image()->width, 6);
    EXPECT_EQ(icon.mask()->width, 6);
    EXPECT_EQ(icon.etch()->height, 2);
    // Kept as far as it goes: 12 pixels of the first 16.
    EXPECT_TRUE(PixelsOf(icon) == bytes.substr(0, 6 * 2 * 3));
    auto* adopted = new GrImage(3, 3, 0);
    // Attaching puts the given image in place of the created one and drops the shape mask, which
    // belonged to the old picture.
    icon.attach(adopted);
    EXPECT_EQ(icon.image(), adopted);
    EXPECT_EQ(icon.mask(), nullptr);
    EXPECT_NE(icon.getOptions() & IMAGE_ATTACHED, 0u);
    icon.destroy();
    EXPECT_EQ(icon.image(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
