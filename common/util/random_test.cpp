#include "common/util/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace CORVALEN_UNIT {

// Under a path root without a random device the bytes come from the kernel's generator; two
// processes started in the same second must not draw the same bytes (a time-seeded generator
// would).
TEST(RandomBytes, FallbackDiffersBetweenProcessesOfTheSameSecond) {
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            setenv("CORVALEN_ROOT", "/nonexistent-corvalen-root", 1);
            uint8_t bytes[16];
            Common::random_bytes(bytes, sizeof(bytes));
            _exit(write(fds[1], bytes, sizeof(bytes)) == ssize_t(sizeof(bytes)) ? 0 : 1);
        }
        close(fds[1]);
        char bytes[16];
        ASSERT_EQ(read(fds[0], bytes, sizeof(bytes)), ssize_t(sizeof(bytes)));
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(seen.insert(std::string(bytes, sizeof(bytes))).second);
    }
}

TEST(RandomBytes, FillsLargeBuffersAndLeavesNothingOutside) {
    std::string buffer(4098, '\x5A');
    Common::random_bytes(&buffer[1], 4096);
    EXPECT_EQ(buffer.front(), '\x5A');
    EXPECT_EQ(buffer.back(), '\x5A');
    std::set<char> values(buffer.begin() + 1, buffer.end() - 1);
    EXPECT_GT(values.size(), 200u);
    Common::random_bytes(nullptr, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
