// Entry point of every test executable: the tests run in the process defaults of
// tests/support/process_defaults.h (a sandbox root, a power seam that refuses, fixed texts).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/process_defaults.h"

int main(int argc, char** argv) {
#ifdef CORVALEN_TEST_SOURCE_DIR
    setenv("CORVALEN_SOURCE_DIR", CORVALEN_TEST_SOURCE_DIR, 0);
    setenv("CORVALEN_BINARY_DIR", CORVALEN_TEST_BINARY_DIR, 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestSupport::SetUpTestProcess();
    return RUN_ALL_TESTS();
}
