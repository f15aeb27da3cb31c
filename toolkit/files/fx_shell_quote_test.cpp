/*
 * Tests shellQuote and shellUnquote against fixed tables, then with 300 pseudo-random texts that
 * go through a real shell as well. Each text is quoted once; the result is unquoted at once and
 * also added to one script, whose output must give the whole list back in order.
 */
#include "toolkit/files/fx_shell_quote.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::S;
using ToolkitTesting::U8;

TEST(ShellQuoteTest, QuotedWordsAsTheyAreWritten) {
    struct Case {
        const char* text;
        bool force;
        const char* quoted;
    };
    // "#x" and "x#" show that the place of the unit counts; "\r" is quoted only as white space.
    const Case cases[] = {
        {"it's", false, "it\\'s"},
        {"a b", false, "'a b'"},
        {"plain", false, "plain"},
        {"plain", true, "'plain'"},
        {"back\\slash", false, "back\\\\slash"},
        {"a b'c", false, "'a b'\\''c'"},
        {"a b\\c", false, "'a b'\\\\'c'"},
        {"#x", false, "'#x'"},
        {"x#", false, "x#"},
        {"~x", false, "'~x'"},
        {"x~", false, "x~"},
        {"a\rb", false, "'a\rb'"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(FXFileOps::shellQuote(S(c.text), c.force)), c.quoted) << c.text;
    }
}

TEST(ShellQuoteTest, UnquotedWordsAsTheyAreRead) {
    // An apostrophe after a backslash does not close the quotes, and an open quote runs to the end
    // of the text.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"  'a b' rest", "a b"}, {"ab cd", "ab"},
        {"a\\ b c", "a b"},      {"it\\'s", "it's"},
        {"'a b\\'c'", "a b'c"},  {"'a b'\\''c'", "a b'c"},
        {"ab\\", "ab\\"},        {"'open", "open"},
        {"\t\u3000x y", "x"},    {"", ""},
    };
    for (const auto& [text, word] : cases) {
        EXPECT_EQ(U8(FXFileOps::shellUnquote(S(text))), word) << text;
    }
}

TEST(ShellQuoteTest, EveryTextComesBackThroughTheShellAndThroughUnquote) {
    // Texts of the units that mean something to the shell, with spaces, tabs, line feeds and
    // non-ASCII text among them.
    static const char* const kUnits[] = {
        "a", "b", " ", "'", "\\", "\"", "$", "`",  "!",  "&", "(", ")", "*", ";",        "<", ">",
        "?", "[", "]", "^", "|",  "#",  "~", "\t", "\n", "{", "}", "=", "%", "\xc3\xa9", "-", "\r",
    };
    // The fixed seed gives the same texts in each run.
    std::mt19937 random(11);
    std::vector<std::string> texts;
    // printf repeats its format for each argument. The NUL after each word marks its end without
    // doubt, since the texts can hold line feeds but no NUL.
    std::string script = "printf '%s\\0'";
    for (int i = 0; i < 300; ++i) {
        std::string text;
        // The length is 1 to 8: an empty text quoted without force would vanish from the command
        // line.
        const size_t length = 1 + random() % 8;
        for (size_t u = 0; u < length; ++u) {
            text += kUnits[random() % (sizeof(kUnits) / sizeof(kUnits[0]))];
        }
        texts.push_back(text);
        const FXString quoted = FXFileOps::shellQuote(S(text.c_str()), i % 5 == 0);
        script += " " + U8(quoted);
        EXPECT_EQ(U8(FXFileOps::shellUnquote(quoted)), text) << U8(quoted);
    }
    const std::string printed = ToolkitTesting::RunOracle({"sh", "-c", script}, "");
    std::vector<std::string> words;
    for (size_t start = 0, end; (end = printed.find('\0', start)) != std::string::npos;
         start = end + 1) {
        words.push_back(printed.substr(start, end - start));
    }
    EXPECT_EQ(words, texts);
}

}  // namespace CORVALEN_UNIT
}  // namespace
