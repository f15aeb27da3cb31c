// Faults of the page builder that are mended: an end tag too many, tooltip redefinition, outside
// primitive markers, unbounded nesting, lengths beyond their fields, picture names that reach
// out of the working directory; and the literal helper for outside text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/xml/xml_parse.h"
#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

namespace {
namespace CORVALEN_UNIT {

// The two end tags after "a" have nothing to close. In the text a, b, c, line feed, d, e, f the
// cell holds only "e", at [5,6), and "f" falls back to the root, which spans all seven characters.
TEST(FXQTextLayoutFaults, EndTagTooManyKeepsTheRootOpen) {
    PageFixture page;
    page.layout.setText(
        FXString(u"a</td></tr>b<b>c</b>\n<textcolor value=#ff0000>d</textcolor><td>e</td>f"));
    EXPECT_EQ(dumpText(page.layout), "abc\\ndef");
    EXPECT_EQ(dumpBlocks(page.layout), "1:0[0,7){2:8[5,6)}");
    EXPECT_EQ(page.layout.currentBlock(), &page.layout.root());
    EXPECT_EQ(checkPage(page.layout), "");
}

// The link's snapshot keeps a pointer to the tooltip record, so a second definition of the same
// name has to rewrite that record in place. A new record would leave the link with the old text or
// a dangling pointer.
TEST(FXQTextLayoutFaults, TooltipRedefinitionKeepsTheRecord) {
    PageFixture page;
    page.layout.setText(FXString(
        u"<tooltip name='t'>one</tooltip><a tooltip=#t>x</a><tooltip name='t'>two</tooltip>"));
    const FXQTextLayout::Tooltip* tip = page.layout.findTooltip(FXString(u"#t"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(page.layout.snapshots().at(0).tooltip, tip);
    EXPECT_EQ(utf8(tip->text), "two</tooltip>");

    XmlRoot root;
    MemoryXmlInput input(
        "<vad:text><tooltip name='e'>first</tooltip><a tooltip='#e'>y</a>"
        "<tooltip name='e'>second <b>tree</b></tooltip></vad:text>");
    int line = 0, column = 0;
    ASSERT_TRUE(XmlParse(root, input, line, column));
    ASSERT_TRUE(page.layout.setContent(root.get()));
    // New content starts with no tooltips from the page before, so the earlier tip pointer must
    // not be used from here on.
    EXPECT_EQ(page.layout.findTooltip(FXString(u"#t")), nullptr);
    const FXQTextLayout::Tooltip* tree = page.layout.findTooltip(FXString(u"#e"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(page.layout.snapshots().at(0).tooltip, tree);
    ASSERT_TRUE(tree->tree);
    EXPECT_EQ(tree->tree->name, "text");
    // The one child is the b element of the second definition; the first had no child elements, so
    // the count shows which of them is held.
    EXPECT_EQ(tree->tree->children.size(), 1u);
}

// U+F805 marks a primitive in the page text. One that arrives from outside has no primitive behind
// it, so it must go, both from markup and from an XML character reference, and also where it is
// all that a bold element holds.
TEST(FXQTextLayoutFaults, OutsideMarkersAreDropped) {
    PageFixture page;
    page.layout.setText(FXString(u"a\uF805b<b>\uF805</b>"));
    EXPECT_EQ(dumpText(page.layout), "ab");
    EXPECT_EQ(checkPage(page.layout), "");
    XmlRoot root;
    MemoryXmlInput input("<vad:text>c&#xF805;d<b>&#xF805;</b></vad:text>");
    int line = 0, column = 0;
    ASSERT_TRUE(XmlParse(root, input, line, column));
    ASSERT_TRUE(page.layout.setContent(root.get()));
    EXPECT_EQ(dumpText(page.layout), "cd");
    EXPECT_EQ(checkPage(page.layout), "");
}

TEST(FXQTextLayoutFaults, NestingStopsAtTheDepthLimit) {
    std::u16string markup;
    for (int i = 0; i < 300; ++i) {
        markup += u"<div>";
    }
    markup += u"x";
    for (int i = 0; i < 300; ++i) {
        markup += u"</div>";
    }
    markup += u"y<td>z</td>";
    PageFixture page;
    page.layout.setText(FXString(markup.c_str()));
    EXPECT_EQ(dumpText(page.layout), "xyz");
    EXPECT_EQ(checkPage(page.layout), "");
    int depth = 0;
    // Follows the first child at each level, so depth counts the open blocks below the root. The
    // 300 div tags must produce exactly kMaxDepth of them.
    for (const FXQTextLayout::Block* b = &page.layout.root(); !b->children.empty();
         b = &b->children.front()) {
        ++depth;
    }
    EXPECT_EQ(depth, FXQTextLayout::kMaxDepth);
    // Every end tag found its own start tag: the cell after them is a child of the root.
    ASSERT_EQ(page.layout.root().children.size(), 2u);
    // The low four bits of a block's flags hold its kind.
    EXPECT_EQ(page.layout.root().children.back().flags & 0xF, FXQTextLayout::kCell);
}

// The padding of 1000 and the spacing of 0x1ff (511) are both cut to 255, and the height and the
// indent to 0x7FFF. Cutting must hold the value at the limit instead of letting it wrap round.
TEST(FXQTextLayoutFaults, LengthsAreCutToTheirFields) {
    PageFixture page;
    page.layout.setText(FXString(
        u"<table width=4294967295 cellpadding=1000 cellspacing=0x1ff><tr height=99999999>"
        u"<td colspan=300 rowspan=70000>a</td></tr></table><indent value=0xffffffff>b</indent>"));
    const FXQTextLayout::Block& table = page.layout.root().children.front();
    EXPECT_EQ(table.width, -0x7FFF);
    EXPECT_EQ(table.padding, 255);
    EXPECT_EQ(table.spacing, 255);
    const FXQTextLayout::Block& row = table.children.front();
    EXPECT_EQ(row.height, 0x7FFF);
    const FXQTextLayout::Block& cell = row.children.front();
    EXPECT_EQ(cell.rowspan, 1);  // cut where the rows end
    // The colspan of 300 is cut to 255, and the row then holds one entry for each column covered,
    // the cell itself included.
    EXPECT_EQ(row.children.size(), 255u);
    EXPECT_EQ(page.layout.snapshots().at(1).indent, 0x7FFF);
    EXPECT_EQ(checkPage(page.layout), "");
}

TEST(FXQTextLayoutFaults, PicturesComeOnlyFromPlainFileNames) {
    // A one-pixel PNG in the working directory, and a directory and a large file beside it.
    ToolkitTesting::RunOracle(
        {"python3", "-c",
         "import struct,zlib\n"
         "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
         "open('rich_page_dot.png','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack("
         "'>IIBBBBB',1,1,8,6,0,0,0))+c(b'IDAT',zlib.compress(b'\\0\\xff\\0\\0\\xff'))+c(b'IEND',b''"
         "))"},
        "");
    ::mkdir("rich_page_dir.png", 0755);
    {
        std::ofstream big("rich_page_big.png", std::ios::binary);
        // Writing one byte at offset kMaxImageFile makes the file one byte longer than the limit.
        // The inner scope closes the stream, so the byte is on disk before getImage looks at the
        // file.
        big.seekp(FXQTextLayout::kMaxImageFile);
        big.put('x');
    }
    PageFixture page;
    FXIcon* plain = page.layout.getImage(FXString(u"rich_page_dot.png"), false);
    // The flag is part of what identifies a loaded picture: one file gives two different icons,
    // one for each value, while asking again with the same value returns the same pointer.
    FXIcon* strip = page.layout.getImage(FXString(u"rich_page_dot.png"), true);
    EXPECT_NE(plain, nullptr);
    EXPECT_NE(strip, nullptr);
    EXPECT_NE(plain, strip);
    EXPECT_EQ(page.layout.getImage(FXString(u"rich_page_dot.png"), false), plain);
    // The output of basename ends in a line feed, which end() - 1 drops below. The path built from
    // it leads back to the picture that has just loaded, so the refusal is due to the form of the
    // name and not to a missing file.
    const std::string here = ToolkitTesting::RunOracle({"sh", "-c", "basename \"$PWD\""}, "");
    for (const std::u16string& name :
         {std::u16string(u"./rich_page_dot.png"),
          std::u16string(u"../") + std::u16string(here.begin(), here.end() - 1) +
              u"/rich_page_dot.png",
          std::u16string(u".\\rich_page_dot.png"), std::u16string(u"."), std::u16string(u".."),
          std::u16string(u"rich_page_dir.png"), std::u16string(u"rich_page_big.png"),
          std::u16string(u"rich_page_missing.png"), std::u16string()}) {
        SCOPED_TRACE(utf8(FXString(name.c_str())));
        EXPECT_EQ(page.layout.getImage(FXString(name.c_str()), false), nullptr);
    }
    ::unlink("rich_page_dot.png");
    ::unlink("rich_page_big.png");
    ::rmdir("rich_page_dir.png");
}

// A names B as its base and B names A, so following the bases must come to an end. The cell still
// gets both parts: red from A itself and bold from B.
TEST(FXQTextLayoutFaults, ClassesThatNameEachOtherAsBasesEnd) {
    PageFixture page;
    page.layout.setText(
        FXString(u"<style name=A baseclass=B font-color=#ff0000/>"
                 u"<style name=B baseclass=A font-weight=bold/><td class=A>x</td>"));
    const FXQTextLayout::Block& cell = page.layout.root().children.front();
    // Red is in the lowest byte and the opaque alpha in the highest, so #ff0000 becomes
    // 0xFF0000FF.
    EXPECT_EQ(cell.textColor.color(), 0xFF0000FFu);
    EXPECT_TRUE(page.layout.snapshots().at(0).flags & FXQTextLayout::kBold);
}

// The tags inside the outside text stay visible as characters, and its two private-use characters
// disappear. What remains is 24 characters long, so bold (0x200) runs from 0 and ends at 24, where
// the "!" stands. An inner "</b>" taken as a tag would have ended it sooner.
TEST(FXQTextLayoutFaults, LiteralsHoldNoTags) {
    PageFixture page;
    const FXString outside(u"disk <b>name</b>\uF800<i>\uF805 & co");
    FXString markup(u"<b>");
    markup.append(FXQTextLayout::literal(outside));
    markup.append(u"</b>!");
    page.layout.setText(markup);
    EXPECT_EQ(dumpText(page.layout), "disk <b>name</b><i> & co!");
    EXPECT_EQ(dumpSnapshots(page.layout), "0:200,24:0");
}

}  // namespace CORVALEN_UNIT
}  // namespace
