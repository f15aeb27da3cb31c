// QMF_Container on small containers built by hand: the chunk walk, glyph lookups with the default
// character, font lookups, and damaged input that must fail the load without reading outside it.
#include "graphics/font/qmf_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font/qmf_format.h"
#include "graphics/font/testing/served_files.h"

namespace {
namespace CORVALEN_UNIT {

using namespace font_testing;
using qmf_format::GetLe16;
using qmf_format::GetLe32;
using qmf_format::PutLe32;

bool Load(QMF_Container& container, const std::string& bytes) {
    return container.load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Font 1 with '?' and 'A'..'C' in block 0 ('B' without glyph), and one glyph at U+25CF.
std::vector<std::string> SmallFont() {
    GlyphSpec question = Glyph(6, 5, 7);
    std::vector<GlyphSpec> block0 = {question, {}, {}, {}};
    // Slots 0x3F..0x42: '?', '@' absent, 'A', 'B' absent.
    block0[1].absent = true;
    block0[2] = Glyph(9, 8, 10);
    block0[3].absent = true;
    return {MakeFontChunk({}), MakeSetChunk(1, 0x00, 0x3F, block0),
            MakeSetChunk(1, 0x25, 0x25CF, {Glyph(7)})};
}

TEST(QmfContainer, ConstructionFillsMagicVersionAndCopyright) {
    QMF_Container container;
    const tagQMF_HEADER& h = container.header();
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(GetLe16(h.magic + 2 * i), qmf_format::kMagic[i]);
    }
    EXPECT_EQ(GetLe32(h.version), 0x101u);
    std::u16string copyright;
    for (size_t i = 0; i < qmf_format::kCopyrightUnits && GetLe16(h.copyright + 2 * i); ++i) {
        copyright.push_back(GetLe16(h.copyright + 2 * i));
    }
    EXPECT_EQ(copyright, qmf_format::kCopyrightLine);
    EXPECT_EQ(container.fontById(1), nullptr);
}

TEST(QmfContainer, GlyphLookupFallsBackToTheDefaultCharacter) {
    QMF_Container container;
    ASSERT_TRUE(Load(container, Container(SmallFont())));
    const QMF_Font* font = container.fontById(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->faceName(), u"Test");
    EXPECT_EQ(font->height(), 16u);
    EXPECT_EQ(font->ascent(), 12u);
    const QMF_Glyph* question = font->glyph('?');
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->advance, 6);
    ASSERT_NE(font->glyph('A'), nullptr);
    EXPECT_EQ(font->glyph('A')->advance, 9);
    EXPECT_EQ(font->glyph('A')->width, 8);
    EXPECT_EQ(font->glyph(0x25CF)->advance, 7);
    const struct {
        const char* what;
        uint32_t code;
    } fallbacks[] = {
        {"slot 0xFFFF", 'B'},
        {"slot 0xFFFF", '@'},
        {"below the set's first code", '>'},
        {"past the set's last slot", 'Z'},
        {"block without a set", 0x4E2D},
        {"block with a set, code not in it", 0x2500},
        {"beyond 16 bits", 0x1003F},
    };
    for (const auto& c : fallbacks) {
        EXPECT_EQ(font->glyph(c.code), question) << c.what;
    }
}

TEST(QmfContainer, GlyphWithoutAdvanceGivesTheDefault) {
    std::vector<std::string> chunks = SmallFont();
    chunks.push_back(MakeSetChunk(1, 0x01, 0x100, {Glyph(0), Glyph(4)}));
    QMF_Container container;
    ASSERT_TRUE(Load(container, Container(chunks)));
    const QMF_Font* font = container.fontById(1);
    EXPECT_EQ(font->glyph(0x100), font->glyph('?'));
    EXPECT_EQ(font->glyph(0x101)->advance, 4);
}

TEST(QmfContainer, BitmapOfThirteenByNineTakesFifteenBytes) {
    EXPECT_EQ(qmf_format::BitmapBytes(13, 9, 1), 15u);
    EXPECT_EQ(qmf_format::BitmapBytes(13, 9, 8), 117u);
    GlyphSpec wide = Glyph(14, 13, 9);
    ASSERT_EQ(wide.bitmap.size(), 15u);
    QMF_Container container;
    ASSERT_TRUE(Load(container, Container({MakeFontChunk({}), MakeSetChunk(1, 0, '?', {wide})})));
    // One byte short of the bitmap: the set reaches outside its chunk.
    wide.bitmap.pop_back();
    QMF_Container cut;
    EXPECT_FALSE(Load(cut, Container({MakeFontChunk({}), MakeSetChunk(1, 0, '?', {wide})})));
}

TEST(QmfContainer, FontByIdTakesTheNewestAndByRequestTheFirstInFileOrder) {
    FontChunk roman;
    roman.face = u"Roman";
    FontChunk bold = roman;
    bold.id = 2;
    bold.weight = 700;
    FontChunk fixed = roman;
    fixed.id = 3;
    fixed.fixedWidth = 8;
    FontChunk again = roman;
    again.face = u"Roman again";
    QMF_Container container;
    ASSERT_TRUE(Load(container, Container({MakeFontChunk(roman), MakeFontChunk(bold),
                                           MakeFontChunk(fixed), MakeFontChunk(again)})));
    EXPECT_EQ(container.fontById(1)->faceName(), u"Roman again");
    EXPECT_EQ(container.fontById(4), nullptr);
    // Weight 400 without the fixed flag finds the first 400 face, not the fixed face after it.
    EXPECT_EQ(container.fontByRequest(false, 400)->faceName(), u"Roman");
    EXPECT_EQ(container.fontByRequest(false, 700)->id(), 2);
    EXPECT_EQ(container.fontByRequest(true, 700)->id(), 3);
    EXPECT_EQ(container.fontByRequest(true, 400)->id(), 3);
    EXPECT_EQ(container.fontByRequest(false, 500), nullptr);
}

// A set replacing the one that held the default glyph: the default glyph is looked up anew and
// is none when the new set has no glyph for the default character.
TEST(QmfContainer, ReplacedSetTakesTheDefaultGlyphWithIt) {
    std::vector<std::string> chunks = SmallFont();
    GlyphSpec noQuestion;
    noQuestion.absent = true;
    chunks.push_back(MakeSetChunk(1, 0x00, 0x3F, {noQuestion, Glyph(3)}));
    QMF_Container container;
    ASSERT_TRUE(Load(container, Container(chunks)));
    const QMF_Font* font = container.fontById(1);
    EXPECT_EQ(font->glyph('@')->advance, 3);
    EXPECT_EQ(font->glyph('?'), nullptr);
    EXPECT_EQ(font->glyph('A'), nullptr);
    EXPECT_EQ(font->glyph(0x4E2D), nullptr);
    EXPECT_EQ(font->glyph(0x25CF)->advance, 7);
    // A later set with a '?' gives the font its default glyph back.
    chunks.push_back(MakeSetChunk(1, 0x00, 0x3F, {Glyph(5)}));
    QMF_Container restored;
    ASSERT_TRUE(Load(restored, Container(chunks)));
    EXPECT_EQ(restored.fontById(1)->glyph(0x4E2D)->advance, 5);
}

TEST(QmfContainer, UnknownChunkTypesAreSkipped) {
    std::vector<std::string> chunks = SmallFont();
    std::string other(20, '\x07');
    PutLe32(reinterpret_cast<uint8_t*>(other.data()), 20);
    other[4] = 9;
    chunks.insert(chunks.begin() + 1, other);
    QMF_Container container;
    ASSERT_TRUE(Load(container, Container(chunks)));
    EXPECT_EQ(container.fontById(1)->glyph('A')->advance, 9);
}

// Every damaged container fails the load and leaves no font behind, even a font whose chunk
// came before the damage.
TEST(QmfContainer, DamagedContainersFailAndKeepNoFont) {
    const std::string good = Container(SmallFont());
    auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        PutLe32(reinterpret_cast<uint8_t*>(bytes.data()) + at, value);
        return bytes;
    };
    const size_t setAt = 148 + 87;  // the first set chunk
    FontChunk idZero;
    idZero.id = 0;
    FontChunk fourBits;
    fourBits.bitsPerPixel = 4;
    std::string shortFont = MakeFontChunk({});
    shortFont.resize(86);
    PutLe32(reinterpret_cast<uint8_t*>(shortFont.data()), 86);
    std::string bigCount = MakeSetChunk(1, 0, 0x20, {Glyph(4)});
    bigCount[11] = static_cast<char>(200);  // offsets for 200 slots do not fit the chunk
    std::string offsetOut = MakeSetChunk(1, 0, 0x20, {Glyph(4)});
    offsetOut[12] = static_cast<char>(0xF0);  // an offset past the glyph data
    std::string recordCut = MakeSetChunk(1, 0, 0x20, {Glyph(4, 8, 8)});
    recordCut.resize(12 + 2 + 3);  // the record itself is cut
    PutLe32(reinterpret_cast<uint8_t*>(recordCut.data()), static_cast<uint32_t>(recordCut.size()));
    std::string setHeaderCut = MakeSetChunk(1, 0, 0x20, {});
    setHeaderCut.resize(10);
    PutLe32(reinterpret_cast<uint8_t*>(setHeaderCut.data()), 10);
    // One byte more in the file and in the total than the chunks take.
    std::string padded = good + '\0';
    PutLe32(reinterpret_cast<uint8_t*>(padded.data()) + 16, static_cast<uint32_t>(padded.size()));
    PutLe32(reinterpret_cast<uint8_t*>(padded.data()) + 144,
            static_cast<uint32_t>(padded.size() - 148));
    std::string badMagic = good;
    badMagic[2] = 'X';

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no magic", badMagic},
        {"shorter than the header", good.substr(0, 100)},
        {"chunk sizes short of the total", padded},
        {"total beyond the buffer", patched(144, static_cast<uint32_t>(good.size()))},
        {"a chunk of size 0, counted many times", patched(setAt, 0)},
        {"a chunk shorter than its header", patched(setAt, 5)},
        {"a chunk beyond the chunk area", patched(setAt, 5000)},
        {"more chunks than the area holds", patched(140, 0xFFFFFFFF)},
        {"fewer chunks than the area holds", patched(140, 2)},
        {"a font chunk with id 0", Container({MakeFontChunk({}), MakeFontChunk(idZero)})},
        {"a font chunk under 87 bytes", Container({MakeFontChunk({}), shortFont})},
        {"a font of 4 bits per pixel", Container({MakeFontChunk({}), MakeFontChunk(fourBits)})},
        {"a set before its font",
         Container({MakeSetChunk(1, 0, '?', {Glyph(4)}), MakeFontChunk({})})},
        {"a set of an unknown font",
         Container({MakeFontChunk({}), MakeSetChunk(2, 0, '?', {Glyph(4)})})},
        {"a set chunk shorter than its header", Container({MakeFontChunk({}), setHeaderCut})},
        {"offsets leaving the chunk", Container({MakeFontChunk({}), bigCount})},
        {"an offset past the glyph data", Container({MakeFontChunk({}), offsetOut})},
        {"a glyph record cut short", Container({MakeFontChunk({}), recordCut})},
    };
    for (const auto& c : cases) {
        // The input is copied to a buffer of its exact size, so that AddressSanitizer sees any
        // read past it.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
        QMF_Container container;
        EXPECT_FALSE(container.load(exact.data(), exact.size())) << c.what;
        EXPECT_EQ(container.fontById(1), nullptr) << c.what;
        EXPECT_EQ(container.fontByRequest(false, 400), nullptr) << c.what;
    }
    QMF_Container container;
    EXPECT_TRUE(Load(container, good));
}

}  // namespace CORVALEN_UNIT
}  // namespace
