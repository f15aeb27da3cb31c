#include "platform/path_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

struct RootCase {
    const char* root;  // null: variable unset
    const char* path;
    const char* expected;
};

void PrintTo(const RootCase& c, std::ostream* os) {
    *os << (c.root ? c.root : "(unset)") << " + " << c.path;
}

class PathRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(PathRootTest, ResolvesAgainstRoot) {
    const RootCase& c = GetParam();
    TestSupport::ScopedRoot root(c.root != nullptr ? c.root : "");
    if (c.root == nullptr) {
        unsetenv("CORVALEN_ROOT");
    }
    EXPECT_EQ(Platform::ResolvePath(c.path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathRootTest,
    ::testing::Values(RootCase{nullptr, "/proc/partitions", "/proc/partitions"},
                      RootCase{"", "/etc/hosts", "/etc/hosts"},
                      RootCase{"/", "/dev/sda", "/dev/sda"},
                      RootCase{"/tmp/sandbox", "/dev/sda", "/tmp/sandbox/dev/sda"},
                      RootCase{"/tmp/sandbox/", "/bin/qsamba", "/tmp/sandbox/bin/qsamba"},
                      RootCase{"/tmp/sandbox", "relative/name", "relative/name"}));

}  // namespace CORVALEN_UNIT
}  // namespace
