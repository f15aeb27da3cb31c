// Toolkit fonts over the built font container: metrics against the source fonts as pcf2bdf
// prints them, creation once, the uncreated answers, the fatal metrics, the stream form, and
// fxtruncateText over a font of fixed advance.
#include "toolkit/app/fx_font.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/fixed_font.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::FatalMessage;

struct Bdf {
    int ascent = 0;
    int descent = 0;
    std::map<uint32_t, int> advance;  // DWIDTH by code
};

Bdf ReadBdf(const std::string& file) {
    Bdf bdf;
    std::istringstream in(TestSupport::ShellChecked(
        "pcf2bdf '" + std::string(CORVALEN_X11_FONT_DIR) + "/" + file + "'"));
    std::string word;
    uint32_t code = 0;
    while (in >> word) {
        if (word == "FONT_ASCENT") {
            in >> bdf.ascent;
        } else if (word == "FONT_DESCENT") {
            in >> bdf.descent;
        } else if (word == "ENCODING") {
            in >> code;
        } else if (word == "DWIDTH") {
            in >> bdf.advance[code];
        }
    }
    return bdf;
}

FXFontDesc Desc(const char16_t* face, int32_t weight, uint32_t flags) {
    FXFontDesc desc;
    desc.setFace(FXString(face));
    desc.size = 140;
    desc.weight = weight;
    desc.slant = 1;
    desc.flags = flags;
    return desc;
}

// Height, ascent and the widths of random printable texts equal the source font's: line height
// = ascent + descent, widths = sums of DWIDTH. The normal font's request (helvetica, not fixed)
// gets the Helvetica face, the bold one its bold face, the fixed flag the Sony 8x16 face.
TEST(FXFontDevice, MetricsEqualTheSourceFonts) {
    CORVALEN_REQUIRE_TOOL("pcf2bdf");
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    const struct {
        FXFontDesc desc;
        const char* source;
    } kCases[] = {
        {Desc(u"helvetica", 400, 0x2042), "75dpi/helvR14-ISO8859-1.pcf.gz"},
        {Desc(u"helvetica", 700, 0x2042), "75dpi/helvB14-ISO8859-1.pcf.gz"},
        {Desc(u"courier", 400, 0x2043), "misc/8x16.pcf.gz"},
    };
    std::mt19937 random(82);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        const Bdf bdf = ReadBdf(c.source);
        ASSERT_GT(bdf.advance.size(), 90u);
        FXFontDevice font(&screen.app, c.desc);
        font.create();
        EXPECT_EQ(font.getFontHeight(), bdf.ascent + bdf.descent);
        EXPECT_EQ(font.getFontAscent(), bdf.ascent);
        for (int n = 0; n < 40; ++n) {
            std::u16string text;
            int want = 0;
            const int length = static_cast<int>(random() % 30);
            for (int i = 0; i < length; ++i) {
                const auto code = static_cast<char16_t>(0x20 + random() % 95);
                text += code;
                want += bdf.advance.at(code);
            }
            EXPECT_EQ(font.getTextWidth(text.data(), static_cast<uint32_t>(text.size())), want);
        }
    }
}

TEST(FXFontDevice, CreatedOnceAndUncreatedAnswers) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    FXFontDevice font(&screen.app, Desc(u"helvetica", 400, 0x2042));
    EXPECT_EQ(font.getFontHeight(), 1);
    EXPECT_EQ(font.getFontAscent(), 1);
    EXPECT_EQ(font.getTextWidth(FXString(u"Hello")), 0);
    font.create();
    GrFont* first = font.font();
    ASSERT_NE(first, nullptr);
    font.create();
    EXPECT_EQ(font.font(), first);
    font.destroy();
    EXPECT_EQ(font.font(), nullptr);
    EXPECT_EQ(font.getFontHeight(), 1);
}

TEST(FXFontDevice, ConstructorsAndDescriptions) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    FXFontDevice points(&screen.app, FXString(u"times"), 12, 700, 2, 3, 50, 0x1FF);
    EXPECT_EQ(points.getSize(), 120);
    EXPECT_EQ(points.getFlags(), 0xFFu);
    FXFontDesc got;
    points.getFontDesc(got);
    EXPECT_EQ(got.faceName(), FXString(u"times"));
    EXPECT_EQ(got.weight, 700);
    EXPECT_EQ(got.slant, 2);
    EXPECT_EQ(got.encoding, 3);
    EXPECT_EQ(got.setwidth, 50);
    FXFontDevice bare(&screen.app, FXString(u"x"));
    EXPECT_EQ(bare.getSize(), 0);
    EXPECT_EQ(bare.getFlags(), 0u);
    bare.setFontDesc(got);
    EXPECT_EQ(bare.getSize(), 120);
    EXPECT_EQ(bare.getName(), FXString(u"times"));

    // The stream form gives every field back.
    FXMemoryStream store(&screen.app);
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    points.save(store);
    const uint32_t written = store.position();
    std::string bytes = ToolkitTesting::Taken(store);
    bytes.resize(written);
    FXFontDevice loaded(&screen.app, FXString(u"other"));
    {
        ToolkitTesting::LoadStream load(bytes, &screen.app);
        loaded.load(*load);
        EXPECT_EQ(load->status(), FXStreamOK);
    }
    FXFontDesc back;
    loaded.getFontDesc(back);
    EXPECT_EQ(back, got);
}

TEST(FXFontDevice, FatalMetricsAndLateChanges) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    ToolkitTesting::ScopedFatalCatcher catcher;
    FXFontDevice font(&screen.app, Desc(u"helvetica", 400, 0x2042));
    const struct {
        const char* message;
        std::function<void()> call;
    } kCases[] = {
        {"FXFontDevice::isFontMono called!\n", [&] { (void)font.isFontMono(); }},
        {"FXFontDevice::hasChar called!\n", [&] { (void)font.hasChar('a'); }},
        {"FXFontDevice::getMinChar called!\n", [&] { (void)font.getMinChar(); }},
        {"FXFontDevice::getMaxChar called!\n", [&] { (void)font.getMaxChar(); }},
        {"FXFontDevice::leftBearing called!\n", [&] { (void)font.leftBearing('a'); }},
        {"FXFontDevice::rightBearing called!\n", [&] { (void)font.rightBearing('a'); }},
        {"FXFontDevice::getFontWidth called!\n", [&] { (void)font.getFontWidth(); }},
        {"FXFontDevice::getFontDescent called!\n", [&] { (void)font.getFontDescent(); }},
        {"FXFontDevice::getFontLeading called!\n", [&] { (void)font.getFontLeading(); }},
        {"FXFontDevice::getFontSpacing called!\n", [&] { (void)font.getFontSpacing(); }},
        {"FXFontDevice::getTextHeight called!\n", [&] { (void)font.getTextHeight(u"a", 1); }},
        {"FXFontDevice::setFontDesc: trying to change font after creation.\n",
         [&] {
             font.create();
             font.setFontDesc(Desc(u"courier", 400, 1));
         }},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(FatalMessage(c.call), c.message);
    }
}

// The application's fonts are font devices made on first request from the built-in
// descriptions, created with the application, and keep their identity when the description
// changes.
TEST(FXFontDevice, ApplicationFonts) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* normal = reinterpret_cast<FXFont*>(screen.app.getNormalFont().value());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getName(), FXString(u"helvetica"));
    EXPECT_EQ(normal->getSize(), 140);
    EXPECT_EQ(normal->getFlags(), 0x2042u);
    auto* bold = reinterpret_cast<FXFont*>(screen.app.getBoldFont().value());
    EXPECT_EQ(bold->getWeight(), 700);
    ASSERT_TRUE(screen.app.isInitialized());
    screen.app.create();
    EXPECT_NE(normal->font(), nullptr);
    screen.app.setFontDesc(0, Desc(u"courier", 400, 0x1));
    EXPECT_EQ(reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()), normal);
    EXPECT_EQ(normal->getName(), FXString(u"courier"));
    EXPECT_NE(normal->font(), nullptr);
}

// A font of 10 pixels a code unit: the bitmap fonts' fixed face has 8, so widths here are
// counted by a stand-in measuring code units.
TEST(FxTruncateText, Cases) {
    const ToolkitTesting::FixedFont font(nullptr, 10, 10);
    const struct {
        const char16_t* text;
        int32_t width;
        bool ellipsis;
        const char16_t* want;
        int32_t wantWidth;
        bool truncated;
    } kCases[] = {
        {u"Hello", 50, true, u"Hello", 50, false},   // fits exactly
        {u"Hello", 80, false, u"Hello", 50, false},  // width becomes the text's
        {u"Hello", 49, false, u"Hell", 40, true},    // one pixel less cuts
        {u"Hello", 49, true, u"H...", 40, true},     // room for "..."
        {u"ab cd", 25, false, u"ab", 20, true},      // first word, not its blank
        {u"ab cdef", 55, true, u"ab...", 50, true},  // no blank before the ellipsis
        {u"ab  cd", 35, false, u"ab", 20, true},     // blanks before the cut go with it
        {u"Hello", 3, false, u"H", 10, true},        // narrower than a character: one kept
        {u"Hello", 3, true, u"H...", 40, true},
        {u"", -5, true, u"", 0, true},  // an empty text stays empty
        {u"", 0, true, u"", 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.wantWidth);
        int32_t width = c.width;
        bool truncated = !c.truncated;
        const FXString got = fxtruncateText(FXString(c.text), &font, width, c.ellipsis, &truncated);
        EXPECT_EQ(got, FXString(c.want));
        EXPECT_EQ(width, c.wantWidth);
        EXPECT_EQ(truncated, c.truncated);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
