// What the tags store: style classes, tooltips, ids, link states, table attributes, background
// pictures, and the text-buffer operations of the handlers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

namespace {
namespace CORVALEN_UNIT {

using Layout = FXQTextLayout;

// Children are walked one by one, so index must be below the number of children; past that the
// iterator being read is not valid. The reference points into the page's own tree and must not be
// used after another setText.
const Layout::Block& child(const Layout::Block& block, size_t index) {
    auto it = block.children.begin();
    std::advance(it, static_cast<long>(index));
    return *it;
}

TEST(FXQTextLayoutRecords, ClassesApplyToTheirTagAndBaseFirst) {
    PageFixture page;
    // The first class is registered for the table tag and the later ones for no tag, so the class
    // lookup under a tag's own name and the lookup without a tag both run here. Class N is placed
    // between two links on purpose, as a class reaches only tags opened after it.
    page.layout.setText(
        FXString(u"<style class=table name=X font-color='#ffffff'/>"
                 u"<table class=X><tr><td class=X>a</td></tr></table><td class=X></td>"
                 u"<style name=B font-color='#000080' font-weight=bold/>"
                 u"<style name=C baseclass=B font-color='#008000'/><p class=C>b</p>"
                 u"<a verb=v>c<link class=N>d</link></a><style name=N font-decoration=none/>"
                 u"<a verb=v class=N>e</a>"));
    const Layout::Block& table = child(page.layout.root(), 0);
    EXPECT_EQ(table.textColor.color(), 0xFFFFFFFFu);
    // Snapshot 0 belongs to "a" inside the cell: the table's class also changed the running state,
    // and the text inherits the white from there.
    EXPECT_EQ(page.layout.snapshots().at(0).textColor.color(), 0xFFFFFFFFu);
    // A cell gets nothing of a class registered for tables (inside the table it inherits).
    EXPECT_EQ(child(page.layout.root(), 1).textColor.color(), 0u);
    const Layout::Block& para = child(page.layout.root(), 2);
    EXPECT_EQ(para.textColor.color(), 0xFF008000u);  // its own colour wins over the base's
    // Bold comes from base B alone. Class C sets just a colour, so applying it after its base
    // leaves the weight in place.
    EXPECT_TRUE(page.layout.snapshots().at(1).flags & Layout::kBold);
    // "d" comes before class N exists, "e" after: its underline goes. The paragraph's pad
    // (soft break, marker, soft break) stands between "b" and "c".
    EXPECT_EQ(dumpText(page.layout), "ab|#|cde");
    // Snapshots are looked up by text position. In "ab|#|cde" the pad takes 2 to 4, which puts "c"
    // at 5, "d" at 6 and "e" at 7.
    EXPECT_TRUE(page.layout.snapshots().at(6).flags & Layout::kUnderline);
    EXPECT_FALSE(page.layout.snapshots().at(7).flags & Layout::kUnderline);
    // Losing the underline does not stop "e" from being a link; the class touches the decoration
    // only.
    EXPECT_TRUE(page.layout.snapshots().at(7).flags & Layout::kActive);
    EXPECT_TRUE(page.layout.root().flags & Layout::kHoldsClasses);
}

TEST(FXQTextLayoutRecords, LinkInsideLinkRestoresTheInnerSavedState) {
    PageFixture page;
    // The five letters stand at positions 0 to 4, so "w" is snapshot 3 and "v" is snapshot 4.
    page.layout.setText(FXString(u"<i>x<a verb=outer>y<b><a verb=inner>z</a>w</b></a>v</i>"));
    const auto& snapshots = page.layout.snapshots();
    // After the inner end tag: the state saved by the inner start tag (inside the outer link).
    EXPECT_EQ(utf8(snapshots.at(3).verb), "outer");
    EXPECT_TRUE(snapshots.at(3).flags & Layout::kBold);
    // After the outer end tag: that same saved state again, not the one before the outer link.
    EXPECT_EQ(utf8(snapshots.at(4).verb), "outer");
    // Each entry reads start-end#firstBlock-endBlock. The outer link covers "yzw" as 1-4 and the
    // inner one "z" as 2-3; neither opened an element, so closeLink set their block numbers to -1.
    // The first entry still has the values newLink gives an open link. The cut at 32 characters
    // ends just before the inner link's last number.
    EXPECT_EQ(dumpRegions(page.layout).substr(0, 32), "links 0-0#2--1 1-4#-1--1 2-3#-1-");
}

TEST(FXQTextLayoutRecords, TooltipsIdsAndAttributesOfOnePage) {
    PageFixture page;
    page.layout.setText(
        FXString(u"<tooltip name='t'>T</tooltip><td id=x tooltip=#t>a</td>"
                 u"<td id=x tooltip=free>b</td>"));
    // Both cells use id x and the later registration replaces the earlier, so the block found
    // starts at "b", position 1, not at "a".
    EXPECT_EQ(page.layout.findBlock(FXString(u"x"))->start, 1);
    EXPECT_TRUE(page.layout.snapshots().at(0).flags & Layout::kHasTooltip);
    // Only the value without a leading # makes an unnamed record; "#t" resolves to the named one
    // and adds nothing here.
    ASSERT_EQ(page.layout.unnamedTooltips().size(), 1u);
    EXPECT_EQ(utf8(page.layout.unnamedTooltips()[0]->text), "free");
    // A second setText starts from empty tables: the name, the id and the tooltip of the first
    // page must all be gone, so the same "#t" now finds nothing and the flag stays off.
    page.layout.setText(FXString(u"<a tooltip=#t>x</a>"));
    EXPECT_EQ(page.layout.findTooltip(FXString(u"#t")), nullptr);
    EXPECT_EQ(page.layout.findBlock(FXString(u"x")), nullptr);
    EXPECT_FALSE(page.layout.snapshots().at(0).flags & Layout::kHasTooltip);
}

TEST(FXQTextLayoutRecords, NamesAreLowerCasedAndPairsCountedToEleven) {
    PageFixture page;
    // The pairs a to j are ten, id=eleven is the eleventh and id=twelve the twelfth. Every id that
    // is read gets registered, so a missing "twelve" shows that its pair was dropped, not that it
    // lost to the other.
    page.layout.setText(
        FXString(u"<B>x</B><textcolor>y</textcolor>"
                 u"<td a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 j=10 id=eleven id=twelve>z</td>"));
    EXPECT_TRUE(page.layout.snapshots().at(0).flags & Layout::kBold);
    ASSERT_NE(page.layout.findBlock(FXString(u"eleven")), nullptr);
    EXPECT_EQ(page.layout.findBlock(FXString(u"twelve")), nullptr);
}

TEST(FXQTextLayoutRecords, TableAttributes) {
    struct Case {
        const char* markup;
        uint32_t flags;
        int32_t width;
        int32_t height;
    };
    // Expected values follow applyTableAttributes. A table's width is stored negated, so 100%
    // gives -100. A span zeroes the size it governs, so width=9 beside colspan=2 ends as 0. In the
    // last row transparent=1 comes after opaque=1 and clears the bit again.
    const Case cases[] = {
        {"<table width=100%>", Layout::kTable | Layout::kWidthPercent, -100, 0},
        {"<td width=240px height=50%>",
         Layout::kCell | Layout::kUnitPixels | Layout::kHeightPercent, 240, 50},
        {"<td colspan=2 width=9>", Layout::kCell | Layout::kUnitPixels | 0xA00, 0, 0},
        {"<td rowspan=2 height=9>", Layout::kCell | Layout::kUnitPixels | 0x1400, 0, 0},
        {"<tr enabled=0 constant_y=true>", Layout::kRow | Layout::kUnitPixels | 0x100 | 0x80000, 0,
         0},
        {"<tr enabled=true disabled=0 visible=yes>", Layout::kRow | Layout::kUnitPixels | 0x400000,
         0, 0},
        {"<div state=disabled hiddden=1 transparent=false>",
         0x100000 | 0x8000 | 0x100 | 0x400000 | 0x200000, 0, 0},
        {"<table opaque=1 transparent=1 constant_x=7 column_width=3pt>",
         Layout::kTable | 0x40000 | 0x4000, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // Each case gets a fresh page, so no flags or running state carry over from the case
        // before.
        PageFixture page;
        page.layout.setText(utf16(c.markup));
        const Layout::Block& block = child(page.layout.root(), 0);
        // The low six bits are masked out on both sides, so a case can fail only on the higher
        // ones.
        EXPECT_EQ(block.flags & ~0x3Fu, c.flags & ~0x3Fu);
        EXPECT_EQ(block.width, c.width);
        EXPECT_EQ(block.height, c.height);
    }
}

// A one-pixel PNG in the working directory for the picture attributes.
struct Picture {
    // Needs python3 and a writable working directory. The name is kept as a pointer, not copied,
    // so it must outlive the object; the test passes a literal.
    explicit Picture(const char* name) : name(name) {
        ToolkitTesting::RunOracle(
            {"python3", "-c",
             "import struct,sys,zlib\n"
             "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
             "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack("
             "'>IIBBBBB',1,1,8,6,0,0,0))+c(b'IDAT',zlib.compress(b'\\0\\xff\\0\\0\\xff'))+c(b'IEND'"
             ",b''))",
             name},
            "");
    }
    ~Picture() { ::unlink(name); }
    const char* name;
};

TEST(FXQTextLayoutRecords, BackgroundPictures) {
    // Declared before the page, so it is destroyed after it and the file exists for the page's
    // whole life.
    Picture picture("rich_page_back.png");
    PageFixture page;
    page.layout.setText(
        FXString(u"<td bgimage-hover=rich_page_back.png align=center>a</td>"
                 u"<td><backimage src=rich_page_back.png align=center valign=bottom/>b</td>"
                 u"<td><bgimage bgimage-align=tile/>c</td>"
                 u"<td bgicon=rich_page_back.png bgimage-style=border/>"
                 u"<waterimage file=rich_page_back.png/>"));
    const Layout::Block& hover = child(page.layout.root(), 0);
    ASSERT_TRUE(hover.backImage);
    // The hover attribute fills only the hover picture and leaves the normal one null.
    EXPECT_EQ(hover.backImage->image, nullptr);
    EXPECT_NE(hover.backImage->hoverImage, nullptr);
    EXPECT_EQ(hover.backImage->placement, 0u);  // align of a cell is not its picture's
    const Layout::Block& placed = child(page.layout.root(), 1);
    ASSERT_TRUE(placed.backImage);
    EXPECT_EQ(placed.backImage->placement, 0x2u | 0x4u);
    // An alignment without any picture source must not create a record.
    EXPECT_FALSE(child(page.layout.root(), 2).backImage);
    const Layout::Block& strip = child(page.layout.root(), 3);
    ASSERT_TRUE(strip.backImage);
    EXPECT_NE(strip.backImage->image, placed.backImage->image);  // loaded as a strip
    EXPECT_EQ(strip.backImage->placement, 0x80u);
    // Comparing pointers shows that loading the same file twice in the same way yields one shared
    // image object.
    EXPECT_EQ(page.layout.getWaterImage(), placed.backImage->image);
}

// A primitive that only stands at its marker.
class Marker : public Layout::primitive {
public:
    using primitive::primitive;
    int32_t getDefaultWidth() const override { return 3; }
    int32_t getDefaultHeight() const override { return 4; }
    bool isTransparent() const override { return false; }
    void paint(FXDC&, int32_t, int32_t, uint32_t) override {}
};

TEST(FXQTextLayoutRecords, BufferOperations) {
    PageFixture page;
    Layout& layout = page.layout;
    layout.reset();
    // The result is the position just after the marker: the marker stands at 1, between two soft
    // breaks, so 2 is returned.
    EXPECT_EQ(layout.addPrimitive(0, new Marker(&layout)), 2);
    EXPECT_EQ(dumpText(layout), "|#|");
    // Position -1 means the end of the text. The line break takes the place of the trailing soft
    // break instead of following it.
    layout.lineBreak(-1);
    EXPECT_EQ(dumpText(layout), "|#\\n");
    // Has no effect directly after a line break, just as the second of the two calls below has
    // none after a soft break.
    layout.softBreak(-1);
    layout.insertText(-1, FXString(u"ab"));
    layout.softBreak(-1);
    layout.softBreak(-1);
    EXPECT_EQ(dumpText(layout), "|#\\nab|");
    // The soft break already at 5 serves as the leading one, so the marker lands at 6 and the
    // result is 7.
    EXPECT_EQ(layout.addPrimitive(-1, new Marker(&layout)), 7);
    EXPECT_EQ(dumpText(layout), "|#\\nab|#|");
    EXPECT_EQ(layout.primitives().count(1) + layout.primitives().count(6), 2u);
    layout.snapshotState(3, layout.currentState());
    // Entries from position 3 on move by 10: the primitive at 6 goes to 16 and the snapshot at 3
    // to 13, while those at 0 and 1 stay.
    layout.shiftPrimitives(3, 10);
    layout.shiftSnapshots(3, 10);
    EXPECT_EQ(layout.primitives().count(16), 1u);
    EXPECT_EQ(layout.snapshots().count(13), 1u);
    EXPECT_EQ(layout.snapshots().count(0), 1u);
    // A primitive taken out of the layout takes its entry along.
    Layout::primitive* first = layout.primitives().at(1);
    // Detaching does not free the object, so the test deletes it itself.
    first->detach();
    delete first;
    EXPECT_EQ(layout.primitives().size(), 1u);
    layout.finish();
    EXPECT_NE(dumpRuns(layout).find("/800"), std::string::npos);
}

TEST(FXQTextLayoutRecords, UnitsOfPixelElements) {
    PageFixture page;
    Layout::Block block;
    for (uint32_t flags : {0x8000u, 0x20u, 0x8020u}) {
        block.flags = flags;
        EXPECT_EQ(page.layout.unitX(&block), 1);
        EXPECT_EQ(page.layout.unitY(&block), 1);
    }
    // With both unit bits set, pixels no longer win: the unit is the one used when there is no
    // block at all.
    block.flags = Layout::kUnitPixels | Layout::kUnitPoints;
    EXPECT_EQ(page.layout.unitX(&block), page.layout.unitX(nullptr));
}

}  // namespace CORVALEN_UNIT
}  // namespace
