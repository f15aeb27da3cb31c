/*
 * Exercises the free conversion and case functions: an exact round trip, buffer limits, a table of
 * case mappings and concurrent use of the shared converter. The round trip expects UTF-8 bytes and
 * skips itself under another default converter; the remaining conversion tests use plain ASCII
 * text.
 */
#include "common/file/codepage_text.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

// The tests run with a UTF-8 locale, so the default code page is UTF-8.
bool default_is_utf8() {
    // The comparison is by exact spelling; under a name not listed here the round-trip test is
    // skipped.
    const std::string name = ucnv_getDefaultName();
    return name == "UTF-8" || name == "utf-8" || name == "UTF8";
}

TEST(CodepageTextTest, RoundTripThroughTheDefaultCodePage) {
    if (!default_is_utf8()) {
        GTEST_SKIP() << "default converter is " << ucnv_getDefaultName();
    }
    const UString text = u"Gr\u00fc\u00dfe \u65e5\u672c.txt";
    char buffer[64];
    const uint32_t length = ustring_to_codepage(buffer, sizeof(buffer), text);
    // The literal is split after \x9f because the following "e" is a hex digit and would be read
    // as part of the escape. The 12 UTF-16 units become 18 bytes: ß and ü take two each, the two
    // ideographs three each.
    ASSERT_EQ(length, std::strlen("Gr\xc3\xbc\xc3\x9f"
                                  "e \xe6\x97\xa5\xe6\x9c\xac.txt"));
    EXPECT_EQ(std::string(buffer, length),
              "Gr\xc3\xbc\xc3\x9f"
              "e \xe6\x97\xa5\xe6\x9c\xac.txt");
    // Starts non-empty to show that the result replaces the old text and is not appended.
    UString back = u"old";
    ASSERT_TRUE(codepage_to_ustring(back, buffer, length));
    EXPECT_EQ(back, text);
}

TEST(CodepageTextTest, ResultLongerThanTheBufferGivesZero) {
    const UString text = u"abcdef";
    char buffer[6];
    EXPECT_EQ(ustring_to_codepage(buffer, 6, text), 6u);  // exactly fits, no terminator
    EXPECT_EQ(ustring_to_codepage(buffer, 5, text), 0u);
    // Empty text also gives 0, so callers cannot tell it from a failure by the return value.
    EXPECT_EQ(ustring_to_codepage(buffer, 0, u""), 0u);
    UString empty = u"x";
    EXPECT_TRUE(codepage_to_ustring(empty, "", 0));
    EXPECT_TRUE(empty.empty());
}

TEST(CodepageTextTest, CaseMappingFollowsUnicode) {
    struct case_pair {
        UString text;
        UString lower;
        UString upper;
    };
    const case_pair cases[] = {
        {u"ReadMe.TXT", u"readme.txt", u"README.TXT"},
        {u"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc", u"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc",
         u"\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc"},
        {u"stra\u00dfe", u"stra\u00dfe", u"STRASSE"},  // the full upper-case mapping
        {u"\u0391\u03b2\u0393", u"\u03b1\u03b2\u03b3", u"\u0391\u0392\u0393"},
        {u"", u"", u""},
    };
    for (const case_pair& c : cases) {
        // Mapping works in place, so each direction starts from a fresh copy.
        UString lower = c.text;
        make_lower(lower);
        EXPECT_EQ(lower, c.lower);
        UString upper = c.text;
        make_upper(upper);
        EXPECT_EQ(upper, c.upper);
    }
}

TEST(CodepageTextTest, ConversionsFromSeveralThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so the counters
    // need no lock.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                // Thread 0 converts "name-a", thread 7 "name-h"; output mixed up between threads
                // would fail the comparison.
                const UString text = u"name-" + UString(1, static_cast<char16_t>(u'a' + t));
                char buffer[32];
                const uint32_t length = ustring_to_codepage(buffer, sizeof(buffer), text);
                UString back;
                if (length == 0 || !codepage_to_ustring(back, buffer, length) || back != text) {
                    ++failures[t];
                }
            }
        });
    }
    // The counters may be read only after every thread is joined.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace CORVALEN_UNIT
}  // namespace
