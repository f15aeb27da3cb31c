/*
 * Checks the environment wrappers against the C library, and the thread-specific storage with a
 * second thread.
 */
#include "products/oss/helpers/oss_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {
namespace CORVALEN_UNIT {

TEST(OssProcess, EnvironmentRoundTrip) {
    oss::set_env(u"CORVALEN_OSS_TEST", u"C:\\WINDOWS");
    EXPECT_STREQ(std::getenv("CORVALEN_OSS_TEST"), "C:\\WINDOWS");
    EXPECT_EQ(oss::get_env(u"CORVALEN_OSS_TEST"), u"C:\\WINDOWS");
    // An empty value and an unset variable both read back as empty text.
    oss::set_env(u"CORVALEN_OSS_TEST", u"");
    EXPECT_EQ(oss::get_env(u"CORVALEN_OSS_TEST"), u"");
    unsetenv("CORVALEN_OSS_TEST");
    EXPECT_EQ(oss::get_env(u"CORVALEN_OSS_TEST"), u"");
    oss::set_env(u"A=B", u"x");  // not a valid name: nothing is set
    EXPECT_EQ(std::getenv("A"), nullptr);
}

// Global because the destructor is a plain function pointer, so its lambda cannot capture a
// counter.
int g_destroyed = 0;

TEST(OssProcess, ThreadSpecificValues) {
    oss::tss_key key;
    // True means failure in these wrappers, hence the FALSE checks.
    ASSERT_FALSE(oss::tss_create(key, [](void*) { ++g_destroyed; }));
    int mine = 1;
    int theirs = 2;
    EXPECT_EQ(oss::tss_get(key), nullptr);
    ASSERT_FALSE(oss::tss_set(key, &mine));
    std::thread other([&] {
        EXPECT_EQ(oss::tss_get(key), nullptr);
        EXPECT_FALSE(oss::tss_set(key, &theirs));
        EXPECT_EQ(oss::tss_get(key), &theirs);
    });
    other.join();
    // The join guarantees that the other thread's destructor has run. The count is 1 because this
    // thread still holds its own value.
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(oss::tss_get(key), &mine);
    EXPECT_FALSE(oss::tss_delete(key));
}

}  // namespace CORVALEN_UNIT
}  // namespace
