/*
 * Drives FXString's editing members through a table of small cases, many of them with a position,
 * count or pointer out of range. A row holds a start text, a callable that makes one change and
 * the text that must result, and one loop runs the rows, so a new case needs only a new row. A
 * second string, copied before the change, exposes an edit that writes into a shared record.
 * Truncation is tested apart, with its answer checked beside its text, and so is setting a unit in
 * an empty string.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "toolkit/testing/string_access.h"
#include "toolkit/text/fx_string.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::U8;

// One row of the table. Both texts are read up to their NUL, so a row cannot hold an embedded NUL.
struct Edit {
    // Printed when a check fails; the loop has no other way to tell which row it was.
    const char* what;
    const char16_t* start;
    // Gets the string by reference and edits it in place; whatever the member returns is dropped.
    std::function<void(FXString&)> change;
    const char16_t* expected;
};

// Each change, applied to a string that shares its record with another, gives the expected
// text and leaves the other string as it was.
TEST(FXStringEdit, ChangesClampPositionsAndCounts) {
    // UChar32{...} picks the code point overloads, while a u'' literal picks those for one unit. A
    // clamped position does not shorten the count: replacing 2 units at -1 in "xbc" starts at 0,
    // takes out "xb" and gives "ac". A count too large for its source shrinks to what is there: 9
    // units from index 1 of "xbc" are "bc".
    const Edit edits[] = {
        {"append unit", u"ab", [](FXString& s) { s.append(u'c'); }, u"abc"},
        {"append code point", u"a", [](FXString& s) { s.append(UChar32{0x10348}); },
         u"a\U00010348"},
        {"append beyond U+10FFFF", u"a", [](FXString& s) { s.append(UChar32{0x110000}); }, u"a"},
        {"append text", u"ab", [](FXString& s) { s.append(u"cd"); }, u"abcd"},
        {"append null text", u"ab",
         [](FXString& s) { s.append(static_cast<const char16_t*>(nullptr)); }, u"ab"},
        {"append counted", u"ab", [](FXString& s) { s.append(u"cdef", 2); }, u"abcd"},
        {"append start and count", u"ab", [](FXString& s) { s.append(u"cdef", 1, 2); }, u"abde"},
        {"append negative start", u"ab", [](FXString& s) { s.append(u"cdef", -3, 2); }, u"abcd"},
        {"append string", u"ab", [](FXString& s) { s.append(FXString(u"xy")); }, u"abxy"},
        {"append itself", u"ab", [](FXString& s) { s.append(s); }, u"abab"},
        {"+= unit", u"ab", [](FXString& s) { s += u'!'; }, u"ab!"},
        {"+= code point", u"ab", [](FXString& s) { s += UChar32{0x20AC}; }, u"ab\u20AC"},
        {"+= text", u"ab", [](FXString& s) { s += u"cd"; }, u"abcd"},
        {"+= string", u"ab", [](FXString& s) { s += FXString(u"cd"); }, u"abcd"},
        {"append copies", u"a", [](FXString& s) { s.appendCopies(u'-', 3); }, u"a---"},
        {"append no copies", u"a", [](FXString& s) { s.appendCopies(u'-', -2); }, u"a"},
        {"prepend unit", u"bc", [](FXString& s) { s.prepend(u'a'); }, u"abc"},
        {"prepend string", u"cd", [](FXString& s) { s.prepend(FXString(u"ab")); }, u"abcd"},
        {"prepend itself", u"ab", [](FXString& s) { s.prepend(s); }, u"abab"},
        {"insert unit", u"ac", [](FXString& s) { s.insert(1, u'b'); }, u"abc"},
        {"insert at negative position", u"bc", [](FXString& s) { s.insert(-5, u'a'); }, u"abc"},
        {"insert past the end", u"ab", [](FXString& s) { s.insert(99, u'c'); }, u"abc"},
        {"insert code point", u"ab", [](FXString& s) { s.insert(1, UChar32{0x1F600}); },
         u"a\U0001F600b"},
        {"insert counted", u"ad", [](FXString& s) { s.insert(1, u"bcx", 2); }, u"abcd"},
        {"insert string", u"ad", [](FXString& s) { s.insert(1, FXString(u"bc")); }, u"abcd"},
        {"insert part of string", u"ad", [](FXString& s) { s.insert(1, FXString(u"xbcx"), 1, 2); },
         u"abcd"},
        {"insert part past its end", u"ad",
         [](FXString& s) { s.insert(1, FXString(u"xbc"), 1, 9); }, u"abcd"},
        {"replace by unit", u"axxd", [](FXString& s) { s.replace(1, 2, u'b'); }, u"abd"},
        {"replace by code point", u"axd", [](FXString& s) { s.replace(1, 1, UChar32{0x10000}); },
         u"a\U00010000d"},
        {"replace by counted", u"axd", [](FXString& s) { s.replace(1, 1, u"bcz", 2); }, u"abcd"},
        {"replace by string", u"axd", [](FXString& s) { s.replace(1, 1, FXString(u"bc")); },
         u"abcd"},
        {"replace by part of string", u"axd",
         [](FXString& s) { s.replace(1, 1, FXString(u"zbcz"), 1, 2); }, u"abcd"},
        {"replace past the end", u"abxx", [](FXString& s) { s.replace(2, 99, u'c'); }, u"abc"},
        {"replace at negative position", u"xbc", [](FXString& s) { s.replace(-1, 2, u'a'); },
         u"ac"},
        {"substitute", u"a--b--c",
         [](FXString& s) { s.substitute(FXString(u"--"), FXString(u"+")); }, u"a+b+c"},
        {"substitute without overlap", u"aaaa",
         [](FXString& s) { s.substitute(FXString(u"aa"), FXString(u"b")); }, u"bb"},
        {"substitute with a longer text containing the pattern", u"ab",
         [](FXString& s) { s.substitute(FXString(u"a"), FXString(u"aa")); }, u"aab"},
        {"substitute empty pattern", u"ab",
         [](FXString& s) { s.substitute(FXString(), FXString(u"x")); }, u"ab"},
        {"substitute absent", u"ab",
         [](FXString& s) { s.substitute(FXString(u"z"), FXString(u"x")); }, u"ab"},
        {"remove", u"abcd", [](FXString& s) { s.remove(1, 2); }, u"ad"},
        {"remove past the end", u"abcd", [](FXString& s) { s.remove(2, 99); }, u"ab"},
        {"remove everything", u"abcd", [](FXString& s) { s.remove(-3, INT32_MAX); }, u""},
        {"remove negative count", u"abcd", [](FXString& s) { s.remove(1, -1); }, u"abcd"},
        {"remove between", u"abcdef", [](FXString& s) { s.removeBetween(1, 4); }, u"aef"},
        {"remove between to the end", u"abcdef", [](FXString& s) { s.removeBetween(2, INT32_MAX); },
         u"ab"},
        {"set at", u"abc", [](FXString& s) { s.setAt(1, u'X'); }, u"aXc"},
        {"set at past the end", u"abc", [](FXString& s) { s.setAt(9, u'X'); }, u"abX"},
        {"set at negative index", u"abc", [](FXString& s) { s.setAt(-4, u'X'); }, u"Xbc"},
        {"trim", u" \tab\n ", [](FXString& s) { s.trim(); }, u"ab"},
        {"trim Unicode white space", u"\u2003\u3000a b\u2028", [](FXString& s) { s.trim(); },
         u"a b"},
        {"trim keeps no-break space", u"\u00A0a\u00A0", [](FXString& s) { s.trim(); },
         u"\u00A0a\u00A0"},
        {"trim all white", u" \t ", [](FXString& s) { s.trim(); }, u""},
    };
    for (const Edit& e : edits) {
        // Built anew for each row, so no row depends on the one before it.
        FXString s(e.start);
        // The copy must be made before the change; made after it, the two would agree whatever the
        // edit did to a shared record.
        FXString other(s);
        e.change(s);
        EXPECT_EQ(s, FXString(e.expected)) << e.what;
        // Compared with a string built from the literal, not with s, so an edit that leaked into
        // the shared record shows here.
        EXPECT_EQ(other, FXString(e.start)) << e.what;
    }
}

// The answer tells whether units were cut off, not whether the string now has the requested
// length.
TEST(FXStringEdit, TruncateAnswersWhetherTheLengthChanged) {
    FXString s(u"abcdef");
    EXPECT_TRUE(s.truncate(3));
    EXPECT_EQ(U8(s), "abc");
    // The length is 3 already, so nothing is cut.
    EXPECT_FALSE(s.truncate(3));
    // A length beyond the end neither pads the text nor counts as a change.
    EXPECT_FALSE(s.truncate(10));
    // -1 is taken as 0, so the remaining "abc" is cut to nothing and the answer is true.
    EXPECT_TRUE(s.truncate(-1));
    EXPECT_TRUE(s.empty());
}

// In a string that has text, a bad index is moved to the nearest unit. Here there is none to move
// to, so even index 0 must not make the string grow.
TEST(FXStringEdit, SetAtOnAnEmptyStringDoesNothing) {
    FXString s;
    s.setAt(0, u'x');
    EXPECT_TRUE(s.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
