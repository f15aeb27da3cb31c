#include "toolkit/paint/fx_font_desc.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::S;
using ToolkitTesting::U8;

FXFontDesc Desc(const char* face, int32_t size, int32_t weight, int32_t slant, int32_t encoding,
                int32_t setwidth, uint32_t flags) {
    FXFontDesc desc;
    desc.setFace(S(face));
    desc.size = size;
    desc.weight = weight;
    desc.slant = slant;
    desc.encoding = encoding;
    desc.setwidth = setwidth;
    desc.flags = flags;
    return desc;
}

std::string Unparsed(const FXFontDesc& desc) {
    FXString text;
    fxunparseFontDesc(desc, text);
    return U8(text);
}

TEST(FXFontDescTest, NormalFontTextFormAndBack) {
    const FXFontDesc normal = Desc("helvetica", 140, 400, 1, 0, 0, 0x2042);
    EXPECT_EQ(Unparsed(normal), "[helvetica] 140 400 1 0 0 8258");
    FXFontDesc parsed;
    parsed.size = 99;
    ASSERT_TRUE(fxparseFontDesc(parsed, S("[helvetica] 140 400 1 0 0 8258")));
    EXPECT_EQ(parsed, normal);
    EXPECT_EQ(parsed.flags, 8258u);
}

struct ParseCase {
    const char* text;
    bool answer;
    FXFontDesc expected;
};

TEST(FXFontDescTest, ParseCases) {
    const ParseCase cases[] = {
        // Blanks and balanced inner brackets stay in the face.
        {"[Bitstream Vera [Sans]] 100 700 2 1 50 3", true,
         Desc("Bitstream Vera [Sans]", 100, 700, 2, 1, 50, 3)},
        // A face without brackets ends at the first blank.
        {"courier 120 400", true, Desc("courier", 120, 400, 0, 0, 0, 0)},
        // The unit after the closing bracket is skipped even when it is no blank.
        {"[a]140 400", true, Desc("a", 40, 400, 0, 0, 0, 0)},
        // Fields after the seventh are not read; a token left at the end is stored.
        {"[a] 1 2 3 4 5 6 7 8", true, Desc("a", 1, 2, 3, 4, 5, 6)},
        // Two blanks make an empty field (0).
        {"[a] 1  3", true, Desc("a", 1, 0, 3, 0, 0, 0)},
        {"", false, Desc("", 0, 0, 0, 0, 0, 0)},
        {"[] 140", false, Desc("", 140, 0, 0, 0, 0, 0)},
        // Flags with bit 31 set are kept (not clamped as a signed number would be).
        {"[a] 0 0 0 0 0 4294967295", true, Desc("a", 0, 0, 0, 0, 0, 0xffffffffu)},
        {"[a] -5 0 0 0 0 -1", true, Desc("a", -5, 0, 0, 0, 0, 0xffffffffu)},
        // The face is cut to 48 units.
        {"[0123456789012345678901234567890123456789012345678901234] 1", true,
         Desc("012345678901234567890123456789012345678901234567", 1, 0, 0, 0, 0, 0)},
        // Brackets without a partner are dropped from the face, so it writes back as itself.
        {"[[abc", true, Desc("abc", 0, 0, 0, 0, 0, 0)},
        {"a]b 7", true, Desc("ab", 7, 0, 0, 0, 0, 0)},
        {"[x[y 3", true, Desc("xy 3", 0, 0, 0, 0, 0, 0)},
    };
    for (const ParseCase& c : cases) {
        FXFontDesc desc = Desc("old", 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(fxparseFontDesc(desc, S(c.text)), c.answer) << c.text;
        EXPECT_EQ(desc, c.expected) << c.text << " gave " << Unparsed(desc);
        // Written and read again, every record is itself.
        FXString text;
        fxunparseFontDesc(desc, text);
        FXFontDesc again;
        fxparseFontDesc(again, text);
        EXPECT_EQ(again, desc) << c.text << " wrote " << U8(text);
    }
}

TEST(FXFontDescTest, CutFaceStaysBalanced) {
    // 47 units then a bracket pair: the cut leaves an opening bracket without its partner.
    const std::string face = "[" + std::string(46, 'f') + "[gh]]";
    FXFontDesc desc;
    ASSERT_TRUE(fxparseFontDesc(desc, S((face + " 5").c_str())));
    EXPECT_EQ(U8(desc.faceName()), std::string(46, 'f') + "g");
    FXString text;
    fxunparseFontDesc(desc, text);
    FXFontDesc again;
    ASSERT_TRUE(fxparseFontDesc(again, text));
    EXPECT_EQ(again, desc);
    EXPECT_EQ(again.size, 5);
}

}  // namespace CORVALEN_UNIT
}  // namespace
