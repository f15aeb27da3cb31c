#include "processor/nls/subformats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U8;
using V = Variant;

std::string Format(const std::u16string& pattern, const V& argument) {
    return U8(FormatMessage(String(pattern.c_str()), &argument, 1));
}

struct Case {
    const char16_t* pattern;
    V argument;
    const char* expected;
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.pattern, c.argument), c.expected)
            << U8(icu::UnicodeString(c.pattern)) << " with "
            << U8(FormatMessage(u"{0}", c.argument));
    }
}

TEST(SubformatChoiceTest, Choices) {
    Check({
        {u"{0,choice,0#none|1#one|1<many}", V(0), "none"},
        {u"{0,choice,0#none|1#one|1<many}", V(1), "one"},
        {u"{0,choice,0#none|1#one|1<many}", V(5), "many"},
        {u"[{0,choice,0#none|1#one|1<many}]", V(-1), "[]"},
        // Strings compare by their length.
        {u"{0,choice, 0#|0<{0}}", V(u""), ""},
        {u"{0,choice, 0#|0<{0}}", V(u"abc"), "abc"},
        // A blank after the relation begins the text; blanks before a limit are ignored.
        {u"[{0,choice,  1# x}]", V(1), "[ x]"},
        // Limits are integers.
        {u"{0,choice,1.5#one|1<more}", V(1), "one"},
        // While the output is empty a matching empty text answers 0 and the search goes on.
        {u"{0,choice,0#|0#zero}", V(0), "zero"},
        {u"a{0,choice,0#|0#zero}", V(0), "a"},
        {u"{0,choice,1\u2264one|1<more}", V(1), "one"},
        {u"{0,choice,5>below|5#five}", V(2), "below"},
        {u"{0,choice,0#no|0<yes}", V(true), "yes"},
        {u"{0,choice,0#no|0<yes}", V(2.5), "yes"},
        {u"{0,choice,0#no|0<yes}", V(std::string("id")), "no"},
        {u"{0,choice,0#|1<<b>}", V(2), "<b>"},
        {u"{0,choice,0#a|1#}", V(7), ""},
        {u"{0,choice,}", V(7), ""},
        {u"{0,choice,|||}", V(7), ""},
        {u"{0,choice,#x}", V(0), "x"},
    });
}

TEST(SubformatConcordTest, TwoFormFamily) {
    Check({
        {u"{0,concord,0#file|1#files}", V(1), "file"},
        {u"{0,concord,0#file|1#files}", V(0), "files"},
        {u"{0,concord,0#file|1#files}", V(2), "files"},
        {u"{0,concord,0#file|1#files}", V(2.5), "files"},
        // No limit matches: the last choice's text.
        {u"{0,concord,5#x|7#y}", V(1), "y"},
        // A matching empty form ends the search.
        {u"{0,concord,0#|1#s}", V(1), ""},
        {u"file{0,concord,0#|1#s}", V(3), "files"},
    });
}

// Message 1242 with "0": the three-form family of Slavic languages.
class ThreeForms : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = message_table[1242];
        message_table[1242] = kZero;
    }
    void TearDown() override { message_table[1242] = saved_; }

private:
    // The bytes "0" and NUL, as the catalog stores an 8-bit entry.
    static constexpr char16_t kZero[2] = {u'0', 0};
    const char16_t* saved_ = nullptr;
};

TEST_F(ThreeForms, PluralForms) {
    for (double value : {1.0, 21.0, 101.0, -1.0}) {
        EXPECT_EQ(PluralForm(value), 0) << value;
    }
    for (double value : {2.0, 3.0, 4.0, 22.0, 2.5}) {
        EXPECT_EQ(PluralForm(value), 1) << value;
    }
    for (double value : {0.0, 5.0, 11.0, 12.0, 14.0, 25.0, 111.0}) {
        EXPECT_EQ(PluralForm(value), 2) << value;
    }
    Check({
        {u"{0} {0,concord,0#fajl|1#fajla|2#fajlova}", V(21), "21 fajl"},
        {u"{0} {0,concord,0#fajl|1#fajla|2#fajlova}", V(3), "3 fajla"},
        {u"{0} {0,concord,0#fajl|1#fajla|2#fajlova}", V(12), "12 fajlova"},
    });
}

TEST(SubformatConcordTest, EnglishCatalogHasTwoForms) {
    EXPECT_EQ(PluralForm(1.0), 0);
    EXPECT_EQ(PluralForm(21.0), 1);
    EXPECT_EQ(PluralForm(0.0), 1);
}

TEST(SubformatNumberTest, Styles) {
    Check({
        {u"{0,number,hex}", V(255u), "FF"},
        {u"{0,number,simple}", V(-5), "4294967291"},
        {u"{0,number,simple}", V(12345678u), "12345678"},
        {u"{0,number}", V(12345678u), "12,345,678"},
        // A comma in the extra parameter is dropped.
        {u"{0,number,integer,#,##0.00}", V(1234.5), "1234.50"},
        {u"{0,number, hex}", V(255u), "255"},
        {u"[{0,number}]", V(u"text"), "[]"},
    });
}

TEST(SubformatSizeTest, Units) {
    Check({
        {u"{0,size}", V(0.0), "0 bytes"},
        {u"{0,size}", V(1000.0), "0.977 KB"},
        {u"{0,size}", V(1048576ull), "1 MB"},
        {u"{0,size}", V(10.0 * 1024 * 1024 * 1024), "10 GB"},
        {u"{0,size,MB}", V(512.0), "0 MB"},
        {u"{0,size,KB}", V(2048u), "2 KB"},
        {u"{0,size,kb}", V(2048u), "2 KB"},
        {u"{0,size}", V(u"2048"), "2 KB"},
        {u"[{0,size}]", V(u"1.5 GB"), "[]"},
        {u"[{0,size}]", V(u"nothing"), "[]"},
        {u"[{0,size}]", V(Common::Error(1, 2)), "[]"},
    });
}

TEST(SubformatEllipsisTest, Texts) {
    Check({
        {u"{0,ellipsis,10}", V(u"one two three"), "one two..."},
        {u"{0,ellipsis,13}", V(u"one two three"), "one two three"},
        {u"{0,ellipsis,3}", V(u"one two three"), "one two three"},
        {u"{0,ellipsis,-4}", V(u"one two three"), "one two three"},
        {u"{0,ellipsis,8}", V(u"abcdefghijkl"), "abcde..."},
        {u"{0,ellipsis,6}", V(u"one two three"), "one..."},
        {u"{0,ellipsis,5}", V(u"one two three"), "on..."},
        // A number is one word.
        {u"{0,ellipsis,6}", V(12345678u), "12,..."},
        {u"{0,ellipsis,5}", V(u"ab\U0001F600cd"), "ab..."},
    });
}

TEST(SubformatPathEllipsisTest, Paths) {
    const char16_t* path = u"C:\\a\\b\\c\\d\\file.txt";
    Check({
        {u"{0,path_ellipsis,17}", V(path), "C:\\...\\d\\file.txt"},
        {u"{0,path_ellipsis,16}", V(path), "C:\\...\\file.txt"},
        {u"{0,path_ellipsis,10}", V(path), "C:\\...\\file.txt"},
        // A path that fits stays as it is.
        {u"{0,path_ellipsis,19}", V(path), "C:\\a\\b\\c\\d\\file.txt"},
        {u"{0,path_ellipsis,18}", V(path), "C:\\...\\d\\file.txt"},
        {u"{0,path_ellipsis,5}", V(u"/a/b"), "/a/b"},
        {u"{0,path_ellipsis,5}", V(u"a/bbbbbbbb/c"), "a/bbbbbbbb/c"},
        {u"{0,path_ellipsis,8}", V(u"/aa/bb/cc"), "/.../cc"},
        {u"{0,path_ellipsis,3}", V(u"/aa/bb/cc"), "/.../cc"},
        {u"{0,path_ellipsis,12}", V(u"/1/2/3/4/5/6/7/8/9/10/11/12/end"), "/.../10/11/12/end"},
    });
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
