#include "toolkit/text/fx_wildcard.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "common/testing/deadline.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::S;

// Forms that fnmatch and the toolkit read differently because only one of them defines them: a
// backslash that ends the pattern, "]" as the first member of a class, the bracket forms "[."
// "[=" "[:" inside a class, and a class left open by a range that the pattern's end cuts short
// ("[a-"), which fnmatch takes for no match where the toolkit takes the "[" for itself. Also
// left out: an escaped "/", to which glibc's fnmatch gives only part of the meaning of "/" in
// path mode ("*\/" never reaches a "/" of the text, and no period after it counts as leading,
// while "\/" alone matches "/"); the toolkit takes "\/" for the literal "/" it is.
bool OnlyOneDefines(const std::string& pattern) {
    if (pattern.find("\\/") != std::string::npos) {
        return true;
    }
    if (!pattern.empty() && (pattern.back() == '\\' ||
                             (pattern.back() == '-' && pattern.find('[') != std::string::npos))) {
        return true;
    }
    if (pattern.find("[]") != std::string::npos || pattern.find("[!]") != std::string::npos) {
        return true;
    }
    const size_t open = pattern.find('[');
    return open != std::string::npos && pattern.find("[.", open + 1) != std::string::npos;
}

std::string Random(std::mt19937& random, const std::string& alphabet, size_t maxLength) {
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) {
        c = alphabet[random() % alphabet.size()];
    }
    return text;
}

// A text near the pattern, so that many cases match: each "*" becomes up to two units, each "?"
// one, the rest stays.
std::string Instance(std::mt19937& random, const std::string& pattern) {
    std::string text;
    for (char c : pattern) {
        if (c == '*') {
            text += Random(random, "ab./", 2);
        } else if (c == '?') {
            text += "ab./"[random() % 4];
        } else {
            text += c;
        }
    }
    return text;
}

TEST(WildcardTest, SingleAlternativesAgreeWithFnmatchUnderEveryFlagSet) {
    static_assert(FILEMATCH_FILE_NAME == FNM_PATHNAME && FILEMATCH_NOESCAPE == FNM_NOESCAPE &&
                  FILEMATCH_PERIOD == FNM_PERIOD && FILEMATCH_LEADING_DIR == FNM_LEADING_DIR &&
                  FILEMATCH_CASEFOLD == FNM_CASEFOLD);
    std::mt19937 random(20240611);
    size_t compared = 0;
    size_t matched = 0;
    for (int round = 0; round < 2500; ++round) {
        const std::string pattern = Random(random, "ab.*?[]!-\\/", 7);
        if (OnlyOneDefines(pattern)) {
            continue;
        }
        const FXString fxPattern = S(pattern.c_str());
        for (int t = 0; t < 8; ++t) {
            const std::string text =
                t % 2 == 0 ? Random(random, "ab.-/\\[]!", 5) : Instance(random, pattern);
            const FXString fxText = S(text.c_str());
            for (uint32_t flags = 0; flags < 32; ++flags) {
                const int expected =
                    fnmatch(pattern.c_str(), text.c_str(), static_cast<int>(flags));
                ASSERT_TRUE(expected == 0 || expected == FNM_NOMATCH) << pattern;
                ASSERT_EQ(fxmatchWildcard(fxPattern, fxText, flags), expected == 0)
                    << "pattern '" << pattern << "' text '" << text << "' flags " << flags;
                ++compared;
                matched += expected == 0 ? 1 : 0;
            }
        }
    }
    // The random cases must hold enough matches to say something.
    EXPECT_GT(compared, 400000u);
    EXPECT_GT(matched, compared / 20);
}

struct Case {
    const char* pattern;
    const char* text;
    uint32_t flags;
    bool matches;
};

TEST(WildcardTest, ListsGroupsAndClasses) {
    const Case cases[] = {
        // Lists of alternatives and groups.
        {"*.png,*.jpg", "a.jpg", 0, true},
        {"*.png,*.jpg", "a.gif", 0, false},
        {"*.png|*.jpg", "a.png", 0, true},
        {"*.(png|jpg)", "a.png", 0, true},
        {"*.(png|jpg)", "a.jpg", 0, true},
        {"*.(png|jpg)", "a.gif", 0, false},
        {"*.(png,jpg)x", "a.jpgx", 0, true},
        {"(a|b(c|d))e", "bde", 0, true},
        {"(a|b(c|d))e", "ae", 0, true},
        {"(a|b(c|d))e", "be", 0, false},
        {"(a|ab)c", "abc", 0, true},
        {"a)b", "ab", 0, true},
        // A ")" without its "(" is passed over; the list's alternatives stay whole.
        {"a,b)c", "a", 0, true},
        {"a,b)c", "bc", 0, true},
        {"a,b)c", "ac", 0, false},
        {"(a|b),c)d", "b", 0, true},
        {"(a|b),c)d", "bd", 0, false},
        {"(a|b),c)d", "cd", 0, true},
        {"a\\,b", "a,b", 0, true},
        {"a\\,b", "b", 0, false},
        {"a\\,b", "b", FILEMATCH_NOESCAPE, true},
        {"a\\,b", "a\\", FILEMATCH_NOESCAPE, true},
        {"(a|b)", "b/c", FILEMATCH_LEADING_DIR, true},
        {"(a|b)", "b/c", 0, false},
        // A "(" without its ")": the group runs to the end of the pattern.
        {"*.(png|jpg", "x.jpg", 0, true},
        {"*.(png|jpg", "x.gif", 0, false},
        {"a(", "a", 0, true},
        {"((((", "", 0, true},
        // A "[" without its "]" matches itself.
        {"a[", "a[", 0, true},
        {"[ab", "[ab", 0, true},
        {"[ab", "a", 0, false},
        {"*[", "x[", FILEMATCH_FILE_NAME, true},
        {"[\\]", "[]", 0, true},
        {"[\\]", "\\", FILEMATCH_NOESCAPE, true},
        // Path mode and periods.
        {"*", "a/b", FILEMATCH_FILE_NAME, false},
        {"*/*", "a/b", FILEMATCH_FILE_NAME, true},
        {"*", ".profile", FILEMATCH_PERIOD, false},
        {".*", ".profile", FILEMATCH_PERIOD, true},
        {"*/*", "a/.b", FILEMATCH_FILE_NAME | FILEMATCH_PERIOD, false},
        {"?/*", "a/.b", FILEMATCH_FILE_NAME | FILEMATCH_PERIOD, false},
        {"*/.*", "a/.b", FILEMATCH_FILE_NAME | FILEMATCH_PERIOD, true},
        {"*/*", "a/.b", FILEMATCH_PERIOD, true},
        // An escaped "/" is a literal "/" like any other.
        {"*\\/b", "a/b", FILEMATCH_FILE_NAME, true},
        {"\\/?a", "/.a", FILEMATCH_FILE_NAME | FILEMATCH_PERIOD, false},
        {"*", "a/b", FILEMATCH_FILE_NAME | FILEMATCH_LEADING_DIR, true},
        // Case and classes.
        {"*.PNG", "a.png", FILEMATCH_CASEFOLD, true},
        {"*.PNG", "a.png", 0, false},
        {"[!a-c]x", "dx", 0, true},
        {"[!a-c]x", "bx", 0, false},
        {"[^a-c]x", "bx", 0, false},
        {"[a-]", "-", 0, true},
        {"[\\!]", "!", 0, true},
        // Classes compare whole code units: U+0161 has the low 8 bits of "a".
        {"[a]", "\u0161", 0, false},
        {"[\u0161]", "a", 0, false},
        {"[\u0161]", "\u0161", 0, true},
        {"[\u0100-\u0200]", "\u0161", 0, true},
        {"[\u0100-\u0200]", "a", 0, false},
        {"[\u0160]", "\u0161", FILEMATCH_CASEFOLD, true},
        {"\u0160*", "\u0161x", FILEMATCH_CASEFOLD, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxmatchWildcard(S(c.pattern), S(c.text), c.flags), c.matches)
            << "pattern '" << c.pattern << "' text '" << c.text << "' flags " << c.flags;
    }
}

TEST(WildcardTest, ABogusStringMatchesNothing) {
    FXString bogus(u"abc");
    (void)bogus.getBuffer(8);
    EXPECT_FALSE(fxmatchWildcard(FXString(u"*"), bogus, 0));
    EXPECT_FALSE(fxmatchWildcard(bogus, FXString(u"abc"), 0));
    bogus.releaseBuffer(0);
    EXPECT_TRUE(fxmatchWildcard(FXString(u"*"), bogus, 0));
}

TEST(WildcardTest, ManyStarsOverALongTextFinishQuickly) {
    const FXString pattern(u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
    const FXString text(400, u'a', 400);
    EXPECT_FALSE(fxmatchWildcard(pattern, text, 0));
    EXPECT_TRUE(fxmatchWildcard(pattern, text + u'b', 0));
}

TEST(WildcardTest, NestedGroupsAndOpenClassesFinishQuickly) {
    // Groups that never close with separators inside, each followed by a star and a "[" that
    // no "]" closes (it matches itself): every group and class is met at hundreds of text
    // positions, and the pattern is scanned from each position once, not again for each of them
    // (which took half a minute here). The limit leaves room for sanitizers on a busy machine
    // (1.5 s under AddressSanitizer; a run at 5 s failed while other builds ran).
    EXPECT_TRUE(Common::Testing::FinishesWithin(std::chrono::seconds(15), [] {
        std::u16string pattern;
        for (int i = 0; i < 120; ++i) {
            pattern += u"(((((,(((((*[";
        }
        std::u16string text;
        for (int i = 0; i < 600; ++i) {
            text += u"a[";
        }
        const FXString fxPattern(pattern.data(), static_cast<int32_t>(pattern.size()));
        const FXString fxText(text.data(), static_cast<int32_t>(text.size()));
        // A group that ends the pattern unclosed matches when the text ends there: the text
        // must end right after a "[".
        EXPECT_FALSE(fxmatchWildcard(fxPattern, fxText + u'c', 0));
        EXPECT_TRUE(fxmatchWildcard(fxPattern, fxText, 0));
    }));
}

}  // namespace CORVALEN_UNIT
}  // namespace
