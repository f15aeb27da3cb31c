// PNG decoding and encoding against ImageMagick: pictures convert writes in every colour type and
// depth decode to the bytes `convert f.png rgba:-` gives, pictures we write pass pngfix and read
// back through convert as the pixels given; damaged, truncated and oversized data is refused
// without pixels; the image and icon classes over the decoder.
#include "toolkit/app/fx_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/random_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::RandomBytes;

struct Decoded {
    bool ok = false;
    int32_t width = 0;
    int32_t height = 0;
    std::string rgba;
};

// fxloadPNG over a sized memory stream of the bytes.
Decoded Decode(const std::string& png) {
    FXMemoryStream stream;
    std::string copy = png;
    EXPECT_TRUE(stream.open(reinterpret_cast<uint8_t*>(copy.data()),
                            static_cast<uint32_t>(copy.size()), FXStreamLoad));
    Decoded d;
    uint8_t* pixels = nullptr;
    FXColor color = 0;
    d.ok = fxloadPNG(stream, pixels, color, d.width, d.height);
    if (d.ok) {
        d.rgba.assign(reinterpret_cast<const char*>(pixels),
                      static_cast<size_t>(d.width) * d.height * 4);
        std::free(pixels);
    }
    (void)stream.close();
    return d;
}

std::string Encode(const std::string& rgba, int32_t w, int32_t h) {
    FXMemoryStream stream;
    EXPECT_TRUE(stream.open(nullptr, 16, FXStreamSave));
    EXPECT_TRUE(fxsavePNG(stream, reinterpret_cast<const uint8_t*>(rgba.data()), 0, w, h));
    const uint32_t used = stream.position();
    uint8_t* buffer = nullptr;
    uint32_t space = 0;
    stream.takeBuffer(buffer, space);
    std::string png(reinterpret_cast<const char*>(buffer), used);
    std::free(buffer);
    (void)stream.close();
    return png;
}

// A PNG chunk with its length and check value.
std::string Chunk(const char* type, const std::string& data) {
    std::string out;
    const auto n = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((n >> shift) & 0xFF);
    }
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((crc >> shift) & 0xFF);
    }
    return out;
}

// A signature and a header claiming w x h pixels of 8-bit RGBA, then `rest`.
std::string Header(uint32_t w, uint32_t h, const std::string& rest = "") {
    std::string ihdr;
    for (const uint32_t v : {w, h}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr += static_cast<char>((v >> shift) & 0xFF);
        }
    }
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + rest;
}

class Png : public ::testing::Test {
protected:
    TestSupport::Sandbox box;
    FXApp app;

    // `convert` of random pixels into the file with the options; the fixture's own decode.
    std::string Fixture(const std::string& name, const std::string& options, int w, int h,
                        uint32_t seed) {
        box.WriteFile("in.rgba", RandomBytes(static_cast<size_t>(w) * h * 4, seed));
        TestSupport::ShellChecked("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                  " -depth 8 rgba:'" + box.File("in.rgba") + "' " + options +
                                  " PNG:'" + box.File(name) + "'");
        return box.ReadFile(name);
    }
    std::string MagickRgba(const std::string& name) {
        return TestSupport::ShellChecked("convert '" + box.File(name) + "' -depth 8 rgba:-");
    }
};

// Pixels of ten colours, some of them partly transparent: few enough for a palette.
std::string FewColours(size_t pixels, uint32_t seed) {
    static const uint32_t kColours[] = {0xFF0000FF, 0x8000FF00, 0x20FF0000, 0xFFFFFFFF, 0x00000000,
                                        0xC0123456, 0xFF808080, 0x40A0B0C0, 0xFF00FFFF, 0x7F7F7F7F};
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t c = kColours[random() % 10];
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((c >> shift) & 0xFF);
        }
    }
    return bytes;
}

TEST_F(Png, ConvertFixturesDecodeAsImageMagickReadsThem) {
    CORVALEN_REQUIRE_TOOL("convert");
    const struct {
        const char* name;
        const char* options;
        bool fewColours;
        // What the file's header must say, so that the fixture is what its name claims.
        int depth;
        int colourType;
        int interlace;
        bool transparency;  // a tRNS chunk
    } kCases[] = {
        {"palette.png", "-type PaletteAlpha", true, 4, 3, 0, true},
        {"gray1.png",
         "-colorspace Gray -alpha off -monochrome -define png:bit-depth=1 -define png:color-type=0",
         false, 1, 0, 0, false},
        {"gray2.png",
         "-colorspace Gray -alpha off -depth 2 -define png:bit-depth=2 -define png:color-type=0",
         false, 2, 0, 0, false},
        {"gray4.png",
         "-colorspace Gray -alpha off -depth 4 -define png:bit-depth=4 -define png:color-type=0",
         false, 4, 0, 0, false},
        {"gray8.png",
         "-colorspace Gray -alpha off -define png:bit-depth=8 -define png:color-type=0", false, 8,
         0, 0, false},
        {"gray16.png", "-colorspace Gray -alpha off -depth 16 -define png:color-type=0", false, 16,
         0, 0, false},
        {"grayalpha.png", "-colorspace Gray -define png:color-type=4", false, 8, 4, 0, false},
        {"rgb16.png", "-alpha off -depth 16 -define png:bit-depth=16 -define png:color-type=2",
         false, 16, 2, 0, false},
        {"rgba16.png", "-depth 16 -define png:bit-depth=16 -define png:color-type=6", false, 16, 6,
         0, false},
        {"rgb8.png", "-alpha off -define png:color-type=2", false, 8, 2, 0, false},
        {"adam7.png", "-interlace PNG -define png:color-type=6", false, 8, 6, 1, false},
        {"adam7gray.png",
         "-interlace PNG -colorspace Gray -alpha off -depth 4 -define png:bit-depth=4 -define "
         "png:color-type=0",
         false, 4, 0, 1, false},
        {"adam7palette.png", "-interlace PNG -type PaletteAlpha", true, 4, 3, 1, true},
    };
    uint32_t seed = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Odd sizes, so that the last byte of a row of small samples is partly used.
        constexpr int kW = 13;
        constexpr int kH = 7;
        box.WriteFile("in.rgba", c.fewColours ? FewColours(kW * kH, seed++)
                                              : RandomBytes(kW * kH * 4, seed++));
        TestSupport::ShellChecked("convert -size 13x7 -depth 8 rgba:'" + box.File("in.rgba") +
                                  "' " + c.options + " PNG:'" + box.File(c.name) + "'");
        const std::string png = box.ReadFile(c.name);
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[24], c.depth);
        EXPECT_EQ(png[25], c.colourType);
        EXPECT_EQ(png[28], c.interlace);
        EXPECT_EQ(png.find("tRNS") != std::string::npos, c.transparency);
        const Decoded d = Decode(png);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, kW);
        EXPECT_EQ(d.height, kH);
        const std::string magick = MagickRgba(c.name);
        ASSERT_EQ(d.rgba.size(), magick.size());
        if (std::string(c.name) == "gray16.png") {
            // Samples ImageMagick computed at 16 bits: its own reduction to 8 bits and the low
            // byte cut off may differ by a level; everything else is exact.
            for (size_t i = 0; i < magick.size(); ++i) {
                ASSERT_LE(
                    std::abs(static_cast<uint8_t>(d.rgba[i]) - static_cast<uint8_t>(magick[i])), 1)
                    << "byte " << i;
            }
        } else {
            EXPECT_EQ(d.rgba, magick);
        }
        if (c.transparency) {
            // The chunk's alpha reaches the pixels: some are neither opaque nor clear.
            bool partial = false;
            for (size_t i = 3; i < d.rgba.size(); i += 4) {
                const auto a = static_cast<uint8_t>(d.rgba[i]);
                partial = partial || (a != 0 && a != 255);
            }
            EXPECT_TRUE(partial);
        }
        if (c.colourType == 0) {
            for (size_t i = 3; i < d.rgba.size(); i += 4) {
                ASSERT_EQ(static_cast<uint8_t>(d.rgba[i]), 255);
            }
        }
    }
}

TEST_F(Png, WrittenPicturesPassPngfixAndReadBack) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("pngfix");
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{17, 9}, std::pair{64, 3}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        const std::string rgba = RandomBytes(static_cast<size_t>(w) * h * 4, 77 + w);
        box.WriteFile("out.png", Encode(rgba, w, h));
        TestSupport::ShellChecked("pngfix -q '" + box.File("out.png") + "'");
        EXPECT_EQ(MagickRgba("out.png"), rgba);
        EXPECT_EQ(Decode(box.ReadFile("out.png")).rgba, rgba);
    }
    // A full fixed-size stream refuses the picture.
    FXMemoryStream tiny;
    uint8_t room[20] = {};
    ASSERT_TRUE(tiny.open(room, sizeof room, FXStreamSave));
    const std::string rgba = RandomBytes(64, 3);
    EXPECT_FALSE(fxsavePNG(tiny, reinterpret_cast<const uint8_t*>(rgba.data()), 0, 4, 4));
}

TEST_F(Png, DamagedTruncatedAndOversizedDataIsRefused) {
    CORVALEN_REQUIRE_TOOL("convert");
    const std::string good = Fixture("good.png", "-define png:color-type=6", 40, 30, 9);
    ASSERT_TRUE(Decode(good).ok);
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and then some more bytes of no picture"},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        // The stream ends inside the pixel data: an error, never rows of leftover bytes.
        {"cut in the pixels", good.substr(0, good.size() / 2)},
        {"cut before the end chunk", good.substr(0, good.size() - 12)},
        {"damaged pixel data", flipped},
        {"zero width", Header(0, 10)},
        // Headers beyond the budget are refused before anything is allocated for them.
        {"over the budget", Header(8192, 8192)},
        {"side over the limit", Header(100000, 1)},
        {"largest header", Header(0x7FFFFFFF, 0x7FFFFFFF)},
        {"wraps in 32 bits", Header(65536, 16384)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const Decoded d = Decode(c.bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    // At the budget the header passes the size check (and fails later, for want of data).
    EXPECT_LE(uint64_t{4096} * 4096, kPngPixelBudget);
}

TEST_F(Png, ImagesAndIconsFromData) {
    CORVALEN_REQUIRE_TOOL("convert");
    const std::string png = Fixture("pic.png", "-define png:color-type=6", 9, 5, 21);
    const auto* data = reinterpret_cast<const uint8_t*>(png.data());
    const auto size = static_cast<uint32_t>(png.size());

    FXPNGImage image(&app, data, size, 0, 1, 1);
    EXPECT_EQ(image.getWidth(), 9);
    EXPECT_EQ(image.FXDrawable::getHeight(), 5);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(image.getOptions() & (IMAGE_OWNED | IMAGE_ALPHA), IMAGE_OWNED);
    ASSERT_NE(image.getData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.getData()), 9 * 5 * 4),
              MagickRgba("pic.png"));

    // A picture that does not decode leaves no pixels, the size given, and warns.
    const std::string cut = png.substr(0, png.size() / 2);
    ::testing::internal::CaptureStderr();
    FXPNGImage broken(&app, reinterpret_cast<const uint8_t*>(cut.data()),
                      static_cast<uint32_t>(cut.size()), 0, 3, 2);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(broken.getData(), nullptr);
    EXPECT_EQ(broken.getWidth(), 3);
    EXPECT_EQ(broken.FXDrawable::getHeight(), 2);
    EXPECT_EQ(broken.getOptions() & IMAGE_OWNED, 0u);
    EXPECT_NE(warning.find("FXPNGImage"), std::string::npos) << warning;

    // The application's images come from the same decoder.
    FXImage* made = app.getImageByData(data, size, IMAGE_KEEP);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMemberOf(&FXPNGImage::metaClass));
    EXPECT_EQ(made->getWidth(), 9);
    app.deleteResource(made);
    FXIcon* icon = app.getIcon(data, size, IMAGE_PICK_TRANSPARENT, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isMemberOf(&FXPNGIcon::metaClass));
    EXPECT_EQ(icon->getWidth(), 9);
    app.deleteResource(icon);

    // Icons: opaque black as the transparent colour, unless asked to keep the given one; or the
    // corners' common colour.
    FXPNGIcon plain(&app, data, size, 0x12345678, 0, 1, 1);
    EXPECT_EQ(plain.getTransparentColor(), 0xFF000000u);
    FXPNGIcon kept(&app, data, size, 0x12345678, IMAGE_ALPHA_ONLY, 1, 1);
    EXPECT_EQ(kept.getTransparentColor(), 0x12345678u);
    TestSupport::ShellChecked(
        "convert -size 6x4 xc:'#204080' -fill '#ff0000' -draw 'point 2,1' "
        "-define png:color-type=2 PNG:'" +
        box.File("corners.png") + "'");
    const std::string corners = box.ReadFile("corners.png");
    FXPNGIcon picked(&app, reinterpret_cast<const uint8_t*>(corners.data()),
                     static_cast<uint32_t>(corners.size()), 0, IMAGE_PICK_TRANSPARENT, 1, 1);
    EXPECT_EQ(picked.getTransparentColor(), 0xFF804020u);
}

TEST_F(Png, StreamFormKeepsThePixels) {
    CORVALEN_REQUIRE_TOOL("convert");
    const std::string png = Fixture("pic.png", "-define png:color-type=6", 6, 4, 5);
    FXPNGImage image(&app, reinterpret_cast<const uint8_t*>(png.data()),
                     static_cast<uint32_t>(png.size()), 0, 1, 1);
    FXMemoryStream out;
    ASSERT_TRUE(out.open(nullptr, 16, FXStreamSave));
    image.savePixels(out);
    ASSERT_EQ(out.status(), FXStreamOK);
    const uint32_t used = out.position();
    uint8_t* buffer = nullptr;
    uint32_t space = 0;
    out.takeBuffer(buffer, space);
    FXMemoryStream in;
    ASSERT_TRUE(in.open(buffer, used, FXStreamLoad));
    FXPNGImage copy(&app, nullptr, 0, 0, 1, 1);
    copy.loadPixels(in);
    EXPECT_EQ(in.status(), FXStreamOK);
    EXPECT_EQ(copy.getWidth(), 6);
    EXPECT_EQ(copy.getOptions() & IMAGE_OWNED, IMAGE_OWNED);
    EXPECT_EQ(std::memcmp(copy.getData(), image.getData(), 6 * 4 * 4), 0);
    // Damaged stream data: a format error, no pixels.
    FXMemoryStream bad;
    ASSERT_TRUE(bad.open(buffer, used / 2, FXStreamLoad));
    FXPNGImage none(&app, nullptr, 0, 0, 1, 1);
    ::testing::internal::CaptureStderr();
    none.loadPixels(bad);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_NE(bad.status(), FXStreamOK);
    EXPECT_EQ(none.getData(), nullptr);
    (void)in.close();
    std::free(buffer);
}

}  // namespace CORVALEN_UNIT
}  // namespace
