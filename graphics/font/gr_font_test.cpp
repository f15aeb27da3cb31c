// GrCreateFont and the built-in bitmap fonts, with the container served through the resource
// opener: face selection, measuring, glyph descriptions, the shared container's life, and
// missing or damaged containers.
#include "graphics/font/gr_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/font/gr_font_config.h"
#include "graphics/font/gr_font_qmf.h"
#include "graphics/font/qmf_font.h"
#include "graphics/font/qmf_format.h"
#include "graphics/font/testing/served_files.h"

namespace {
namespace CORVALEN_UNIT {

using namespace font_testing;

std::u16string FaceOf(const GrFont& font) {
    const auto* qmf = dynamic_cast<const GrFontQMF*>(&font);
    return qmf != nullptr && qmf->font() != nullptr ? qmf->font()->faceName() : u"";
}

int32_t Advance(const GrFont& font, uint32_t code) {
    GrGlyphInfo info;
    EXPECT_TRUE(font.glyphInfo(code, info));
    return info.advance;
}

class GrFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        container_ = BuiltContainer();
        ASSERT_FALSE(container_.empty());
        served_.serve(kGrFontContainerName, container_);
        // Registers the built-in font type; no fonts.xml is served or in the working directory.
        ASSERT_TRUE(GrLoadFontConfig());
        ASSERT_FALSE(GrFontConfigLoaded());
    }
    void TearDown() override { GrFreeFontConfig(); }

    std::string container_;
    ServedFiles served_;
};

TEST_F(GrFontTest, RequestsSelectFacesByWeightAndFixedFlag) {
    const struct {
        const char* face;
        bool fixed;
        int32_t weight;
        const char16_t* want;
        int32_t ascent;
        int32_t weightAfter;
    } cases[] = {
        {"Roman", false, 400, u"Roman", 13, 400},
        {"Roman", false, 700, u"Roman Bold", 13, 700},
        {"Anything", true, 700, u"Courier", 14, 400},
        {"Courier", true, 400, u"Courier", 14, 400},
        {"Roman", false, 550, u"Roman", 13, 400},
        {"Courier", false, 400, u"Roman", 13, 400},  // the face name does not choose
    };
    for (const auto& c : cases) {
        std::unique_ptr<GrFont> font = GrCreateFont(c.face, 12, c.fixed, c.weight, true, true);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->isValid());
        EXPECT_EQ(FaceOf(*font), c.want) << c.face << " " << c.weight;
        EXPECT_EQ(font->height(), 16);
        EXPECT_EQ(font->ascent(), c.ascent);
        EXPECT_EQ(font->weight(), c.weightAfter);
    }
}

TEST_F(GrFontTest, TextWidthsAddTheGlyphAdvances) {
    std::unique_ptr<GrFont> roman = GrCreateFont("Roman", 12, false, 400, true, true);
    EXPECT_EQ(roman->textWidth8("", 0), 0);
    EXPECT_EQ(roman->textWidth16(u"", 0), 0);
    EXPECT_EQ(roman->textWidth8("Hi", 2), Advance(*roman, 'H') + Advance(*roman, 'i'));
    EXPECT_EQ(roman->textWidth16(u"Hi", 2), roman->textWidth8("Hi", 2));
    // Bytes are codes of their own: 0xE9 is é.
    EXPECT_EQ(roman->textWidth8("\xE9", 1), Advance(*roman, 0xE9));
    // A code in a block the font does not cover measures and looks like "?".
    EXPECT_EQ(roman->textWidth16(u"\u4E2D", 1), Advance(*roman, '?'));
    GrGlyphInfo uncovered;
    GrGlyphInfo question;
    ASSERT_TRUE(roman->glyphInfo(0x4E2D, uncovered));
    ASSERT_TRUE(roman->glyphInfo('?', question));
    EXPECT_EQ(uncovered.bitmap, question.bitmap);
    EXPECT_EQ(uncovered.width, question.width);
    // The password bullet has a glyph of its own, as wide as a Courier cell there.
    std::unique_ptr<GrFont> courier = GrCreateFont("Courier", 12, true, 400, true, true);
    GrGlyphInfo bullet;
    ASSERT_TRUE(courier->glyphInfo(0x25CF, bullet));
    EXPECT_NE(bullet.bitmap, question.bitmap);
    EXPECT_EQ(courier->textWidth16(u"\u25CF\u25CF\u25CFab", 5), 5 * 8);
    int32_t dx = 5;
    int32_t dy = 5;
    EXPECT_FALSE(roman->kerning(dx, dy, 'V', 'A'));
}

TEST_F(GrFontTest, MissingOrDamagedContainerGivesInvalidFonts) {
    const std::string good = container_;
    auto withSize = [&](uint32_t size) {
        std::string bytes = good;
        qmf_format::PutLe32(reinterpret_cast<uint8_t*>(bytes.data()) + 16, size);
        return bytes;
    };
    std::string chunkDamage = good;
    chunkDamage[148 + 87] = 0;  // the first set chunk's size becomes small
    const struct {
        const char* what;
        bool present;
        std::string bytes;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"shorter than its header", true, good.substr(0, 100)},
        {"file size below the header", true, withSize(100)},
        {"file size beyond the file", true, withSize(static_cast<uint32_t>(good.size() + 1))},
        {"file size absurd", true, withSize(0xFFFFFFF0u)},
        {"cut short", true, good.substr(0, good.size() - 10)},
        {"a damaged chunk", true, chunkDamage},
        {"no magic", true, "XX" + good.substr(2)},
    };
    for (const auto& c : cases) {
        if (c.present) {
            served_.serve(kGrFontContainerName, c.bytes);
        } else {
            served_.remove(kGrFontContainerName);
        }
        const int opensBefore = served_.opens(kGrFontContainerName);
        std::unique_ptr<GrFont> font = GrCreateFont("Roman", 12, false, 700, true, true);
        ASSERT_NE(font, nullptr) << c.what;
        // The factory's font is invalid and goes with the container; the font made in its place
        // is the first again and reads the file once more.
        EXPECT_EQ(served_.opens(kGrFontContainerName), opensBefore + 2) << c.what;
        EXPECT_FALSE(font->isValid()) << c.what;
        EXPECT_EQ(font->height(), 1) << c.what;
        EXPECT_EQ(font->ascent(), 1) << c.what;
        EXPECT_EQ(font->weight(), 700) << c.what;
        EXPECT_EQ(font->textWidth8("abc", 3), 3) << c.what;
        EXPECT_EQ(font->textWidth16(u"ab", 2), 2) << c.what;
        GrGlyphInfo info;
        EXPECT_FALSE(font->glyphInfo('a', info)) << c.what;
    }
}

TEST_F(GrFontTest, TheContainerIsReadOnceWhileFontsLiveAndAgainAfterTheLast) {
    std::unique_ptr<GrFont> first = GrCreateFont("Roman", 12, false, 400, true, true);
    std::unique_ptr<GrFont> second = GrCreateFont("Roman", 12, true, 400, true, true);
    EXPECT_EQ(served_.opens(kGrFontContainerName), 1);
    first.reset();
    std::unique_ptr<GrFont> third = GrCreateFont("Roman", 12, false, 700, true, true);
    EXPECT_EQ(served_.opens(kGrFontContainerName), 1);
    EXPECT_EQ(FaceOf(*third), u"Roman Bold");
    second.reset();
    third.reset();
    // With every font gone the container went too; the next font reads the file served now.
    FontChunk other;
    other.face = u"Other";
    other.weight = 700;
    served_.serve(kGrFontContainerName,
                  Container({MakeFontChunk(other), MakeSetChunk(1, 0, '?', {Glyph(6)})}));
    std::unique_ptr<GrFont> reloaded = GrCreateFont("Roman", 12, false, 400, true, true);
    EXPECT_EQ(served_.opens(kGrFontContainerName), 2);
    ASSERT_TRUE(reloaded->isValid());
    EXPECT_EQ(FaceOf(*reloaded), u"Other");  // weight 400 matches nothing: font 1
    EXPECT_EQ(reloaded->weight(), 700);
    EXPECT_EQ(reloaded->textWidth8("ab", 2), 12);
}

// A font of a registered type is used when it is valid; otherwise the built-in font of the
// request as it came takes its place.
std::unique_ptr<GrFont> MakeInvalid(const GrFontDesc& request) {
    GrFontDesc wrong = request;
    wrong.weight = 123;
    struct Invalid : GrFontBase {
        explicit Invalid(const GrFontDesc& r) : GrFontBase(r) {}
        int32_t textWidth8(const char*, int32_t) const override { return 0; }
        int32_t textWidth16(const char16_t*, int32_t) const override { return 0; }
        bool glyphInfo(uint32_t, GrGlyphInfo&) const override { return false; }
        bool kerning(int32_t&, int32_t&, uint32_t, uint32_t) const override { return false; }
    };
    return std::make_unique<Invalid>(wrong);
}

TEST_F(GrFontTest, AnInvalidFontOfTheFactoryGivesWayToTheBuiltInOne) {
    GrRegisterFontType(kGrFontTypeQMF, &MakeInvalid);
    std::unique_ptr<GrFont> font = GrCreateFont("Roman", 12, false, 700, true, true);
    GrRegisterFontType(kGrFontTypeQMF, &GrFontQMF::create);
    ASSERT_TRUE(font->isValid());
    EXPECT_EQ(FaceOf(*font), u"Roman Bold");
}

}  // namespace CORVALEN_UNIT
}  // namespace
