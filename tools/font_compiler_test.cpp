// The font compiler: placing glyphs in a face's line, the checks of the list of faces, and the
// tool's refusal of lists that do not fit the container format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tools/font_list.h"
#include "tools/font_source.h"
#include "tools/qmf_pack.h"

namespace {
namespace CORVALEN_UNIT {

namespace fs = std::filesystem;
using font_source::Glyph;

// A glyph from rows of '#' (ink) and '.'.
Glyph Make(int left, int top, int advance, const std::vector<std::string>& rows) {
    Glyph g;
    g.left = left;
    g.top = top;
    g.advance = advance;
    g.rows = static_cast<uint32_t>(rows.size());
    g.width = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
    for (const std::string& row : rows) {
        for (const char c : row) {
            g.pixels.push_back(c == '#' ? 1 : 0);
        }
    }
    return g;
}

std::vector<std::string> RowsOf(const Glyph& g) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < g.rows; ++y) {
        std::string row;
        for (uint32_t x = 0; x < g.width; ++x) {
            row += g.ink(x, y) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(FontPlacement, GlyphsAreMovedIntoTheLine) {
    // A line of 6 rows with the baseline 4 rows below its top.
    const struct {
        const char* what;
        Glyph in;
        int left;
        int top;
        std::vector<std::string> rows;
    } cases[] = {
        {"fits as it is", Make(1, 3, 4, {"#.", ".#", "##"}), 1, 3, {"#.", ".#", "##"}},
        {"left of the pen", Make(-1, 2, 3, {"##", ".#"}), 0, 2, {"##", ".#"}},
        {"blank top row above the line", Make(0, 5, 3, {"..", "#.", ".#"}), 0, 4, {"#.", ".#"}},
        {"accent over a letter",
         Make(0, 6, 3, {"#.", "..", ".#", "..", "##", "##"}),
         0,
         4,
         {"#.", ".#", "##", "##"}},
        {"repeated row", Make(0, 5, 3, {"#.", "##", "##", ".#"}), 0, 4, {"#.", "##", ".#"}},
        {"no row to spare", Make(0, 5, 3, {"#.", "##", ".#"}), 0, 4, {"##", ".#"}},
        {"below the baseline only", Make(0, -1, 3, {"##"}), 0, 0, {"..", "##"}},
        {"descending out of the line",
         Make(0, 2, 3, {"#.", "..", ".#", "#.", ".#"}),
         0,
         2,
         {"#.", ".#", "#.", ".#"}},
    };
    for (const auto& c : cases) {
        Glyph placed;
        std::string error;
        ASSERT_TRUE(qmf_pack::Place(c.in, 6, 4, placed, error)) << c.what << ": " << error;
        EXPECT_EQ(placed.left, c.left) << c.what;
        EXPECT_EQ(placed.top, c.top) << c.what;
        EXPECT_EQ(placed.advance, c.in.advance) << c.what;
        EXPECT_EQ(RowsOf(placed), c.rows) << c.what;
    }
    Glyph placed;
    std::string error;
    EXPECT_FALSE(qmf_pack::Place(Make(0, 2, 0, {"#"}), 6, 4, placed, error));
    EXPECT_FALSE(qmf_pack::Place(Make(300, 2, 3, {"#"}), 6, 4, placed, error));
}

TEST(FontList, ReadsFacesAndRefusesMistakes) {
    font_list::FontList list;
    std::string error;
    ASSERT_TRUE(font_list::Parse(R"(# comment
copyright "Line"
face 1 "A b" weight 700 fixed 8 height 16 ascent 14 default 0x3F  # trailing
  from misc/8x16.pcf.gz 0x20-0x7E 255
)",
                                 list, error))
        << error;
    ASSERT_EQ(list.faces.size(), 1u);
    EXPECT_EQ(list.copyright, "Line");
    EXPECT_EQ(list.faces[0].name, "A b");
    EXPECT_EQ(list.faces[0].weight, 700u);
    EXPECT_EQ(list.faces[0].fixedWidth, 8u);
    ASSERT_EQ(list.faces[0].sources.size(), 1u);
    EXPECT_EQ(list.faces[0].sources[0].ranges.size(), 2u);
    EXPECT_EQ(list.faces[0].sources[0].ranges[1].first, 255u);

    const std::string face = "face 1 \"A\" weight 400 fixed 0 height 16 ascent 13 default 63\n";
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"no copyright", face + "from f 1\n", "no copyright line"},
        {"no face", "copyright \"c\"\n", "no face"},
        {"source first", "copyright \"c\"\nfrom f 1\n", "line 2: a source before"},
        {"id 0", "copyright \"c\"\nface 0 \"A\" weight 400 fixed 0 height 16 ascent 13 default 63",
         "line 2: the face id"},
        {"id twice", "copyright \"c\"\n" + face + face, "line 3: face id 1 given twice"},
        {"ascent below the line",
         "copyright \"c\"\nface 1 \"A\" weight 400 fixed 0 height 16 ascent 17 default 63",
         "line 2: the ascent"},
        {"code twice", "copyright \"c\"\n" + face + "from f 1-5\nfrom g 5\n",
         "line 4: code 5 listed twice"},
        {"bad range", "copyright \"c\"\n" + face + "from f 9-2\n", "line 3: bad code or range"},
        {"code past 16 bits", "copyright \"c\"\n" + face + "from f 0x10000\n", "line 3: bad code"},
        {"open quotes", "copyright \"c\n", "line 1: unterminated quotes"},
        {"unknown keyword", "copyright \"c\"\nfont 1\n", "line 2: unknown keyword"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(font_list::Parse(c.text, list, error)) << c.what;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
    }
}

// The compiler run on small lists over the installed X11 fonts.
class FontCompiler : public ::testing::Test {
protected:
    int Compile(const std::string& list, std::string& output) {
        box_.WriteFile("list", "copyright \"c\"\n" + list);
        const char* bin = std::getenv("CORVALEN_BINARY_DIR");
        return TestSupport::Shell(std::string(bin ? bin : ".") + "/tools/corvalen_fontc '" +
                                      box_.File("list") + "' /usr/share/fonts/X11 '" +
                                      box_.File("out.qmf") + "' 2>&1",
                                  &output);
    }

    TestSupport::Sandbox box_;
};

TEST_F(FontCompiler, RefusesWhatTheFormatCannotHold) {
    const std::string fixed8 = "face 3 \"C\" weight 400 fixed 8 height 16 ascent 14 default 0x3F\n";
    const struct {
        const char* what;
        std::string list;
        const char* message;
    } cases[] = {
        {"a code the source lacks", fixed8 + "from misc/8x16.pcf.gz 0x3F 0xA0\n",
         "no glyph for code 160"},
        {"a missing font file", fixed8 + "from misc/none.pcf.gz 0x3F\n", "not readable"},
        {"no default character", fixed8 + "from misc/8x16.pcf.gz 0x41\n",
         "the default character has no glyph"},
        {"another width in a fixed face",
         fixed8 + "from misc/8x16.pcf.gz 0x3F\n" + "from misc/7x14.pcf.gz 0x25CF\n",
         "is not as wide as the fixed width"},
        {"a block of 256 codes", fixed8 + "from misc/8x13.pcf.gz 0x00 0x3F 0xFF\n",
         "spans more than 255 codes"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_NE(Compile(c.list, output), 0) << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
        EXPECT_FALSE(fs::exists(box_.File("out.qmf"))) << c.what;
    }
    std::string output;
    ASSERT_EQ(Compile(fixed8 + "from misc/8x16.pcf.gz 0x20-0x7E\n", output), 0) << output;
    // Header, one font chunk, one set of 95 slots, each glyph a record and 16 bytes of bits.
    EXPECT_EQ(fs::file_size(box_.File("out.qmf")), 148u + 87 + 12 + 2 * 95 + 95 * (5 + 16));
}

}  // namespace CORVALEN_UNIT
}  // namespace
