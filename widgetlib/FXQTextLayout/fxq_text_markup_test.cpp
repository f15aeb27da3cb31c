// The text road over the edge cases of the markup: each case gives the page's text (markers made
// visible), its element tree, the snapshots' flags, the runs and the named records.
#include <gtest/gtest.h>

#include <string>

#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

// One page of markup and the five dumps expected of it. The rows of kCases fill these fields by
// position and all six have the same type, so two strings in the wrong order still compile and
// show up only as failing comparisons.
struct MarkupCase {
    const char* markup;
    // The text left once tags are taken out. The row with title='x>y' shows that a tag ends at the
    // first '>' even inside quotes, so "y'>q" stays as text; "a<b c" has no closing '>' and gives
    // only "a".
    const char* text;
    // Written as id:flags[start,end){children}, with flags in hex and half-open text ranges. A
    // leading ~ marks a placeholder under the id of the cell it stands for: colspan=3 gives cell 4
    // and two ~4 entries in its row, while rowspan=2 gives one ~4 in the next row, or none when no
    // row follows.
    const char* blocks;
    // Pairs of offset:flags, each holding from its offset up to the next pair. In "a<b>b</b>c" the
    // pairs 0:0,1:200,2:0 give 200 to the middle letter alone. Attribute order counts:
    // underline=false after style=flat gives 32000, before it 32800.
    const char* snapshots;
    // Each run is start-end/flags. A space stays with the word before it ("word1 " is 0-6), while
    // tabs and line breaks fall between runs: "x\ty\tz" gives 0-1, 2-3 and 4-5.
    const char* runs;
    // Named records in a fixed order of sections, each written even when it is empty. A tooltip's
    // body is kept as raw markup up to and including its closing tag and adds nothing to the
    // page's text; ids map a name to a block, as one=2 does for the paragraph.
    const char* regions;
};

// Where a rule has a counterpart, the rows come in pairs: attributes in both orders, a map key
// that gives text beside one that gives none, a row span with and without a row below it. A change
// to a dump's format touches every row.
const MarkupCase kCases[] = {
    {"a<b>b</b>c", "abc", "1:0[0,3)", "0:0,1:200,2:0", "0-3/0",
     "links 0-0#2--1; anchors @0-3; tips; classes; ids"},
    {"<table><tr>x\n<td>\ny</td>\nz</tr></table>", "x\\n\\nyz",
     "1:0[0,5){2:2[0,5){3:4[0,5){4:8[2,4)}}}", "0:0,2:0,4:0,5:0", "0-1/1 2-2/1 3-4/0 4-5/0",
     "links 0-0#2--1; anchors @0-5; tips; classes; ids"},
    {"<html>a\nb</html>", "ab", "1:0[0,2)", "0:0,2:0", "0-2/0",
     "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
    {"<b title='x>y'>q</b>", "y'>q", "1:0[0,4)", "0:200,4:0", "0-4/0",
     "links 0-0#2--1; anchors @0-4; tips; classes; ids"},
    {"\xef\xa0\x80"
     "<"
     "\xef\xa0\x80"
     "b",
     "<b", "1:0[0,2)", "0:0", "0-2/0", "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
    {"a<b c", "a", "1:0[0,1)", "0:0", "0-1/0", "links 0-0#2--1; anchors @0-1; tips; classes; ids"},
    {"a<b<i>c", "ai>c", "1:0[0,4)", "0:0,1:200", "0-4/0",
     "links 0-0#2--1; anchors @0-4; tips; classes; ids"},
    {"<tooltip name='t'>Hello<b>x</b></tooltip>after", "after", "1:0[0,5)", "0:0", "0-5/0",
     "links 0-0#2--1; anchors @0-5; tips #t=Hello<b>x</b></tooltip>; classes; ids"},
    {"<table><tr><td colspan=3>a</td><td>b</td></tr></table>", "ab",
     "1:0[0,2){2:2[0,2){3:4[0,2){4:8[0,1) ~4:8[1,1) ~4:8[1,1) 5:8[1,2)}}}", "0:0,1:0,2:0",
     "0-1/0 1-2/0", "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
    {"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "abc",
     "1:0[0,3){2:2[0,3){3:4[0,2){4:8[0,1) 5:8[1,2)} 6:4[2,3){~4:8[1,1) 7:8[2,3)}}}",
     "0:0,1:0,2:0,3:0", "0-1/0 1-2/0 2-3/0", "links 0-0#2--1; anchors @0-3; tips; classes; ids"},
    {"<table><tr><td>a</td></tr><tr><td rowspan=2>b</td></tr></table>", "ab",
     "1:0[0,2){2:2[0,2){3:4[0,1){4:8[0,1)} 5:4[1,2){6:8[1,2)}}}", "0:0,1:0,2:0", "0-1/0 1-2/0",
     "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
    {"word1 word2", "word1 word2", "1:0[0,11)", "0:0", "0-6/2 6-11/0",
     "links 0-0#2--1; anchors @0-11; tips; classes; ids"},
    {"<br>x<br/>y<br></br>z<endl/>w", "x\\ny\\nz\\nw", "1:0[0,7)", "0:0,1:0,2:0,3:0,4:0,5:0,6:0",
     "0-1/1 2-3/1 4-5/1 6-7/0", "links 0-0#2--1; anchors @0-7; tips; classes; ids"},
    {"<center><right>x</right>y</center>", "xy", "1:0[0,2)", "0:1,1:0,2:0", "0-2/0",
     "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
    {"<indent value=4>a<indent value=10>b</indent>c</indent>", "abc", "1:0[0,3)",
     "0:4000,1:4000,2:0,3:0", "0-3/0", "links 0-0#2--1; anchors @0-3; tips; classes; ids"},
    {"<a verb=go style=flat>x</a>", "x", "1:0[0,1)", "0:32800,1:0", "0-1/0",
     "links 0-0#2--1 0-1#-1--1; anchors @0-1; tips; classes; ids"},
    {"<a verb=go style=flat underline=false>x</a>", "x", "1:0[0,1)", "0:32000,1:0", "0-1/0",
     "links 0-0#2--1 0-1#-1--1; anchors @0-1; tips; classes; ids"},
    {"<a verb=go underline=false style=flat>x</a>", "x", "1:0[0,1)", "0:32800,1:0", "0-1/0",
     "links 0-0#2--1 0-1#-1--1; anchors @0-1; tips; classes; ids"},
    {"<tag map=TEXT_MENU_VIEW/>|<tag map=NO_SUCH/>", "&View|", "1:0[0,6)", "0:0,5:0,6:0", "0-6/0",
     "links 0-0#2--1; anchors @0-6; tips; classes; ids"},
    {"a</td>b</td>c<b>d</b>", "abcd", "1:0[0,4)", "0:0,1:0,2:0,3:200,4:0", "0-4/0",
     "links 0-0#2--1; anchors @0-4; tips; classes; ids"},
    {"x\ty\tz", "x\ty\tz", "1:0[0,5)", "0:0", "0-1/0 2-3/10 4-5/10",
     "links 0-0#2--1; anchors @0-5; tips; classes; ids"},
    {"\tx", "\tx", "1:0[0,2)", "0:0", "1-2/10", "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
    {"<nowrap>a b</nowrap> c", "a b c", "1:0[0,5)", "0:8000,3:0", "0-2/1002 2-3/1002 3-4/0 4-5/0",
     "links 0-0#2--1; anchors @0-5; tips; classes; ids"},
    // The paragraph's end adds a pad of two units after it, between soft breaks.
    {"<p id=one>para</p>\nnext", "para|#|next", "1:0[0,11){2:81[0,4)}", "0:0,7:0",
     "0-4/0 4-4/0 5-5/800 7-11/0", "links 0-0#2--1; anchors @0-11; tips; classes; ids one=2"},
    {"<style class=table name=X font-color='#ffffff'/><table class=X><tr><td "
     "class=X>a</td></tr></table>",
     "a", "1:40[0,1){2:2[0,1){3:4[0,1){4:8[0,1)}}}", "0:0,1:0", "0-1/0",
     "links 0-0#2--1; anchors @0-1; tips; classes table.X; ids"},
    {"<a tooltip=#t>x</a><tooltip name='t'>T</tooltip><a tooltip=#t>y</a>", "xy", "1:0[0,2)",
     "0:22800,1:a2800,2:0", "0-2/0",
     "links 0-0#2--1 0-1#-1--1 1-2#-1--1; anchors @0-2; tips #t=T</tooltip>; classes; ids"},
    {"<anchor id=top>a</anchor><a href=u>l<b>k</b></a>", "alk", "1:0[0,3)",
     "0:20000,1:22800,2:22a00,3:0", "0-3/0",
     "links 0-0#2--1 1-3#-1--1; anchors @0-3 top@0-1; tips; classes; ids"},
    {"<img src=no.png/>x<unknown a=b>y", "xy", "1:0[0,2)", "0:0,1:0", "0-2/0",
     "links 0-0#2--1; anchors @0-2; tips; classes; ids"},
};

TEST(FXQTextLayoutMarkup, EdgeCasesGiveTheirPages) {
    for (const MarkupCase& c : kCases) {
        SCOPED_TRACE(c.markup);
        // A fresh page for every row: block ids start again at 1 and tips, classes and ids from
        // one row cannot turn up in the next.
        PageFixture page;
        // Malformed markup is expected to succeed as well; what was made of it shows in the dumps.
        // These are EXPECT checks, so one failing dump does not hide the others of the same row.
        EXPECT_TRUE(page.layout.setText(utf16(c.markup)));
        EXPECT_EQ(dumpText(page.layout), c.text);
        EXPECT_EQ(dumpBlocks(page.layout), c.blocks);
        EXPECT_EQ(dumpSnapshots(page.layout), c.snapshots);
        EXPECT_EQ(dumpRuns(page.layout), c.runs);
        EXPECT_EQ(dumpRegions(page.layout), c.regions);
        // Only this one bit is required after setText; the other state flags may hold anything.
        EXPECT_TRUE(page.layout.stateFlags() & 2);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
