// Text in drawing contexts: a line of every printable Latin-1 character in each face of the
// built-in fonts against a picture assembled from the source fonts' bits (a script reads them
// with pcf2bdf and places them as the font compiler does), opaque and transparent; and, with a
// font made up for the purpose, the rules of the pen, the glyph boxes, kerning, coverage glyphs,
// bit orders and the background region.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/gr_blend.h"
#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_dump.h"
#include "graphics/font/gr_font.h"
#include "graphics/font/gr_font_config.h"
#include "graphics/font/gr_font_qmf.h"
#include "graphics/font/testing/served_files.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "tools/font_list.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

constexpr uint32_t kCanvas = 0x202020;
constexpr uint32_t kInk = 0xD0E0F0;
constexpr uint32_t kPaper = 0xA05030;

std::string Hex(uint32_t color) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", color & 0xFF, color >> 8 & 0xFF,
                  color >> 16 & 0xFF);
    return text;
}

class GrTextFaces : public ::testing::Test {
protected:
    void SetUp() override {
        served_.serve(kGrFontContainerName, font_testing::BuiltContainer());
        ASSERT_TRUE(GrLoadFontConfig());
    }
    void TearDown() override { GrFreeFontConfig(); }

    font_testing::ServedFiles served_;
};

// The face drawn through drawText16 and drawText (the codes all fit a byte), at a point moved by
// the origin, equals the assembled picture.
TEST_F(GrTextFaces, EveryPrintableLatin1CharacterAsTheSourceFontsDrawIt) {
    CORVALEN_REQUIRE_TOOL("pcf2bdf");
    CORVALEN_REQUIRE_TOOL("python3");
    CORVALEN_REQUIRE_TOOL("compare");
    font_list::FontList list;
    std::string error;
    ASSERT_TRUE(font_list::Parse(font_testing::ReadFile(CORVALEN_FONT_LIST), list, error)) << error;
    std::u16string text;
    std::string bytes;
    std::string codes;
    for (uint32_t code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x7F) {
            code = 0xA0;
        }
        text.push_back(static_cast<char16_t>(code));
        bytes.push_back(static_cast<char>(code));
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X,", code);
        codes += hex;
    }
    ASSERT_EQ(text.size(), 191u);
    TestSupport::Sandbox box;
    for (const font_list::Face& face : list.faces) {
        std::unique_ptr<GrFont> font = GrCreateFont(face.name.c_str(), 16, face.fixedWidth != 0,
                                                    static_cast<int32_t>(face.weight), true, true);
        ASSERT_TRUE(font->isValid());
        const int32_t width =
            font->textWidth16(text.data(), static_cast<int32_t>(text.size())) + 20;
        const int32_t height = 22;
        for (const bool transparent : {false, true}) {
            const std::string name = face.name + (transparent ? " transparent" : " opaque");
            SCOPED_TRACE(name);
            const std::string theirs = box.File(name + " expected.png");
            std::string output;
            ASSERT_EQ(
                TestSupport::Shell(
                    std::string(CORVALEN_TEXT_LINE_SCRIPT) + " '" + CORVALEN_FONT_LIST + "' '" +
                        CORVALEN_X11_FONT_DIR + "' " + std::to_string(face.id) + " " + codes +
                        " '" + theirs + "' --size " + std::to_string(width) + " " +
                        std::to_string(height) + " --pen 7 17 --colours " + Hex(kCanvas) + " " +
                        Hex(kInk) + " " + Hex(kPaper) + (transparent ? "" : " --opaque") + " 2>&1",
                    &output),
                0)
                << output;
            for (const bool wide : {true, false}) {
                auto image = Instance24::MakeImage(width, height);
                Instance24::Context context(image->image());
                context.setForeground(kCanvas);
                context.fillRegion(GrRegion(GrRect{0, 0, width, height}));
                context.setForeground(kInk);
                context.setBackground(kPaper);
                context.setOrigin(3, 2);
                if (wide) {
                    context.drawText16(4, 15, text.data(), static_cast<int32_t>(text.size()), *font,
                                       transparent);
                } else {
                    context.drawText(4, 15, bytes.data(), static_cast<int32_t>(bytes.size()), *font,
                                     transparent);
                }
                const std::string ours = box.File(name + (wide ? " 16.png" : " 8.png"));
                WritePng<Instance24::Context>(image->image(), ours);
                EXPECT_EQ(DifferentPixels(ours, theirs), 0) << ours;
            }
        }
    }
}

// A font made up for the tests: glyphs by code, kerning pairs, ascent 10 in a line of 14.
class MadeUpFont : public GrFont {
public:
    [[nodiscard]] int32_t height() const override { return 14; }
    [[nodiscard]] int32_t ascent() const override { return 10; }
    [[nodiscard]] int32_t weight() const override { return 400; }
    [[nodiscard]] int32_t textWidth8(const char*, int32_t) const override { return 0; }
    [[nodiscard]] int32_t textWidth16(const char16_t*, int32_t) const override { return 0; }
    [[nodiscard]] bool isValid() const override { return valid; }
    [[nodiscard]] bool glyphInfo(uint32_t code, GrGlyphInfo& info) const override {
        const auto found = glyphs.find(code);
        if (found == glyphs.end()) {
            return false;
        }
        info = found->second;
        return true;
    }
    [[nodiscard]] bool kerning(int32_t& dx, int32_t& dy, uint32_t code,
                               uint32_t previous) const override {
        const auto found = pairs.find({code, previous});
        if (found == pairs.end()) {
            return false;
        }
        dx = found->second.first;
        dy = found->second.second;
        return true;
    }

    bool valid = true;
    std::map<uint32_t, GrGlyphInfo> glyphs;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int32_t, int32_t>> pairs;
};

// A solid 1-bit glyph: packed bits all set.
const uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

GrGlyphInfo Solid(int32_t top, int32_t left, int32_t advance, int32_t width, int32_t height) {
    return GrGlyphInfo{top, left, advance, width, height, 0, 1, kSolid};
}

// The pixels of a colour in a 24-bit picture.
PixelSet PixelsOf(const TestImage& image, uint32_t color) {
    PixelSet pixels;
    const uint32_t value = GrColors24().pixelOf(color);
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            if (image.value(x, y) == value) {
                pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

PixelSet Union(PixelSet a, const PixelSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct Scene {
    explicit Scene(int32_t width = 40, int32_t height = 20)
        : image(Instance24::MakeImage(width, height)), context(image->image()) {
        context.setForeground(kCanvas);
        context.fillRegion(GrRegion(GrRect{0, 0, width, height}));
        context.setForeground(kInk);
        context.setBackground(kPaper);
    }
    std::unique_ptr<TestImage> image;
    Instance24::Context context;
};

// The pen starts at x and moves by each glyph's advance; a code without a glyph draws nothing
// and does not move it. The glyph box hangs from the baseline by its top. Opaque text paints
// the line box (baseline - ascent, height rows) from the first to the last pen position, and
// each glyph box, which may reach out of it.
TEST(GrText, PenGlyphBoxesAndTheBackground) {
    MadeUpFont font;
    font.glyphs['a'] = Solid(3, 1, 5, 2, 3);
    font.glyphs['b'] = Solid(12, 0, 4, 6, 2);  // reaches 2 rows above the line and past the pen
    Scene scene;
    scene.context.setOrigin(1, 1);
    const char16_t text[] = u"ab?a";
    scene.context.drawText16(2, 11, text, 4, font, false);
    // Pen 3, baseline 12, line rows 2..15; glyphs at pens 3, 8 and ('?' has none) 12; last pen 17.
    const PixelSet ink = Union(Union(RectPixels({4, 9, 6, 12}), RectPixels({8, 0, 14, 2})),
                               RectPixels({13, 9, 15, 12}));
    EXPECT_EQ(PixelsOf(*scene.image, kInk), ink);
    PixelSet paper = RectPixels({3, 2, 17, 16});
    for (const auto& p : ink) {
        paper.erase(p);
    }
    EXPECT_EQ(PixelsOf(*scene.image, kPaper), paper);
    // Transparent text paints the ink only.
    Scene clear;
    clear.context.setOrigin(1, 1);
    clear.context.drawText16(2, 11, text, 4, font, true);
    EXPECT_EQ(PixelsOf(*clear.image, kInk), ink);
    EXPECT_TRUE(PixelsOf(*clear.image, kPaper).empty());
}

// Opaque text of no characters draws nothing, nor does an invalid font; the background keeps
// within the clip.
TEST(GrText, NothingForAnEmptyTextOrAnInvalidFontAndTheClipHolds) {
    MadeUpFont font;
    font.glyphs['a'] = Solid(3, 0, 5, 5, 3);
    Scene scene;
    scene.context.drawText16(2, 12, u"", 0, font, false);
    scene.context.drawText(2, 12, "", 0, font, false);
    font.valid = false;
    scene.context.drawText16(2, 12, u"aaa", 3, font, false);
    EXPECT_EQ(PixelsOf(*scene.image, kCanvas).size(), 40u * 20u);
    font.valid = true;
    scene.context.setClipRegion(GrRegion(GrRect{0, 0, 9, 7}));
    scene.context.drawText16(2, 12, u"aaa", 3, font, false);
    EXPECT_EQ(Union(PixelsOf(*scene.image, kInk), PixelsOf(*scene.image, kPaper)),
              RectPixels({2, 2, 9, 7}));
}

// Kerning between a character and the one before moves its glyph box, not the pen; the first
// character has no previous one, and a character without a glyph still counts as previous.
TEST(GrText, KerningMovesTheGlyphNotThePen) {
    MadeUpFont font;
    font.glyphs['a'] = Solid(2, 0, 4, 1, 2);
    font.pairs[{'a', 0}] = {5, 5};
    font.pairs[{'a', 'a'}] = {-1, 1};
    font.pairs[{'a', 'x'}] = {0, 3};
    Scene scene;
    scene.context.drawText16(2, 12, u"aaxa", 4, font, true);
    // Pens 2, 6, 10 ('x' has no glyph): the second 'a' one left and one down, the third three
    // down after 'x'.
    EXPECT_EQ(PixelsOf(*scene.image, kInk),
              Union(Union(RectPixels({2, 10, 3, 12}), RectPixels({5, 11, 6, 13})),
                    RectPixels({10, 13, 11, 15})));
}

// 1-bit glyphs with bytes per row are read most significant bit first; coverage glyphs blend
// the foreground by their bytes, against the background colour for opaque text and over what is
// there for transparent text.
TEST(GrText, GlyphBitOrdersAndCoverage) {
    MadeUpFont font;
    const uint8_t rows[] = {0xA0, 0x00, 0x5F, 0x80};  // 9 wide, 2 rows of 2 bytes
    font.glyphs['m'] = GrGlyphInfo{2, 0, 10, 9, 2, 2, 1, rows};
    const uint8_t coverage[] = {0, 64, 255, 128, 0, 200};  // 3 x 2
    font.glyphs['c'] = GrGlyphInfo{2, 0, 4, 3, 2, 0, 8, coverage};
    Scene scene;
    scene.context.drawText16(0, 2, u"m", 1, font, true);
    EXPECT_EQ(PixelsOf(*scene.image, kInk),
              (PixelSet{{0, 0}, {2, 0}, {1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}));
    for (const bool transparent : {false, true}) {
        Scene blend;
        blend.context.drawText16(1, 5, u"c", 1, font, transparent);
        const uint32_t base = transparent ? kCanvas : kPaper;
        for (int32_t i = 0; i < 6; ++i) {
            const uint32_t a = coverage[i];
            const uint32_t want = a == 0     ? base
                                  : a == 255 ? kInk
                                             : gr_blend::Mix(kInk, base, a, true);
            EXPECT_EQ(blend.image->value(1 + i % 3, 3 + i / 3), GrColors24().pixelOf(want))
                << i << (transparent ? " transparent" : " opaque");
        }
    }
}

// Transparent 1-bit glyphs are drawn under the stipple and the function; opaque ones are not.
TEST(GrText, TransparentGlyphsFollowStippleAndFunction) {
    MadeUpFont font;
    font.glyphs['a'] = Solid(2, 0, 8, 8, 2);
    Scene scene;
    const uint8_t everyOther[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    scene.context.setStipple(everyOther, 0, 0, true);
    scene.context.drawText16(0, 2, u"a", 1, font, true);
    PixelSet stippled;
    for (int32_t x = 0; x < 8; x += 2) {
        stippled.insert({x, 0});
        stippled.insert({x, 1});
    }
    EXPECT_EQ(PixelsOf(*scene.image, kInk), stippled);
    Scene opaque;
    opaque.context.setStipple(everyOther, 0, 0, true);
    opaque.context.setFunction(0);
    opaque.context.drawText16(0, 2, u"a", 1, font, false);
    EXPECT_EQ(PixelsOf(*opaque.image, kInk), RectPixels({0, 0, 8, 2}));
    // The invert function complements the set pixels of a transparent glyph.
    Scene inverted;
    inverted.context.setFunction(0);
    inverted.context.drawText16(0, 2, u"a", 1, font, true);
    EXPECT_EQ(PixelsOf(*inverted.image, 0xDFDFDF), RectPixels({0, 0, 8, 2}));
}

// drawText takes its bytes as codes 0 to 255.
TEST(GrText, EightBitCodesAreUnsigned) {
    MadeUpFont font;
    font.glyphs[0xE9] = Solid(2, 0, 3, 2, 2);
    Scene scene;
    const char text[] = "\xE9\xE9";
    scene.context.drawText(0, 2, text, 2, font, true);
    EXPECT_EQ(PixelsOf(*scene.image, kInk),
              Union(RectPixels({0, 0, 2, 2}), RectPixels({3, 0, 5, 2})));
}

}  // namespace CORVALEN_UNIT
}  // namespace
