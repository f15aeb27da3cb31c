/*
 * Checks how FXSettings parses settings text and writes it back, down to the exact warnings and
 * output bytes. Most tests put text in a MemorySettings' input, call readFile and compare the
 * entries and the standard error text, or call writeFile and compare what gathered in output. The
 * same object counts closes and can be told to fail an open, a write or a close. Two helpers serve
 * the parsing tests: ReadText runs one read and hands back its warnings, and Read flattens the
 * resulting entries for comparison. Sandbox directories cover the cases that need real files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "toolkit/settings/fx_settings.h"
#include "toolkit/testing/memory_settings.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/settings_entries.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::MemorySettings;
using ToolkitTesting::S;
using ToolkitTesting::SettingsEntries;
using ToolkitTesting::SettingsValue;
using ToolkitTesting::U8;

// Expected entries: "section/key" -> value in UTF-8 (all read unmarked).
using Expected = std::map<std::string, std::string>;

// Flattens the settings into one map, leaving out each entry's mark. A test that cares about marks
// has to compare SettingsEntries directly.
Expected Read(const FXSettings& settings) {
    Expected entries;
    for (const auto& [key, value] : SettingsEntries(settings)) {
        // The length is passed along with the pointer, so the conversion does not depend on a
        // terminator.
        entries[key] = U8(FXString(value.text.data(), static_cast<int32_t>(value.text.size())));
    }
    return entries;
}

// Reads the text and answers what went to the standard error stream.
std::string ReadText(MemorySettings& settings, const std::string& text, bool mark = false) {
    settings.input = text;
    testing::internal::CaptureStderr();
    const bool opened = settings.readFile(S("mem.ini"), mark);
    // The capture is ended before the expectations run, so that a failure message from them cannot
    // land in the text under test.
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    EXPECT_EQ(settings.readCloses, 1);
    return warnings;
}

// The trailing numbers are the line numbers that the warnings must cite, so adding or removing an
// input line shifts the expected text below. Comments, blank lines and rejected lines count as
// lines too.
TEST(SettingsFileTest, LinesOfEveryKindGiveTheirEntriesAndWarnings) {
    const std::string file =
        "before = any\n"                                                     // 1
        "# comment\n"                                                        // 2
        "  ; comment\n"                                                      // 3
        "   \n"                                                              // 4
        "[Colors]\r\n"                                                       // 5
        "Back = #c0c0c0\r\n"                                                 // 6
        "Title = Main window\n"                                              // 7
        "Quoted = \"Main window\" and the rest\n"                            // 8
        "Tab = \"a\\tb\"\n"                                                  // 9
        "Escapes = \"\\a\\b\\f\\n\\r\\t\\v\\\"\\\\\\x41\\xe9\\u0416\\q\"\n"  // 10
        "Unclosed = \"abc\n"                                                 // 11
        "ShortX = \"\\x4\"\n"                                                // 12
        "EndBackslash = \"abc\\\n"                                           // 13
        "NoEquals\n"                                                         // 14
        "bad*key = 1\n"                                                      // 15
        "=x\n"                                                               // 16
        "[]\n"                                                               // 17
        "[Bad*Name]\n"                                                       // 18
        "After = 1\n"                                                        // 19
        "[ Spaced.Name_-x ] rest\n"                                          // 20
        "Key/With\\:Path.-_ = v\n"                                           // 21
        "Percent = 100%\n"                                                   // 22
        "Empty =\n"                                                          // 23
        "Trail   =x\n"                                                       // 24
        "[colors]\n"                                                         // 25
        "back = \"#ffffff\"\n"                                               // 26
        "Bytes = \"\xe9\"\n"                                                 // 27
        "Unquoted = \xe9x\n"                                                 // 28
        "Last = no line feed";                                               // 29
    MemorySettings settings;
    const std::string warnings = ReadText(settings, file);
    // Only malformed lines warn. An unquoted value that ends early, such as Main from "Main
    // window", and text after a closing quote or bracket are dropped silently.
    EXPECT_EQ(warnings,
              "mem.ini:1: settings entry should follow a section.\n"
              "mem.ini:11: error parsing value.\n"
              "mem.ini:12: error parsing value.\n"
              "mem.ini:13: error parsing value.\n"
              "mem.ini:14: expected FX_C('=') to follow key.\n"
              "mem.ini:15: illegal key name.\n"
              "mem.ini:16: illegal key name.\n"
              "mem.ini:17: illegal section name.\n"
              "mem.ini:18: illegal section name.\n");
    const Expected expected = {
        {"Colors/Back", "#ffffff"},
        {"Colors/Title", "Main"},
        {"Colors/Quoted", "Main window"},
        {"Colors/Tab", "a\tb"},
        {"Colors/Escapes", "\a\b\f\n\r\t\v\"\\A\xc3\xa9\xd0\x96q"},
        {"Colors/After", "1"},
        {"Colors/Bytes", "\xc3\xa9"},
        {"Colors/Unquoted", ""},
        {"Colors/Last", "no"},
        {" Spaced.Name_-x /Key/With\\:Path.-_", "v"},
        {" Spaced.Name_-x /Percent", "100%"},
        {" Spaced.Name_-x /Empty", ""},
        {" Spaced.Name_-x /Trail", "x"},
    };
    EXPECT_EQ(Read(settings), expected);
    // An unmarked read must not count as a modification, even though it added entries.
    EXPECT_FALSE(settings.isModified());
}

// The longest accepted key has 199 characters and the longest accepted section name 200; one more
// of either is refused. The last two inputs are over the limit and also hold a '*', and there the
// illegal character is what gets reported, so the scan has to go on past the limit before it
// decides.
TEST(SettingsFileTest, NameLengthLimits) {
    const std::string key199(199, 'k');
    const std::string section200(200, 's');
    MemorySettings settings;
    const std::string warnings = ReadText(
        settings, "[" + section200 + "]\n" + key199 + "=a\n" + key199 + "k=b\n" + "[" + section200 +
                      "s]\n" + "x=c\n" + key199 + "kk*=d\n" + "[" + section200 + "s*]\n");
    EXPECT_EQ(warnings,
              "mem.ini:3: key name to long.\n"
              "mem.ini:4: section name to long.\n"
              "mem.ini:6: illegal key name.\n"
              "mem.ini:7: illegal section name.\n");
    // The entry x=c follows a header that was refused for its length, and so it joins the section
    // opened before it.
    const Expected expected = {{section200 + "/" + key199, "a"}, {section200 + "/x", "c"}};
    EXPECT_EQ(Read(settings), expected);
}

// A line beyond the 2000-byte buffer is read whole as one line, in either line style.
TEST(SettingsFileTest, LongLinesAreReadWhole) {
    std::string value;
    // A cycling alphabet lets a piece that was joined in the wrong place show up, which a run of
    // one letter would hide.
    for (int i = 0; i < 2500; ++i) {
        value += static_cast<char>('a' + i % 26);
    }
    // The flag selects the line style, and both styles must give the same entries and the same
    // warnings.
    for (bool registryLines : {false, true}) {
        SCOPED_TRACE(registryLines);
        // Lines of exactly a buffer's worth (1999 bytes) with and without what follows.
        const std::string exact = "e=" + std::string(1997, 'e');
        MemorySettings settings;
        settings.registryLines = registryLines;
        const std::string warnings =
            ReadText(settings, "[S]\nlong=\"" + value + "\"\r\n" + exact + "\n" + exact +
                                   "\r\nbad*\nnext=1\n" + std::string(1999, 'z'));
        EXPECT_EQ(warnings,
                  "mem.ini:5: illegal key name.\n"
                  "mem.ini:7: key name to long.\n");
        const Expected expected = {
            {"S/long", value}, {"S/e", std::string(1997, 'e')}, {"S/next", "1"}};
        EXPECT_EQ(Read(settings), expected);
    }
}

// An entry set by the program wins over one from an unmarked read, while a marked read replaces
// it. The file spells the names differently to show that this protection ignores case as well.
TEST(SettingsFileTest, ReadsKeepEntriesMarkedBeforeAnUnmarkedRead) {
    MemorySettings settings;
    settings.writeStringEntry(S("S"), S("mine"), S("kept"));
    // Clears the flag of the whole settings but not the mark on the entry, which still protects it
    // in the read below. It also lets the later isModified() check speak for that read alone.
    settings.setModified(false);
    (void)ReadText(settings, "[s]\nMINE=file\nother=file\n", false);
    EXPECT_EQ(U8(settings.readStringEntry(S("S"), S("mine"))), "kept");
    EXPECT_EQ(U8(settings.readStringEntry(S("S"), S("other"))), "file");
    EXPECT_FALSE(settings.isModified());
    // ReadText expects a count of exactly 1, and the first read has already used it up.
    settings.readCloses = 0;
    (void)ReadText(settings, "[s]\nMINE=marked file\n", true);
    // Only the first word arrives, because an unquoted value ends at the blank.
    EXPECT_EQ(U8(settings.readStringEntry(S("S"), S("mine"))), "marked");
}

// Uses a plain FXSettings on real files instead of the in-memory double. Warnings must carry the
// path just as it was given to readFile, and carriage returns must not end up in the values.
TEST(SettingsFileTest, TheFileThroughTheCLibrary) {
    TestSupport::Sandbox box;
    box.WriteFile("in.ini", "x=1\r\n[Window]\r\nWidth = 640\r\nTitle=\"a b\"\r\n[*]\r\n");
    FXSettings settings;
    const FXString in = S(box.File("in.ini").c_str());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(settings.readFile(in, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              box.File("in.ini") + ":1: settings entry should follow a section.\n" +
                  box.File("in.ini") + ":5: illegal section name.\n");
    EXPECT_EQ(settings.readIntEntry(S("window"), S("width")), 640);
    EXPECT_EQ(U8(settings.readStringEntry(S("Window"), S("Title"))), "a b");
    // A file that cannot be opened is answered with false.
    EXPECT_FALSE(settings.readFile(S(box.File("missing.ini").c_str()), true));

    const FXString out = S(box.File("out.ini").c_str());
    FXSettings one;
    one.writeStringEntry(S("Window"), S("Title"), S("a b"));
    EXPECT_TRUE(one.writeFile(out));
    // The written form has no blanks around the equals sign, quotes a value that contains a blank,
    // and closes the section with an empty line.
    EXPECT_EQ(box.ReadFile("out.ini"), "[Window]\nTitle=\"a b\"\n\n");
}

// One entry written alone: what its line holds, and that it reads back.
TEST(SettingsFileTest, ValuesAreQuotedAndEscapedAsNeededAndReadBack) {
    // The value holds UTF-16 code units and line is the exact text expected between the header and
    // the empty line.
    struct Case {
        std::u16string value;
        const char* line;
    };
    const Case cases[] = {
        {u"100%", "k=100%"},
        {u"#c0c0c0", "k=#c0c0c0"},
        {u"Main window", "k=\"Main window\""},
        {u"a\tb", "k=\"a\\tb\""},
        {u"\a\b\t\n\v\f\r", "k=\"\\a\\b\\t\\n\\v\\f\\r\""},
        {u"say \"hi\"", "k=\"say \\\"hi\\\"\""},
        {u"C:\\dir", "k=\"C:\\\\dir\""},
        {u"caf\u00e9", "k=\"caf\\xE9\""},
        // Units above 255 keep their high byte; 127 is escaped, as the unquoted reader stops
        // at it.
        {u"\u0416", "k=\"\\u0416\""},
        {u"del\u007f", "k=\"del\\x7F\""},
        {u"\u0001\u001f\u0080\u00ff", "k=\"\\x01\\x1F\\x80\\xFF\""},
        {std::u16string{0xFFFF, 0xD800, 0xDC00, 0xDC01, 0x20AC},
         "k=\"\\uFFFF\\uD800\\uDC00\\uDC01\\u20AC\""},
        {u"", "k="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MemorySettings settings;
        settings.writeStringEntry(S("S"), S("k"), FXString(c.value.c_str()));
        ASSERT_TRUE(settings.writeFile(S("mem.ini")));
        EXPECT_EQ(settings.output, std::string("[S]\n") + c.line + "\n\n");
        EXPECT_EQ(settings.writeCloses, 1);
        // Reading into a fresh object makes sure the value comes from the text and not from what
        // was stored earlier.
        MemorySettings again;
        EXPECT_EQ(ReadText(again, settings.output), "");
        EXPECT_EQ(U8(again.readStringEntry(S("S"), S("k"))), U8(FXString(c.value.c_str())));
    }
}

// Random values, each unit from 1 to 0xFFFF (surrogates unpaired as well as paired).
std::vector<std::u16string> RandomValues(uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::vector<std::u16string> values;
    for (int i = 0; i < count; ++i) {
        std::u16string value;
        // Lengths run from 0 to 39, so empty values can occur.
        const int length = static_cast<int>(random() % 40);
        for (int j = 0; j < length; ++j) {
            switch (random() % 4) {
                case 0:
                    // Gives 32 to 127: printable ASCII, plus 127, which has to be escaped.
                    value.push_back(static_cast<char16_t>(32 + random() % 96));
                    break;
                case 1:
                    value.push_back(static_cast<char16_t>(1 + random() % 255));
                    break;
                case 2:
                    // Picks a quote, a backslash, a blank or a tab, the characters that decide
                    // quoting and escaping. The modulus must equal their number, or the literal's
                    // terminator could be chosen.
                    value.push_back(u"\"\\ \t"[random() % 4]);
                    break;
                default:
                    // The remainder is at most 65534, so adding 1 covers 1 to 65535 without
                    // wrapping to 0.
                    value.push_back(static_cast<char16_t>(1 + random() % 0xFFFF));
                    break;
            }
        }
        values.push_back(value);
    }
    return values;
}

TEST(SettingsFileTest, RandomValuesSurviveWriteAndRead) {
    const std::vector<std::u16string> values = RandomValues(7, 300);
    MemorySettings settings;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = "key" + std::to_string(i);
        // Spreads the keys over seven sections; key9, for example, goes to "Section 2".
        const std::string section = "Section " + std::to_string(i % 7);
        settings.writeStringEntry(S(section.c_str()), S(key.c_str()), FXString(values[i].c_str()));
    }
    ASSERT_TRUE(settings.writeFile(S("mem.ini")));
    MemorySettings again;
    // The read is marked because the comparison below takes in the marks, and written entries
    // carry one.
    EXPECT_EQ(ReadText(again, settings.output, true), "");
    EXPECT_EQ(SettingsEntries(again), SettingsEntries(settings));
}

// Python's unicode_escape decoder reads each value we write as the same code units.
TEST(SettingsFileTest, PythonDecodesTheWrittenValuesAlike) {
    const std::vector<std::u16string> values = RandomValues(11, 200);
    MemorySettings settings;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        settings.writeStringEntry(S("S"), S(key.c_str()), FXString(values[i].c_str()));
    }
    ASSERT_TRUE(settings.writeFile(S("mem.ini")));
    // Keys start with 'k', which is how headers and empty lines are skipped. The split takes only
    // the first '=', as values may contain more. surrogatepass lets unpaired surrogates through
    // the encoder, and the 'x' before the digits keeps an empty value a token of its own; without
    // it the extraction below would take the next key for its digits.
    const std::string script =
        "import codecs, sys\n"
        "for line in sys.stdin.buffer.read().split(b'\\n'):\n"
        "    if not line.startswith(b'k'):\n"
        "        continue\n"
        "    key, value = line.split(b'=', 1)\n"
        "    if value.startswith(b'\"'):\n"
        "        value = codecs.decode(value[1:-1], 'unicode_escape')\n"
        "    else:\n"
        "        value = value.decode('ascii')\n"
        "    units = value.encode('utf-16-le', 'surrogatepass')\n"
        "    print(key.decode(), 'x' + units.hex())\n";
    std::istringstream output(ToolkitTesting::RunPython(script, settings.output));
    size_t decoded = 0;
    for (std::string key, hex; output >> key >> hex;) {
        const size_t index = std::stoul(key.substr(1));
        ASSERT_LT(index, values.size());
        std::u16string units;
        // Starts after the 'x' and takes four digits per unit, low byte first. U+0416 arrives as
        // x1604, so low is 0x16, high is 0x04 and the unit is 0x0416.
        for (size_t i = 1; i + 3 < hex.size(); i += 4) {
            const unsigned low = std::stoul(hex.substr(i, 2), nullptr, 16);
            const unsigned high = std::stoul(hex.substr(i + 2, 2), nullptr, 16);
            units.push_back(static_cast<char16_t>(high << 8 | low));
        }
        EXPECT_EQ(units, values[index]) << key;
        ++decoded;
    }
    // Without this count, a script that failed or printed nothing would pass, as the loop would
    // compare nothing.
    EXPECT_EQ(decoded, values.size());
}

// Writing y through "a" and "Y" marks that entry alone and keeps the names as the file spelled
// them. x is left out, and so is the header of B, where nothing is marked.
TEST(SettingsFileTest, OnlyMarkedEntriesAreWritten) {
    MemorySettings settings;
    (void)ReadText(settings, "[A]\nx=1\ny=2\n[B]\nz=3\n", false);
    settings.writeIntEntry(S("a"), S("Y"), 5);
    // Deleting from an absent section creates it empty, and an empty section must not produce a
    // header either.
    settings.deleteEntry(S("Empty"), S("k"));
    ASSERT_TRUE(settings.writeFile(S("mem.ini")));
    EXPECT_EQ(settings.output, "[A]\ny=5\n\n");

    // With a section present but nothing marked, the file is still opened and closed, and it stays
    // empty.
    MemorySettings unchanged;
    (void)ReadText(unchanged, "[A]\nx=1\n", false);
    ASSERT_TRUE(unchanged.writeFile(S("mem.ini")));
    EXPECT_EQ(unchanged.output, "");
    EXPECT_EQ(unchanged.writeCloses, 1);
}

// Having no sections counts as success without touching the disk. Deleting the last section brings
// the settings back to that state, so the second write creates no file either.
TEST(SettingsFileTest, SettingsWithoutSectionsCreateNoFile) {
    TestSupport::Sandbox box;
    FXSettings settings;
    EXPECT_TRUE(settings.writeFile(S(box.File("none.ini").c_str())));
    EXPECT_NE(access(box.File("none.ini").c_str(), F_OK), 0);
    settings.writeIntEntry(S("S"), S("k"), 1);
    settings.deleteSection(S("S"));
    EXPECT_TRUE(settings.writeFile(S(box.File("none.ini").c_str())));
    EXPECT_NE(access(box.File("none.ini").c_str(), F_OK), 0);
}

// Every write and the close are checked: a failure anywhere makes the result false.
TEST(SettingsFileTest, FailedWritesAndClosesAreReported) {
    MemorySettings settings;
    settings.writeIntEntry(S("A"), S("x"), 1);
    settings.writeIntEntry(S("A"), S("y"), 2);
    settings.writeIntEntry(S("B"), S("z"), 3);
    ASSERT_TRUE(settings.writeFile(S("mem.ini")));
    // Lines: two headers, three entries, two empty lines, each a text and a line feed.
    const int writes = 2 * 7;
    // Fails each write in turn, counted from the start of each writeFile call. The file must be
    // closed once even then, so the count is reset in each round.
    for (int failing = 0; failing < writes; ++failing) {
        settings.failingWrite = failing;
        settings.writeCloses = 0;
        EXPECT_FALSE(settings.writeFile(S("mem.ini"))) << failing;
        EXPECT_EQ(settings.writeCloses, 1) << failing;
    }
    // Index 14 lies one past the last write, 13. Success here shows that the loop reached them
    // all.
    settings.failingWrite = writes;
    EXPECT_TRUE(settings.writeFile(S("mem.ini")));
    settings.failingWrite = -1;
    settings.closeFails = true;
    EXPECT_FALSE(settings.writeFile(S("mem.ini")));
    // Lifted before the open is made to fail, so that each false result has a single cause.
    settings.closeFails = false;
    settings.openFails = true;
    EXPECT_FALSE(settings.writeFile(S("mem.ini")));
    EXPECT_FALSE(settings.readFile(S("mem.ini"), false));

    TestSupport::Sandbox box;
    FXSettings onDisk;
    onDisk.writeIntEntry(S("A"), S("x"), 1);
    EXPECT_FALSE(onDisk.writeFile(S(box.path().c_str())));  // a directory
    EXPECT_FALSE(onDisk.writeFile(S("/dev/full")));         // the data is lost at the close
}

}  // namespace CORVALEN_UNIT
}  // namespace
