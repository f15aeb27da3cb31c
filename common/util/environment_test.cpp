/*
 * Checks the environment helpers against the C library's own view, with non-ASCII text,
 * overwriting, unset variables and refused names.
 */
#include "common/util/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
namespace CORVALEN_UNIT {

TEST(Environment, RoundTripsNonAsciiTextThroughUtf8) {
    ASSERT_TRUE(Common::setenv_utf16(u"CORVALEN_ENV_TEST", u"Disque d\u2019\u00e9t\u00e9 \u20ac"));
    // Looks at the stored bytes directly, so that two conversion errors cannot cancel out: U+2019
    // must be stored as e2 80 99.
    EXPECT_STREQ(std::getenv("CORVALEN_ENV_TEST"),
                 "Disque d\xe2\x80\x99\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(Common::getenv_utf16(u"CORVALEN_ENV_TEST"), u"Disque d\u2019\u00e9t\u00e9 \u20ac");
    ASSERT_TRUE(Common::setenv_utf16(u"CORVALEN_ENV_TEST", u"second"));
    EXPECT_EQ(Common::getenv_utf16(u"CORVALEN_ENV_TEST"), u"second");
    unsetenv("CORVALEN_ENV_TEST");
}

TEST(Environment, UnsetGivesEmptyAndBadNamesAreRefused) {
    // Makes the result independent of the environment the test was started in.
    unsetenv("CORVALEN_ENV_UNSET");
    EXPECT_EQ(Common::getenv_utf16(u"CORVALEN_ENV_UNSET"), u"");
    EXPECT_FALSE(Common::setenv_utf16(u"A=B", u"x"));
    EXPECT_FALSE(Common::setenv_utf16(u"", u"x"));
}

}  // namespace CORVALEN_UNIT
}  // namespace
