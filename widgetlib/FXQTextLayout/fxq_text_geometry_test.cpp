// Line breaking, alignment, tabs, tables, divisions and primitive sizes as exact numbers, worked
// out by hand from the layout's rules on pages measured with a font of fixed advance.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "common/xml/xml_parse.h"
#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

using Layout = FXQTextLayout;

struct LineCase {
    const char* markup;
    int32_t advance;
    int32_t width;
    const char* lines;
};

// Advance 6 (unit x = 6), height 12, ascent 9 unless a case says otherwise.
const LineCase kLineCases[] = {
    // A word followed by a blank fits exactly at the limit: the trailing blank does not count.
    {"aaa bbb ccc", 6, 42, "12/12: aaa @0 bbb @24 | 24/12: ccc@0"},
    // One pixel less and "bbb" goes to the next line.
    {"aaa bbb ccc", 6, 41, "12/12: aaa @0 | 24/12: bbb @0 | 36/12: ccc@0"},
    // A word wider than the width stands alone and sticks out.
    {"a bbbbbbbbbb c", 6, 30, "12/12: a @0 | 24/12: bbbbbbbbbb @0 | 36/12: c@0"},
    // No-wrap text breaks only at forced breaks.
    {"<nowrap>aa bb cc</nowrap>", 6, 12, "12/12: aa @0 bb @18 cc@36"},
    {"<nowrap>aa bb<br/>cc dd</nowrap>", 6, 12, "12/12: aa @0 bb@18 | 24/12: cc @0 dd@18"},
    // Tabs with a tab width of 4 units of 6 pixels: 30 moves to 48, 48 to 72.
    {"<tabpoint value=4>aaaaa\tb</tabpoint>", 6, 200, "12/12: aaaaa@0 b@48"},
    {"<tabpoint value=4>aaaaaaaa\tb</tabpoint>", 6, 200, "12/12: aaaaaaaa@0 b@72"},
    // Right and centred lines move by the free space (half of it); full lines do not move.
    {"<right>ab cd</right>", 6, 60, "12/12: ab @30 cd@48"},
    {"<center>ab cd</center>", 6, 60, "12/12: ab @15 cd@33"},
    {"<right>abcdefghij</right>", 6, 60, "12/12: abcdefghij@0"},
    // Justified at 52: 4 free pixels over the 2 blanks before "cc " (whose own blank ends the
    // line and does not count): the line ends exactly at the limit; the last line stays ragged.
    {"<justify>aa bb cc dd</justify>", 6, 52, "12/12: aa @0 bb @20 cc @40 | 24/12: dd@0"},
    // At 54, 3 pixels per blank would be needed: the line stays left-aligned.
    {"<justify>aa bb cc dd</justify>", 6, 54, "12/12: aa @0 bb @18 cc @36 | 24/12: dd@0"},
    // A hard break on its own line is as high as its font; the line after it too.
    {"a<br/><br/>b", 6, 100, "12/12: a@0 | 24/12: | 36/12: b@0"},
    // Indent in force: the line starts indent x unit further right.
    {"<indent value=2>ab cd</indent>", 6, 30, "12/12: ab @12 | 24/12: cd@12"},
};

TEST(FXQTextLayoutGeometry, LinesBreakAndAlignByTheRules) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(std::string(c.markup) + " at " + std::to_string(c.width));
        FixedFontLayout page(testApp(), c.advance);
        page.setText(utf16(c.markup));
        page.layout(c.width, 0);
        EXPECT_EQ(dumpLines(page), c.lines);
    }
}

TEST(FXQTextLayoutGeometry, NarrowestWidthIsTheWidestWordAndSticksOut) {
    FixedFontLayout page(testApp(), 6);
    page.setText(FXString(u"a bbbbbbbbbb c"));
    page.layout(30, 0);
    EXPECT_EQ(page.getNarrowestWidth(), 60);
    EXPECT_EQ(page.getContentWidth(), 60);
    // No-wrap text is one unbreakable piece.
    FixedFontLayout nowrap(testApp(), 6);
    nowrap.setText(FXString(u"<nowrap>aa bb</nowrap> c"));
    nowrap.layout(400, 0);
    EXPECT_EQ(nowrap.getNarrowestWidth(), 30);
}

struct TableCase {
    const char* name;
    const char* markup;
    int32_t advance;
    int32_t width;
    const char* rects;
};

const TableCase kTableCases[] = {
    // Narrowest 50 and 100, widest 200 and 300, target 300: 50 + 150 x 150 / 350 = 114 and
    // 100 + 200 x 150 / 350 = 185; the last cell reaches the table's right edge (186).
    {"columns 114 and 185",
     "<table width=300px cellspacing=0><tr><td>aaaaa aaaaa aaaaa aa</td>"
     "<td>bbbbbbbbbb bbbbbbbbbb bbbbbbbb</td></tr></table>",
     10, 400, "2:0,0,300,36 3:0,0,300,36 4:0,0,114,36 5:114,0,186,36"},
    // A 100 % table at 401 with two cells without widths: 1 % each, half the spare each, the
    // remainder pixel to the first.
    {"equal shares", "<table width=100% cellspacing=0px><tr><td>a</td><td>b</td></tr></table>", 10,
     401, "2:0,0,401,12 3:0,0,401,12 4:0,0,201,12 5:201,0,200,12"},
    // The same at the unbounded width: the widest widths, paddings and spacings summed; the
    // cells take the table's padding on every side.
    {"unbounded sum",
     "<table width=100% cellpadding=2px cellspacing=3px><tr><td>aa</td><td>bbb</td></tr>"
     "</table>",
     10, Layout::kUnbounded, "2:0,0,61,16 3:0,0,61,16 4:0,0,24,16 5:27,0,34,16"},
    // A '240px' cell in a table of pixel lengths fixes its column at 240 (+ 2 x 8 padding).
    {"240px column", "<table cellpadding=8px><tr><td width=240px>a</td></tr></table>", 10, 400,
     "2:0,0,256,28 3:0,0,256,28 4:0,0,256,28"},
    // In a table of font units the same cell width counts in the table's unit, the width of
    // "x": '24px' is 24 x 10, and the spacing 1 is 10 pixels.
    {"24px column in font units", "<table><tr><td width=24px>a</td><td>b</td></tr></table>", 10,
     400, "2:0,0,260,12 3:0,0,260,12 4:0,0,240,12 5:250,0,10,12"},
    // A 100 % row in a table 100 pixels high takes what the fixed row and the spacing leave
    // (a table without a width is as wide as its columns).
    {"100% row",
     "<table height=100px cellspacing=1px><tr><td>a</td></tr><tr height=100%><td>b</td></tr>"
     "</table>",
     10, 400, "2:0,0,10,100 3:0,0,10,12 4:0,0,10,12 5:0,13,10,87 6:0,13,10,87"},
    // A cell spanning two rows, 60 high, over rows of 12: both rows grow by 18.
    {"rowspan growth",
     "<table cellspacing=0px><tr><td rowspan=2>a<br/>a<br/>a<br/>a<br/>a</td><td>b</td></tr>"
     "<tr><td>c</td></tr></table>",
     10, 400,
     "2:0,0,20,60 3:0,0,20,30 4:0,0,10,60 5:10,0,10,30 6:0,30,20,30 ~4:0,30,10,30 "
     "7:10,30,10,30"},
    // A hidden row takes no room; its rectangle is empty.
    {"hidden tr",
     "<table cellspacing=0px><tr><td>a</td></tr><tr visible=false><td>b</td></tr>"
     "<tr><td>c</td></tr></table>",
     10, 400,
     "2:0,0,10,24 3:0,0,10,12 4:0,0,10,12 5:0,12,0,0 6:0,12,0,0 7:0,12,10,12 "
     "8:0,12,10,12"},
    // Three children of a division, each 150 wide, in 400: two side by side, the third below.
    {"division",
     "<div><table cellpadding=0px><tr><td width=150>a</td></tr></table><table cellpadding=0px>"
     "<tr><td width=150>bb<br/>b</td></tr></table><table cellpadding=0px><tr><td width=150>c"
     "</td></tr></table></div>",
     10, 400,
     "2:0,0,300,36 3:0,0,150,12 4:0,0,150,12 5:0,0,150,12 6:150,0,150,24 7:150,0,150,24 "
     "8:150,0,150,24 9:0,24,150,12 10:0,24,150,12 11:0,24,150,12"},
};

TEST(FXQTextLayoutGeometry, TablesGiveTheirRectangles) {
    for (const TableCase& c : kTableCases) {
        SCOPED_TRACE(c.name);
        FixedFontLayout page(testApp(), c.advance, c.advance + 2, c.advance);
        page.setText(utf16(c.markup));
        page.layout(c.width, 0);
        EXPECT_EQ(dumpRects(page), c.rects);
    }
}

// The start page of the resource XML at the width of the program's view (966): its tables count
// in pixels, so the task rows' icon column is its 40 pixels plus the 4-pixel padding on either
// side, the text column takes the rest after the 1-pixel spacing, and the shadow stripes are 6
// and 4 pixels high.
TEST(FXQTextLayoutGeometry, StartPageColumnsAndStripesCountInPixels) {
    const std::string document = ToolkitTesting::ReadSourceFile("resources/dravo.xml");
    XmlRoot root;
    MemoryXmlInput input(document);
    int line = 0, column = 0;
    ASSERT_TRUE(XmlParse(root, input, line, column)) << line << ":" << column;
    const XmlNode* element = root->findChildWith("vad:text", "id", u"local_tasks");
    ASSERT_NE(element, nullptr);
    FixedFontLayout page(testApp(), 7, 15, 11);
    ASSERT_TRUE(page.setContent(element));
    page.layout(966, 648);
    for (const char16_t* id : {u"task_clone", u"task_add"}) {
        SCOPED_TRACE(utf8(FXString(id)));
        const Layout::Block* row = page.findBlock(FXString(id));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->children.size(), 2u);
        const Layout::Block& icon = row->children.front();
        const Layout::Block& text = row->children.back();
        EXPECT_EQ(icon.x, row->x);
        EXPECT_EQ(icon.w, 40 + 2 * 4);
        EXPECT_EQ(text.x, icon.x + icon.w + 1);
        EXPECT_EQ(text.x + text.w, row->x + row->w);
        EXPECT_EQ(row->w, 966);
    }
    const Layout::Block* header = page.findBlock(FXString(u"header"));
    const Layout::Block* footer = page.findBlock(FXString(u"footer"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(footer, nullptr);
    const Layout::Block& table = *header->parent;
    ASSERT_EQ(table.children.size(), 5u);
    const Layout::Block& upper = *std::next(table.children.begin());
    const Layout::Block& lower = *std::next(table.children.begin(), 3);
    EXPECT_EQ(upper.y, header->y + header->h);
    EXPECT_EQ(upper.h, 6);
    EXPECT_EQ(lower.h, 4);
    EXPECT_EQ(footer->y, lower.y + lower.h);
    EXPECT_EQ(footer->y + footer->h, 648);
}

TEST(FXQTextLayoutGeometry, DivisionChildrenSideBySideAlignAmongEachOther) {
    // Two tables side by side, 12 and 36 high, in a division aligned to the bottom (in a cell:
    // the passes start at the cells of the page's tables): the lower one is raised to 36 and its
    // line moves down by the difference.
    FixedFontLayout page(testApp(), 10, 12, 10);
    page.setText(
        FXString(u"<table cellpadding=0px><tr><td><div valign=bottom>"
                 u"<table cellpadding=0px><tr><td width=50>a</td></tr></table>"
                 u"<table cellpadding=0px><tr><td width=50>b<br/>b<br/>b</td></tr>"
                 u"</table></div></td></tr></table>"));
    page.layout(400, 0);
    const auto* low = blockById(page, 6);
    const auto* high = blockById(page, 9);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->h, 36);
    EXPECT_EQ(low->h, 36);
    EXPECT_EQ(dumpLines(page), "36/12: a@0 | 12/12: b@50 | 24/12: b@50 | 36/12: b@50");
}

TEST(FXQTextLayoutGeometry, ConstantTableJoinsTheFixedRegion) {
    FixedFontLayout page(testApp(), 10, 12, 10);
    page.setText(FXString(u"x<table constant_y=true width=100px><tr><td>a</td></tr></table>"));
    page.layout(300, 0);
    const Layout::Block* table = blockById(page, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(page.fixedRegion(), FXRegion(table->x, table->y, table->w, table->h));
    EXPECT_FALSE(page.fixedRegion().empty());
    // Without the attribute the region stays empty.
    FixedFontLayout plain(testApp(), 10, 12, 10);
    plain.setText(FXString(u"<table width=100px><tr><td>a</td></tr></table>"));
    plain.layout(300, 0);
    EXPECT_TRUE(plain.fixedRegion().empty());
}

TEST(FXQTextLayoutGeometry, PadsAndLinesAnswerTheirSizes) {
    // A pad of 2 in an element of font units is 2 x (12 / 3); in pixel units it is 2.
    FixedFontLayout page(testApp(), 6, 12, 9);
    page.setText(FXString(u"<vpad height=2/>a<vpad height=2px/>"));
    std::vector<int32_t> heights;
    for (const auto& [position, item] : page.primitives()) {
        heights.push_back(item->getHeight());
    }
    EXPECT_EQ(heights, (std::vector<int32_t>{8, 2}));
    // A line outside any block answers the "as large as the space" width.
    Line loose(&page, Line::kPlain, 0, 1, 0, nullptr, 0, 0);
    EXPECT_EQ(loose.getWidth(), static_cast<int32_t>(0x80000000u));

    struct SpanCase {
        uint32_t alignment;
        int32_t lineWidth;
        uint32_t options;
        int32_t x, w;
    } spans[] = {
        {0x2, 50, Line::kPercentWidth, 10 + 75, 150},  // 50 % of 300, centred
        {0x1, 50, Line::kPercentWidth, 10 + 150, 150},
        {0x0, 50, Line::kPercentWidth, 10, 150},
        {0x2, 240, 0, 10 + 30, 240},
        {0x0, 0, 0, 10, 300},  // no width: the block's
    };
    Layout::Block block;
    block.x = 10;
    block.w = 300;
    for (const SpanCase& s : spans) {
        block.alignment = s.alignment;
        Line line(&page, Line::kPlain, s.options, 1, s.lineWidth, &block, 0, 0);
        int32_t x = 0;
        int32_t w = 0;
        line.span(0, 0, x, w);
        EXPECT_EQ(x, s.x) << s.alignment << " " << s.lineWidth;
        EXPECT_EQ(w, s.w) << s.alignment << " " << s.lineWidth;
    }
}

TEST(FXQTextLayoutGeometry, SeparatorStandsOnItsOwnLineInItsElement) {
    FixedFontLayout page(testApp(), 6, 12, 9);
    page.setText(FXString(u"ab<hr height=3 width=50%/>cd"));
    page.layout(120, 0);
    ASSERT_EQ(page.primitives().size(), 1u);
    auto* line = dynamic_cast<Line*>(page.primitives().begin()->second);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->thickness, 3);
    EXPECT_EQ(line->lineWidth, 50);
    EXPECT_EQ(line->options & Line::kPercentWidth, Line::kPercentWidth);
    // The soft breaks around the marker end the lines before and after it.
    EXPECT_EQ(dumpLines(page), "12/12: ab@0 | 15/3: #@0 | 27/12: cd@0");
    EXPECT_EQ(line->getY(), 12);
    int32_t x = 0;
    int32_t w = 0;
    line->span(line->getX(), line->getWidth(), x, w);
    EXPECT_EQ(w, 60);
}

}  // namespace CORVALEN_UNIT
}  // namespace
