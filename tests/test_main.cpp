// Entry point of every test executable: the tests run under a fixed locale and time zone so that
// formatted numbers and dates do not depend on the machine.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
#ifdef CORVALEN_TEST_SOURCE_DIR
    setenv("CORVALEN_SOURCE_DIR", CORVALEN_TEST_SOURCE_DIR, 0);
    setenv("CORVALEN_BINARY_DIR", CORVALEN_TEST_BINARY_DIR, 0);
#endif
    tzset();
    setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
