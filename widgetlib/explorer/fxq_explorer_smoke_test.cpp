/*
 * An empty test that passes once the test program runs.
 */
#include <gtest/gtest.h>
TEST(Explorer, Builds) {}
