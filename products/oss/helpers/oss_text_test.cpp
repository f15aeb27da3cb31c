/*
 * Runs the line reader, the INI helpers, the search and the string conversions on literal inputs,
 * largely as tables that print the failing row. Most functions get their text directly. ini_value
 * instead reads from a directory object that the test fills with put, so the whole path from file
 * name to value is covered.
 */
#include "products/oss/helpers/oss_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "products/oss/testing/memory_dir.h"

namespace {
namespace CORVALEN_UNIT {

// Drains the text the way callers do, with one position carried from call to call.
std::vector<std::string> all_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t position = 0;
    std::string line;
    while (oss::read_line(text, position, line))
        lines.push_back(line);
    // The reader must stop exactly at the end, neither short of it nor past it.
    EXPECT_EQ(position, text.size());
    return lines;
}

TEST(OssReadLine, SplitsOnLineFeedsAndDropsTheCarriageReturnBeforeThem) {
    // Both kinds of line ending are mixed here. The two feeds in a row must give an empty line,
    // not be merged.
    EXPECT_EQ(all_lines("[boot loader]\r\ntimeout=30\n\nlast"),
              (std::vector<std::string>{"[boot loader]", "timeout=30", "", "last"}));
}

TEST(OssReadLine, LastLineWithoutFeedEndsAtTheEndOfTheTextAndKeepsALoneCarriageReturn) {
    // The view is cut inside a longer buffer: nothing past its end may be read.
    std::string buffer = "a\nlast\rBEYOND";
    // Seven bytes: "a", the feed, "last" and the carriage return.
    std::string_view text(buffer.data(), 7);
    EXPECT_EQ(all_lines(text), (std::vector<std::string>{"a", "last\r"}));
}

TEST(OssReadLine, FalseAtOrBeyondTheEnd) {
    std::string line = "kept";
    // 3 equals the size of "abc" and 10 lies beyond it; both must be refused without changing
    // line.
    size_t position = 3;
    EXPECT_FALSE(oss::read_line("abc", position, line));
    position = 10;
    EXPECT_FALSE(oss::read_line("abc", position, line));
    EXPECT_EQ(line, "kept");
}

TEST(OssIniLines, SectionHeadersAndKeyValues) {
    struct Case {
        const char* line;
        bool header;
        const char* name;
    };
    // Text after "]" is ignored, an unclosed name runs to the end of the line, and blanks are
    // trimmed in either case. A "[" after another character makes no header.
    for (const Case& c :
         std::vector<Case>{{"[boot loader]", true, "boot loader"},
                           {" \t[  operating systems \t] junk", true, "operating systems"},
                           {"[]", true, ""},
                           {"[unclosed ", true, "unclosed"},
                           {"x[not]", false, ""},
                           {"", false, ""}}) {
        std::string name;
        EXPECT_EQ(oss::parse_section_header(c.line, name), c.header) << c.line;
        EXPECT_EQ(oss::is_section_header(c.line), c.header) << c.line;
        // A refused line assigns no name, so there is nothing to compare.
        if (c.header) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
    struct KeyCase {
        const char* line;
        const char* key;
        const char* value;
    };
    // A blank separates key and value as well as "=" does. A second "=" belongs to the value, and
    // a key alone has an empty value.
    for (const KeyCase& c :
         std::vector<KeyCase>{{"timeout=30", "timeout", "30"},
                              {"  default = multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS  \t",
                               "default", "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS"},
                              {"WinDir C:\\WINDOWS", "WinDir", "C:\\WINDOWS"},
                              {"key==x", "key", "=x"},
                              {"lonely", "lonely", ""},
                              {"", "", ""}}) {
        // The old contents show that both outputs are overwritten, even for an empty line.
        std::string key = "old";
        std::string value = "old";
        oss::parse_key_value(c.line, key, value);
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
    EXPECT_TRUE(oss::starts_with_char("  ;comment", ';'));
    EXPECT_FALSE(oss::starts_with_char("a;", ';'));
    EXPECT_FALSE(oss::starts_with_char("   ", ';'));
}

TEST(OssIniLines, FindSectionSkipsCommentsAndIgnoresCase) {
    // The first line names the wanted section but is a comment, so the match must be the later
    // "[PATHS]".
    std::string text = ";[Paths]\n[Options]\nx=1\n[PATHS]\nWinDir=C:\\WINDOWS\n";
    size_t position = 0;
    ASSERT_TRUE(oss::find_section(text, "paths", position));
    EXPECT_EQ(position, text.find("[PATHS]"));
    // One past the "[", the rest of that line reads "PATHS]", which is no header, and no other
    // section of that name follows.
    size_t again = position + 1;
    EXPECT_FALSE(oss::find_section(text, "paths", again));
    size_t none = 0;
    EXPECT_FALSE(oss::find_section(text, "missing", none));
}

TEST(OssIniValue, FirstSectionOfTheNameOnly) {
    oss_testing::memory_dir dir;
    // The first and last sections differ only in case, so they count as the same name and the
    // first one hides the last.
    dir.put(u"msdos.sys",
            "[Paths]\r\nWinDir=C:\\WINDOWS\r\nWinBootDir=C:\\WINDOWS\r\n"
            "[Options]\r\nBootGUI=1\r\n"
            "[paths]\r\nUninstallDir=C:\\\r\n");
    EXPECT_EQ(oss::ini_value(&dir, u"msdos.sys", "PATHS", "windir"), "C:\\WINDOWS");
    EXPECT_EQ(oss::ini_value(&dir, u"msdos.sys", "options", "BOOTGUI"), "1");
    // The key is in the second section of that name only: not found.
    EXPECT_EQ(oss::ini_value(&dir, u"msdos.sys", "Paths", "UninstallDir"), "");
    // A key of a later section is not taken for one of the wanted section.
    EXPECT_EQ(oss::ini_value(&dir, u"msdos.sys", "Paths", "BootGUI"), "");
    EXPECT_EQ(oss::ini_value(&dir, u"missing.sys", "Paths", "WinDir"), "");
    // A null directory gives the same empty answer as a file that is not there.
    EXPECT_EQ(oss::ini_value(nullptr, u"msdos.sys", "Paths", "WinDir"), "");
}

TEST(OssText, StripToDelimiters) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the first pair counts: "a\"b\"c\"d" gives "b". With fewer than two delimiters the text
    // stays whole.
    for (const Case& c : std::vector<Case>{{"\"Windows XP\" /fastdetect", "Windows XP"},
                                           {"a\"b\"c\"d", "b"},
                                           {"\"\"", ""},
                                           {"only \" one", "only \" one"},
                                           {"none", "none"}}) {
        std::string s = c.in;
        oss::strip_to_delimiters(s, '"');
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(OssText, FindNocase) {
    EXPECT_EQ(oss::find_nocase("xxos loader v5.1", "OS Loader V", 0), 2);
    // Starting at 1 passes over the match at 0 and finds "ABC" at 3.
    EXPECT_EQ(oss::find_nocase("abcABC", "abc", 1), 3);
    EXPECT_EQ(oss::find_nocase("abc", "abc", 1), -1);
    // The end of the text (3) is still a valid start for an empty search; 4 is not.
    EXPECT_EQ(oss::find_nocase("abc", "", 3), 3);
    EXPECT_EQ(oss::find_nocase("abc", "", 4), -1);
    EXPECT_EQ(oss::find_nocase("abc", "a", -1), -1);
    EXPECT_EQ(oss::find_nocase("ab", "abc", 0), -1);
}

TEST(OssText, NarrowWideAndEqualNocase) {
    UString wide = u"Bo\u00E9t\u0141";  // U+0141 keeps only its low byte 0x41
    EXPECT_EQ(oss::to_narrow(wide), std::string("Bo\xE9t\x41"));
    // The byte must widen to U+00E9 without sign extension.
    EXPECT_EQ(oss::to_wide("\xE9z"), UString(u"\u00E9z"));
    EXPECT_TRUE(oss::equal_nocase(u"WINDOWS", u"windows"));
    // A common prefix is not enough; the lengths must agree.
    EXPECT_FALSE(oss::equal_nocase(u"WINDOWS", u"window"));
    EXPECT_FALSE(oss::equal_nocase(u"\u00C9", u"\u00E9"));  // only ASCII letters fold
}

}  // namespace CORVALEN_UNIT
}  // namespace
