// The generated font container: its faces, the requests that select them, and every glyph of
// every face against the source font as pcf2bdf prints it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/zip/resource_archive.h"
#include "graphics/font/gr_font.h"
#include "graphics/font/gr_font_config.h"
#include "graphics/font/gr_font_qmf.h"
#include "graphics/font/qmf_container.h"
#include "graphics/font/qmf_font.h"
#include "graphics/font/qmf_format.h"
#include "graphics/font/testing/served_files.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "tools/font_list.h"

namespace {
namespace CORVALEN_UNIT {

using namespace font_testing;
using qmf_format::GetLe16;
using qmf_format::GetLe32;

font_list::FontList FaceList() {
    font_list::FontList list;
    std::string error;
    EXPECT_TRUE(font_list::Parse(ReadFile(CORVALEN_FONT_LIST), list, error)) << error;
    return list;
}

// One glyph of a BDF file: its BBX, DWIDTH and bitmap (a row of bits per row).
struct BdfGlyph {
    int width = 0;
    int height = 0;
    int xoff = 0;
    int yoff = 0;
    int advance = 0;
    std::vector<std::vector<bool>> rows;
};

std::map<uint32_t, BdfGlyph> ParseBdf(const std::string& text) {
    std::map<uint32_t, BdfGlyph> glyphs;
    std::istringstream in(text);
    std::string line;
    BdfGlyph glyph;
    long code = -1;
    bool inBitmap = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "STARTCHAR") {
            glyph = BdfGlyph{};
            code = -1;
        } else if (key == "ENCODING") {
            words >> code;
        } else if (key == "DWIDTH") {
            words >> glyph.advance;
        } else if (key == "BBX") {
            words >> glyph.width >> glyph.height >> glyph.xoff >> glyph.yoff;
        } else if (key == "BITMAP") {
            inBitmap = true;
        } else if (key == "ENDCHAR") {
            inBitmap = false;
            if (code >= 0) {
                glyphs[static_cast<uint32_t>(code)] = glyph;
            }
        } else if (inBitmap) {
            std::vector<bool> row;
            const unsigned long bits = std::stoul(key, nullptr, 16);
            const int digits = static_cast<int>(key.size()) * 4;
            for (int x = 0; x < glyph.width; ++x) {
                row.push_back(((bits >> (digits - 1 - x)) & 1) != 0);
            }
            glyph.rows.push_back(row);
        }
    }
    return glyphs;
}

// The ink of a glyph as (line row, column from the pen) pairs, listed row by row.
using Ink = std::vector<std::pair<int, int>>;

Ink InkOf(const BdfGlyph& g, int ascent, int shift) {
    Ink ink;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            if (g.rows[y][x]) {
                ink.emplace_back(ascent - (g.yoff + g.height) + y, g.xoff + shift + x);
            }
        }
    }
    return ink;
}

Ink InkOf(const GrGlyphInfo& g, int ascent) {
    Ink ink;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const int bit = y * g.width + x;
            if ((g.bitmap[bit / 8] >> (bit % 8)) & 1) {
                ink.emplace_back(ascent - g.top + y, g.left + x);
            }
        }
    }
    return ink;
}

// The bitmap rows of each, as rows of bits.
using Bits = std::vector<std::vector<bool>>;

Bits Rows(const BdfGlyph& g) {
    return g.rows;
}

Bits Rows(const GrGlyphInfo& g) {
    Bits rows(static_cast<size_t>(g.height), std::vector<bool>(static_cast<size_t>(g.width)));
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const int bit = y * g.width + x;
            rows[y][x] = ((g.bitmap[bit / 8] >> (bit % 8)) & 1) != 0;
        }
    }
    return rows;
}

bool Blank(const std::vector<bool>& row) {
    return std::find(row.begin(), row.end(), true) == row.end();
}

// True when `placed`, apart from blank rows at its ends, is `source` with at most `limit` rows
// taken out, each of them blank or a repeat of a row next to it: no shape was lost.
::testing::AssertionResult RowsKept(Bits source, Bits placed, int limit) {
    for (Bits* rows : {&source, &placed}) {
        while (!rows->empty() && Blank(rows->front())) {
            rows->erase(rows->begin());
        }
        while (!rows->empty() && Blank(rows->back())) {
            rows->pop_back();
        }
    }
    size_t k = 0;
    int removed = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (k < placed.size() && placed[k] == source[i]) {
            ++k;
            continue;
        }
        const bool repeat = (i > 0 && source[i - 1] == source[i]) ||
                            (i + 1 < source.size() && source[i + 1] == source[i]);
        if (!Blank(source[i]) && !repeat) {
            return ::testing::AssertionFailure() << "source row " << i << " was lost";
        }
        ++removed;
    }
    if (k != placed.size()) {
        return ::testing::AssertionFailure() << "rows that the source does not have";
    }
    if (removed > limit) {
        return ::testing::AssertionFailure() << removed << " rows taken out for " << limit;
    }
    return ::testing::AssertionSuccess();
}

class Quelcode : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = BuiltContainer();
        ASSERT_GT(bytes_.size(), qmf_format::kHeaderSize);
        served_.serve(kGrFontContainerName, bytes_);
        ASSERT_TRUE(GrLoadFontConfig());
    }
    void TearDown() override { GrFreeFontConfig(); }

    std::string bytes_;
    ServedFiles served_;
};

TEST_F(Quelcode, HoldsTheThreeFacesOfTheList) {
    QMF_Container container;
    ASSERT_TRUE(container.load(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()));
    const tagQMF_HEADER& h = container.header();
    EXPECT_EQ(GetLe32(h.fileSize), bytes_.size());
    EXPECT_EQ(GetLe32(h.chunkBytes), bytes_.size() - 148);
    std::u16string copyright;
    for (size_t i = 0; i < qmf_format::kCopyrightUnits && GetLe16(h.copyright + 2 * i); ++i) {
        copyright.push_back(GetLe16(h.copyright + 2 * i));
    }
    EXPECT_EQ(copyright, qmf_format::kCopyrightLine);
    // Three fonts, each with a set for block 0x00 and one for the bullet's block 0x25.
    EXPECT_EQ(GetLe32(h.chunkCount), 9u);
    const struct {
        uint32_t id;
        const char16_t* face;
        uint32_t weight;
        uint32_t fixedWidth;
        uint32_t ascent;
    } faces[] = {
        {1, u"Roman", 400, 0, 13}, {2, u"Roman Bold", 700, 0, 13}, {3, u"Courier", 400, 8, 14}};
    for (const auto& f : faces) {
        const QMF_Font* font = container.fontById(f.id);
        ASSERT_NE(font, nullptr) << f.id;
        EXPECT_EQ(font->faceName(), f.face);
        EXPECT_EQ(font->weight(), f.weight);
        EXPECT_EQ(font->fixedWidth(), f.fixedWidth);
        EXPECT_EQ(font->height(), 16u);
        EXPECT_EQ(font->ascent(), f.ascent);
        EXPECT_EQ(font->defaultChar(), static_cast<uint32_t>('?'));
        EXPECT_EQ(font->bitsPerPixel(), 1u);
        EXPECT_EQ(font->glyph(0x4E2D), font->glyph('?'));
        EXPECT_NE(font->glyph(0x25CF), font->glyph('?'));
    }
    EXPECT_EQ(container.fontById(4), nullptr);
    EXPECT_EQ(container.fontByRequest(false, 400)->id(), 1);
    EXPECT_EQ(container.fontByRequest(false, 700)->id(), 2);
    EXPECT_EQ(container.fontByRequest(true, 400)->id(), 3);
    EXPECT_EQ(container.fontByRequest(false, 500), nullptr);
}

TEST_F(Quelcode, TheResourceArchiveCarriesTheContainer) {
    std::unique_ptr<si_file> member(open_archive_member(u"quelcode.qmf"));
    ASSERT_NE(member, nullptr);
    std::string packed(bytes_.size(), '\0');
    ASSERT_EQ(member->size(), static_cast<int64_t>(bytes_.size()));
    ASSERT_TRUE(i_file::read_all(*member, packed.data(), static_cast<uint32_t>(packed.size())));
    EXPECT_EQ(packed, bytes_);
}

// Each glyph has the advance pcf2bdf gives as DWIDTH and the ink of its BITMAP. A glyph that fits
// the line as it is keeps its BBX and bits exactly; one that starts left of the pen is moved right
// to the pen; one that reaches out of the line loses only blank or repeated rows, keeps its
// columns and its lowest row, and lies inside the line.
TEST_F(Quelcode, EveryGlyphMatchesItsSourceFont) {
    CORVALEN_REQUIRE_TOOL("pcf2bdf");
    const font_list::FontList list = FaceList();
    ASSERT_EQ(list.faces.size(), 3u);
    std::map<std::string, std::map<uint32_t, BdfGlyph>> sources;
    int moved = 0;
    int checked = 0;
    for (const font_list::Face& face : list.faces) {
        const bool fixed = face.fixedWidth != 0;
        std::unique_ptr<GrFont> font = GrCreateFont(face.name.c_str(), 16, fixed,
                                                    static_cast<int32_t>(face.weight), true, true);
        ASSERT_TRUE(font->isValid());
        ASSERT_EQ(font->ascent(), static_cast<int32_t>(face.ascent)) << face.name;
        const int ascent = static_cast<int>(face.ascent);
        for (const font_list::Source& source : face.sources) {
            auto& bdf = sources[source.file];
            if (bdf.empty()) {
                bdf = ParseBdf(TestSupport::ShellChecked(
                    "pcf2bdf '" + std::string(CORVALEN_X11_FONT_DIR) + "/" + source.file + "'"));
                ASSERT_FALSE(bdf.empty()) << source.file;
            }
            for (const auto& [first, last] : source.ranges) {
                for (uint32_t code = first; code <= last; ++code) {
                    SCOPED_TRACE(face.name + " code " + std::to_string(code));
                    ASSERT_EQ(bdf.count(code), 1u);
                    const BdfGlyph& want = bdf.at(code);
                    GrGlyphInfo got;
                    ASSERT_TRUE(font->glyphInfo(code, got));
                    ++checked;
                    EXPECT_EQ(got.advance, want.advance);
                    EXPECT_EQ(got.bitsPerPixel, 1);
                    EXPECT_EQ(got.bytesPerRow, 0);
                    const int top = want.yoff + want.height;
                    const bool fits = want.xoff >= 0 && top >= 0 && top <= ascent &&
                                      want.height - top <= 16 - ascent;
                    const Ink ink = InkOf(got, ascent);
                    const Ink source = InkOf(want, ascent, want.xoff < 0 ? -want.xoff : 0);
                    if (fits) {
                        EXPECT_EQ(got.left, want.xoff);
                        EXPECT_EQ(got.top, top);
                        EXPECT_EQ(got.width, want.width);
                        EXPECT_EQ(got.height, want.height);
                        EXPECT_EQ(ink, source);
                        continue;
                    }
                    ++moved;
                    EXPECT_EQ(got.left, std::max(want.xoff, 0));
                    EXPECT_EQ(got.width, want.width);
                    const int overflow =
                        std::max(top - ascent, 0) + std::max(want.height - top - (16 - ascent), 0);
                    EXPECT_TRUE(RowsKept(Rows(want), Rows(got), overflow));
                    for (const auto& [row, column] : ink) {
                        EXPECT_GE(row, 0);
                        EXPECT_LT(row, 16);
                    }
                    // The lowest ink row stays where the source puts it.
                    ASSERT_FALSE(ink.empty());
                    EXPECT_EQ(ink.back().first, source.back().first);
                }
            }
        }
    }
    // Latin-1 and the bullet in three faces; the accented capitals of the two Helvetica faces,
    // their "j" and underscore are the glyphs that were moved.
    EXPECT_EQ(checked, 3 * 192);
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 60);
}

}  // namespace CORVALEN_UNIT
}  // namespace
