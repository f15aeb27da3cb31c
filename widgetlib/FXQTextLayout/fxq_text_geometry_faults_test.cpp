// Faults of the geometry rules, each with the page that showed it: a percentage table whose
// cells all have widths, percentage rows that add up to 0, and pages past 32767 pixels.
#include <gtest/gtest.h>

#include <string>

#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

// The equal-share step of a percentage table without percentage cells ran again and again when
// every cell had a width: it runs once, and the fixed widths stand.
TEST(FXQTextLayoutGeometryFaults, PercentTableWhoseCellsAllHaveWidthsIsLaidOutOnce) {
    FixedFontLayout page(testApp(), 10, 12, 10);
    page.setText(
        FXString(u"<table width=50% cellspacing=0px><tr><td width=40>a</td>"
                 u"<td width=60>b</td></tr></table>"));
    page.layout(400, 0);
    EXPECT_EQ(dumpRects(page), "2:0,0,100,12 3:0,0,100,12 4:0,0,40,12 5:40,0,60,12");
}

// A cell spanning rows gives its row a percentage height of 0: the rows' percentages add up to
// 0, and nothing is shared out (no division by 0), in the table and in the cell's spare height.
TEST(FXQTextLayoutGeometryFaults, PercentRowsOfNothingShareNothing) {
    FixedFontLayout page(testApp(), 10, 12, 10);
    page.setText(
        FXString(u"<table height=100px cellspacing=0px><tr><td rowspan=2>a</td>"
                 u"<td>b</td></tr><tr><td>c</td></tr></table>"));
    page.layout(400, 100);
    const auto* first = blockById(page, 3);
    const auto* second = blockById(page, 6);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->h, 12);
    EXPECT_EQ(second->y, 12);
    EXPECT_EQ(second->h, 12);
}

// A long log page: lines, runs and blocks past 32767 pixels keep their places.
TEST(FXQTextLayoutGeometryFaults, CoordinatesPast32767PixelsDoNotWrap) {
    FixedFontLayout page(testApp(), 6, 12, 9);
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        text += u"line<br/>";
    }
    text += u"<table><tr><td>end</td></tr></table>";
    page.setText(FXString(text.data(), static_cast<int32_t>(text.size())));
    page.layout(400, 0);
    ASSERT_GE(page.lines().size(), 3001u);
    EXPECT_EQ(page.lines()[2999].bottom, 36000);
    const auto* table = blockById(page, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->y, 36000);
    EXPECT_EQ(page.getContentHeight(), 36012);
    EXPECT_EQ(page.getHeightForWidth(300), 36012);
}

// Lengths times units are computed in 64 bits and clamped: a pad of the largest length stays a
// large positive height.
TEST(FXQTextLayoutGeometryFaults, HugeLengthsClampInsteadOfWrapping) {
    FixedFontLayout page(testApp(), 6, 300, 200);
    page.setText(FXString(u"<vpad height=32767/>"));
    ASSERT_EQ(page.primitives().size(), 1u);
    EXPECT_EQ(page.primitives().begin()->second->getHeight(), 32767 * 100);
    EXPECT_EQ(FXQTextLayout::scaled(int64_t{1} << 40, 1000), FXQTextLayout::kMaxCoordinate);
    EXPECT_EQ(FXQTextLayout::scaled(-(int64_t{1} << 40), 1000), -FXQTextLayout::kMaxCoordinate);
}

}  // namespace CORVALEN_UNIT
}  // namespace
