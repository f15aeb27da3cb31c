#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>

namespace TestSupport {
namespace {
namespace CORVALEN_UNIT {

TEST(Shell, GivesStatusAndStandardOutput) {
    const struct {
        const char* command;
        int status;
        std::string output;
    } cases[] = {
        {"echo hello", 0, "hello\n"},
        {"exit 3", 3, ""},
        {"echo partial; exit 1", 1, "partial\n"},
        {"echo out; echo err >&2", 0, "out\n"},  // standard error is not collected
        {"(echo err >&2) 2>&1", 0, "err\n"},     // unless the command sends it along
        {"printf 'a\\000b'", 0, std::string("a\0b", 3)},
        {"kill -TERM $$", 128 + 15, ""},
        {"no-such-command-of-corvalen 2>/dev/null", 127, ""},
    };
    for (const auto& c : cases) {
        std::string output = "previous";
        EXPECT_EQ(Shell(c.command, &output), c.status) << c.command;
        EXPECT_EQ(output, c.output) << c.command;
    }
    EXPECT_EQ(Shell("exit 5"), 5);
}

TEST(Shell, ReadsLongOutputToItsEnd) {
    std::string output;
    ASSERT_EQ(Shell("head -c 300000 /dev/zero", &output), 0);
    EXPECT_EQ(output, std::string(300000, '\0'));
}

TEST(Shell, CommandsGetTheDefaultSigpipeWhenTheTestIgnoresIt) {
    // The helper-process code ignores SIGPIPE for the rest of the process; a later test's
    // "yes | head" must still end quietly, as it does in a process of its own.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignored, &previous), 0);
    std::string output;
    const int status = Shell("{ yes | head -c 6; } 2>&1", &output);
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "y\ny\ny\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace TestSupport
