/*
 * Checks the members that read an FXString without changing it: searching, comparing, folding
 * case, cutting out pieces and joining. Many cases sit in tables of a call's answer beside the
 * expected one; the calls run while the table is built, and ExpectAnswers then compares the rows
 * and names those that differ. Where a call also writes to a buffer, another string or a position,
 * the steps are written out in order, since later checks use what earlier calls left behind. The
 * expected values also record how overloads of one name differ in what they cut and return.
 */
#include <gtest/gtest.h>

#include "toolkit/testing/string_access.h"
#include "toolkit/text/fx_string.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::U8;

// A call's answer and the one expected, named for the failure message.
template <class T>
struct Answer {
    const char* what;
    // Holds the result, not the call, so a row cannot depend on the checks of the rows before it.
    T answer;
    T expected;
};

// The array is taken by reference, so its size is deduced and T must be the same for all rows of a
// table.
template <class T, size_t N>
void ExpectAnswers(const Answer<T> (&answers)[N]) {
    for (const Answer<T>& c : answers) {
        // A mismatch does not end the loop; the remaining rows are still checked.
        EXPECT_EQ(c.answer, c.expected) << c.what;
    }
}

TEST(FXStringSearch, FindAndRfind) {
    const FXString s(u"abcabcab");
    // Answers count from the start of the string even when the search begins later. A trailing
    // length limits the units searched, and the whole match must fit: from 1, four units are
    // "bcab" and "ab" is found at 3, but three units are "bca" and it is not. For rfind the start
    // is the lower bound, so 'c' from 6 sees only "ab" and gives -1. Empty and null patterns are
    // never found.
    const Answer<int32_t> cases[] = {
        {"unit", s.find(u'c'), 2},
        {"unit from start", s.find(u'c', 3), 5},
        {"unit from negative start", s.find(u'a', -4), 0},
        {"absent unit", s.find(u'z'), -1},
        {"unit after the last", s.find(u'c', 6), -1},
        {"text", s.find(u"ca"), 2},
        {"text from start", s.find(u"ab", 1), 3},
        {"empty text", s.find(u""), -1},
        {"null text", s.find(static_cast<const char16_t*>(nullptr)), -1},
        {"counted text", s.find(u"bcz", 2, 0), 1},
        {"counted text from start", s.find(u"bcz", 2, 2), 4},
        {"counted text within the first 4", s.find(u"ab", 2, 0, 4), 0},
        {"counted text from 1 within 4 units", s.find(u"ab", 2, 1, 4), 3},
        {"counted text from 1 within 3 units", s.find(u"ab", 2, 1, 3), -1},
        {"string", s.find(FXString(u"cab")), 2},
        {"absent string", s.find(FXString(u"cc")), -1},
        {"last unit", s.rfind(u'a'), 6},
        {"last unit from start", s.rfind(u'c', 3), 5},
        {"last unit only before the start", s.rfind(u'c', 6), -1},
        {"last unit within the first 5", s.rfind(u'a', 0, 5), 3},
        {"last unit within 2 from 4", s.rfind(u'c', 4, 2), 5},
        {"absent last unit", s.rfind(u'z'), -1},
    };
    ExpectAnswers(cases);
}

TEST(FXStringCompare, CodeUnitOrder) {
    const FXString abc(u"abc");
    const FXString abd(u"abd");
    // With a string on the left the answer is -1, 0 or 1; with a text on the left it is a
    // difference of units, such as 'f' - 'c' = 3, so callers may rely only on its sign across
    // forms. A count does not always cut both sides: abc.compare(u"abd", 2) sets all of "abc"
    // against "ab" and gives 1, while abc.compare(abd, 2) cuts both to "ab" and gives 0.
    const Answer<int32_t> cases[] = {
        {"equal strings", compare(abc, FXString(u"abc")), 0},
        {"less", compare(abc, abd), -1},
        {"greater", compare(abd, abc), 1},
        {"prefix is less", compare(FXString(u"ab"), abc), -1},
        {"above U+7FFF is greater", compare(FXString(u"\uFFFF"), FXString(u"a")), 1},
        {"string and text", compare(abc, u"abd"), -1},
        {"string and null text", compare(abc, static_cast<const char16_t*>(nullptr)), 1},
        // The forms with a text first give the difference of the first units that differ.
        {"text and string", compare(u"abf", abc), 3},
        {"texts", compare(u"abc", u"abf"), -3},
        {"texts, unsigned units", compare(u"\uFFFF", u"a"), 0xFFFF - 'a'},
        {"texts, prefix", compare(u"ab", u"abc"), -'c'},
        {"equal texts", compare(u"abc", u"abc"), 0},
        {"counted texts", compare(u"abcX", u"abcY", 3), 0},
        {"counted texts differ", compare(u"abcX", u"abcY", 4), 'X' - 'Y'},
        {"counted texts stop at a common NUL", compare(u"ab\0X", u"ab\0Y", 4), 0},
        {"counted text and string", compare(u"abz", abc, 2), 0},
        {"member counted text", abc.compare(u"abd", 2), 1},
        {"member counted equal", abc.compare(u"abc", 3), 0},
        {"member first n", abc.compare(abd, 2), 0},
        {"member first n differ", abc.compare(abd, 3), -1},
        {"member range", abc.compare(1, 2, FXString(u"bc")), 0},
        {"member range less", abc.compare(0, 2, FXString(u"b")), -1},
    };
    ExpectAnswers(cases);
    EXPECT_TRUE(abc == FXString(u"abc"));
    EXPECT_TRUE(abc != abd);
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abd > abc);
    EXPECT_TRUE(abc <= abc);
    EXPECT_TRUE(abc >= abc);
    // Guards against an operator that answers true for any pair; the checks above it all expect
    // true.
    EXPECT_FALSE(abd <= abc);
    // Equality looks at the length too: an embedded NUL is a unit like any other.
    EXPECT_FALSE(FXString(u"ab\0", 3) == FXString(u"ab"));
}

TEST(FXStringCompare, CaseFolding) {
    // Seven units, compared below with a six-unit spelling: folding can change the length, so
    // lengths cannot be used to rule out equality.
    const FXString strasse(u"STRASSE");
    // "apple" is less than "B" only after folding, since 'B' comes before 'a' in code unit order.
    // Unlike the member compare with a string, the count here cuts only the other side: "ABC"
    // against the first 2 units of "abcd" is "abc" against "ab", which gives 1.
    const Answer<int32_t> cases[] = {
        {"strings", comparecase(FXString(u"Hello"), FXString(u"hELLO")), 0},
        {"sharp s folds to ss", comparecase(strasse, FXString(u"stra\u00DFe")), 0},
        {"final sigma", comparecase(FXString(u"\u03A3"), FXString(u"\u03C2")), 0},
        {"less", comparecase(FXString(u"apple"), FXString(u"B")), -1},
        {"greater", comparecase(FXString(u"b"), FXString(u"A")), 1},
        {"string and text", comparecase(strasse, u"strasse"), 0},
        {"text and string", comparecase(u"a", FXString(u"B")), -1},
        {"texts", comparecase(u"ABC", u"abd"), -1},
        {"texts equal", comparecase(u"\u00C4", u"\u00E4"), 0},
        {"member counted", FXString(u"ABC").comparecase(u"abcdef", 3), 0},
        {"member first n of the other", FXString(u"ABC").comparecase(FXString(u"abcd"), 3), 0},
        {"member first n, shorter", FXString(u"ABC").comparecase(FXString(u"abcd"), 2), 1},
    };
    ExpectAnswers(cases);
}

TEST(FXStringPieces, LeftRightMidAndExtract) {
    const FXString s(u"abcdef");
    EXPECT_EQ(U8(s.left(2)), "ab");
    EXPECT_EQ(U8(s.left(99)), "abcdef");
    EXPECT_EQ(U8(s.left(-1)), "");
    EXPECT_EQ(U8(s.right(2)), "ef");
    EXPECT_EQ(U8(s.right(99)), "abcdef");
    EXPECT_EQ(U8(s.mid(2, 3)), "cde");
    // The position moves to 0 and the count stays 3, so the piece is "abc" and not just "a".
    EXPECT_EQ(U8(s.mid(-2, 3)), "abc");
    EXPECT_EQ(U8(s.mid(4, 9)), "ef");
    FXString target(u"old");
    FXString sharedTarget(target);
    // The second argument is a count, not an end: 3 units from index 1.
    s.extract(1, 3, target);
    EXPECT_EQ(U8(target), "bcd");
    // The target shared its record when it was overwritten, and the other holder must keep the old
    // text.
    EXPECT_EQ(U8(sharedTarget), "old");
    FXString self(u"abcdef");
    FXString selfCopy(self);
    // Source and target are the same string, so the piece has to survive the replacement of the
    // text it comes from.
    self.extract(2, 2, self);
    EXPECT_EQ(U8(self), "cd");
    EXPECT_EQ(U8(selfCopy), "abcdef");
    char16_t buffer[8] = u"xxxxxxx";
    // The last argument is an index into the buffer. The two units go to 3 and 4 and no NUL is
    // added, so the filler behind them stays.
    s.extract(1, 2, buffer, 3);
    EXPECT_EQ(std::u16string(buffer), u"xxxbcxx");
    char16_t small[4] = {u'?', u'?', u'?', u'?'};
    // Three units and a NUL fill the buffer exactly.
    EXPECT_EQ(FXString(u"abc").extract(small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"abc");
    // Clears the NUL of the call before, so the next check sees only what the next call writes.
    small[3] = u'?';
    EXPECT_EQ(FXString(u"abcd").extract(small, 4), 4);  // fits, no room for the NUL
    EXPECT_EQ(small[3], u'd');
    EXPECT_EQ(FXString(u"abcde").extract(small, 4), 5);  // does not fit: measured only
}

TEST(FXStringPieces, SectionsAndCuts) {
    const FXString csv(u"a,b,c");
    const FXString caption(u"&Open\tCtrl+O");
    const FXString file(u"name.ext.ini");
    // Fields count from 0, while the cuts count delimiters from 1 at the front and from -1 at the
    // back. If there are too few delimiters, the cut falls at the end where the scan ran out:
    // prefixBefore gives the whole text for 3 and nothing for -3, and suffixAfter gives the
    // reverse. The strings with an embedded NUL pass their length of 4, as the text would
    // otherwise end after the 'a'.
    const Answer<FXString> cases[] = {
        {"first field", csv.section(0, u','), FXString(u"a")},
        {"third field", csv.section(2, u','), FXString(u"c")},
        {"no fourth field", csv.section(3, u','), FXString(u"")},
        {"empty field", FXString(u"a,,c").section(1, u','), FXString(u"")},
        {"no delimiter", FXString(u"abc").section(0, u','), FXString(u"abc")},
        {"label without marks", caption.sectionStrip(0, u'\t', u'&'), FXString(u"Open")},
        {"accelerator", caption.sectionStrip(1, u'\t', u'&'), FXString(u"Ctrl+O")},
        {"every mark stripped", FXString(u"&a&&b").sectionStrip(0, u'\t', u'&'), FXString(u"ab")},
        {"prefix before the last dot", file.prefixBefore(u'.', -1), FXString(u"name.ext")},
        {"prefix before the first dot", file.prefixBefore(u'.', 1), FXString(u"name")},
        {"prefix before the second dot", file.prefixBefore(u'.', 2), FXString(u"name.ext")},
        {"prefix before the second to last", file.prefixBefore(u'.', -2), FXString(u"name")},
        {"prefix, too few from the front", file.prefixBefore(u'.', 3), FXString(u"name.ext.ini")},
        {"prefix, too few from the back", file.prefixBefore(u'.', -3), FXString(u"")},
        {"prefix, n = 0", file.prefixBefore(u'.', 0), FXString(u"")},
        {"suffix after the last dot", file.suffixAfter(u'.', -1), FXString(u"ini")},
        {"suffix after the first dot", file.suffixAfter(u'.', 1), FXString(u"ext.ini")},
        {"suffix, too few from the front", file.suffixAfter(u'.', 3), FXString(u"")},
        {"suffix, too few from the back", file.suffixAfter(u'.', -3), FXString(u"name.ext.ini")},
        {"suffix, n = 0", file.suffixAfter(u'.', 0), FXString(u"")},
        {"front scan stops at a NUL", FXString(u"a\0.b", 4).prefixBefore(u'.', 1),
         FXString(u"a\0.b", 4)},
        {"back scan passes a NUL", FXString(u"a\0.b", 4).suffixAfter(u'.', -1), FXString(u"b")},
    };
    ExpectAnswers(cases);
}

// The position is both input and output: fields are counted from it, and it is then moved past the
// delimiter that ends the field found.
TEST(FXStringPieces, SectionWithPositionMovesPastTheField) {
    const FXString s(u"ab,cd,ef");
    int32_t position = 0;
    EXPECT_EQ(U8(s.section(0, u',', position)), "ab");
    EXPECT_EQ(position, 3);
    // Counted from position 3, field 0 is "cd" and field 1 is "ef".
    EXPECT_EQ(U8(s.section(1, u',', position)), "ef");
    EXPECT_EQ(position, 9);  // one past the end after the last field
    // Set back to the start of "cd", from where only two fields remain.
    position = 3;
    EXPECT_EQ(U8(s.section(5, u',', position)), "");
    EXPECT_EQ(position, 3);  // too few delimiters: unchanged
}

TEST(FXStringPieces, Concatenation) {
    const FXString a(u"ab");
    EXPECT_EQ(U8(a + FXString(u"cd")), "abcd");
    EXPECT_EQ(U8(a + u"cd"), "abcd");
    EXPECT_EQ(U8(u"cd" + a), "cdab");
    EXPECT_EQ(U8(a + u'!'), "ab!");
    EXPECT_EQ(U8(u'!' + a), "!ab");
    // The sums are new strings; the operand used in all of them must still hold its own text.
    EXPECT_EQ(U8(a), "ab");
}

}  // namespace CORVALEN_UNIT
}  // namespace
