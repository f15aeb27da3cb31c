#include "common/helper/helper_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/helper/testing/failing_pipe_read.h"
#include "common/helper/testing/helper_sandbox.h"

namespace Common {
namespace {
namespace CORVALEN_UNIT {

using helper_testing::FailingPipeRead;
using helper_testing::HelperSandbox;

TEST(HelperProcessTest, QueryReturnsTheFirstLineOnExitCodeZero) {
    HelperSandbox sandbox;
    sandbox.InstallHelper("echo \"name of $2\"; echo second line; exit 0");
    std::string out;
    ASSERT_TRUE(helper_query(out, {"namebyip", "10.1.2.3"}));
    EXPECT_EQ(out, "name of 10.1.2.3");
    EXPECT_EQ(std::string(helper_path()), "/bin/qsamba");
}

TEST(HelperProcessTest, QueryFailsOnAnyOtherExitCodeEvenWithOutput) {
    HelperSandbox sandbox;
    for (const char* code : {"1", "2", "127", "255"}) {
        sandbox.InstallHelper(std::string("echo answer; exit ") + code);
        std::string out;
        EXPECT_FALSE(helper_query(out, {"namebyip", "x"})) << code;
    }
}

TEST(HelperProcessTest, ArgumentsArePassedAsTheyAreWithoutAShell) {
    HelperSandbox sandbox;
    // The helper prints its argument vector, one element per line pair separator.
    sandbox.InstallHelper("printf '%s|' \"$0\" \"$@\"; echo");
    const std::string marker = sandbox.file("injected");
    const std::vector<std::string> arguments = {
        "resolve", "a b", "$(touch " + marker + ")", "; touch " + marker, "'\"", "*", ""};
    std::string out;
    ASSERT_TRUE(helper_query(out, arguments));
    // $0 is the path the helper was executed from: the sandbox's bin/qsamba.
    EXPECT_EQ(out, sandbox.file("bin/qsamba") + "|resolve|a b|$(touch " + marker + ")|; touch " +
                       marker + "|'\"|*||");
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

TEST(HelperProcessTest, AtMostThirtyArguments) {
    HelperSandbox sandbox;
    sandbox.InstallHelper("echo $#");
    std::string out;
    ASSERT_TRUE(helper_query(out, std::vector<std::string>(30, "a")));
    EXPECT_EQ(out, "30");
    EXPECT_FALSE(helper_query(out, std::vector<std::string>(31, "a")));
}

TEST(HelperProcessTest, RefusedRunsStartNothingUntilAllowedAgain) {
    HelperSandbox sandbox;
    const std::string marker = sandbox.file("ran");
    sandbox.InstallHelper("touch '" + marker + "'; echo ran");
    refuse_helper_runs(true);
    std::string out;
    EXPECT_FALSE(helper_query(out, {"namebyip", "x"}));
    EXPECT_FALSE(program_query(out, "/bin/qsamba", {"namebyip", "x"}));
    EXPECT_EQ(run_helper({"", "hosts"}, nullptr), -1);
    EXPECT_EQ(run_helper({"", "hosts"}, [](const std::string&) {}), -1);
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
    refuse_helper_runs(false);
    ASSERT_TRUE(helper_query(out, {"namebyip", "x"}));
    EXPECT_EQ(out, "ran");
}

TEST(HelperProcessTest, QueryReadsAnAnswerLargerThanOneRead) {
    HelperSandbox sandbox;
    // 100000 bytes on the first line, then more than a pipe holds after it.
    sandbox.InstallHelper(
        "head -c 100000 /dev/zero | tr '\\0' a; echo; head -c 300000 /dev/zero; exit 0");
    std::string out;
    ASSERT_TRUE(helper_query(out, {"namebyip", "x"}));
    EXPECT_EQ(out, std::string(100000, 'a'));
}

TEST(HelperProcessTest, AnswerWithoutLineFeedOrWithEarlyCloseStillCounts) {
    HelperSandbox sandbox;
    std::string out;
    sandbox.InstallHelper("printf 'no line feed'");
    ASSERT_TRUE(helper_query(out, {"ipbyname", "x"}));
    EXPECT_EQ(out, "no line feed");
    // The helper closes its output long before it ends.
    sandbox.InstallHelper("echo early; exec 1>&-; sleep 0.2; exit 0");
    ASSERT_TRUE(helper_query(out, {"ipbyname", "x"}));
    EXPECT_EQ(out, "early");
    // Nothing printed at all.
    sandbox.InstallHelper("exit 0");
    ASSERT_TRUE(helper_query(out, {"ipbyname", "x"}));
    EXPECT_EQ(out, "");
}

// An answer whose reading failed is not an answer, even when the helper then exits with 0: the
// helper's first line has started to arrive, the read end then fails, and the helper goes on to
// finish its line.
TEST(HelperProcessTest, QueryFailsWhenReadingTheAnswerFails) {
    HelperSandbox sandbox;
    FailingPipeRead failing(sandbox.file("replaced"));
    // The helper outlives the broken pipe (SIGPIPE ignored) and exits with 0.
    sandbox.InstallHelper("trap '' PIPE; printf 'begin of'; " + failing.ShellLine() +
                          "; echo ' the answer'; exit 0");
    std::string out;
    EXPECT_FALSE(helper_query(out, {"namebyip", "x"}));
    EXPECT_TRUE(failing.Replaced());
}

TEST(HelperProcessTest, HelperThatNeverStopsWritingIsCutOffAfterTheDrainLimit) {
    HelperSandbox sandbox;
    // `yes` writes until its pipe breaks; the query stops reading after the drain limit.
    sandbox.InstallHelper("echo endless; exec yes");
    std::string out;
    EXPECT_TRUE(helper_query(out, {"namebyip", "x"}));
    EXPECT_EQ(out, "endless");
    // A helper that ends on a broken pipe of its own making still fails.
    sandbox.InstallHelper("echo half; kill -PIPE $$");
    EXPECT_FALSE(helper_query(out, {"namebyip", "x"}));
}

TEST(HelperProcessTest, MissingHelperExitsWith127) {
    HelperSandbox sandbox;
    std::string out = "old";
    EXPECT_FALSE(helper_query(out, {"namebyip", "x"}));
    const pid_t child = run_helper({"ignored", "list"}, nullptr);
    ASSERT_GT(child, 0);
    EXPECT_EQ(wait_child(child), 127);
}

TEST(HelperProcessTest, RunHandsOverCompleteLines) {
    HelperSandbox sandbox;
    sandbox.InstallHelper("printf 'one\\n\\ntwo\\nunfinished'; exit 3");
    std::vector<std::string> lines;
    const pid_t child =
        run_helper({"x", "shares"}, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_GT(child, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "two"}));
    EXPECT_EQ(wait_child(child), 3);
}

// A run whose output could not be read to its end fails: the helper is reaped and the run
// answers -1, so that a listing cut short is not taken for a complete one.
TEST(HelperProcessTest, RunFailsWhenReadingTheOutputFails) {
    HelperSandbox sandbox;
    FailingPipeRead failing(sandbox.file("replaced"));
    // The helper breaks the read end only once the first line has reached the callback, so that
    // a busy machine cannot leave it unread in the pipe when the read end goes.
    const std::string seen = sandbox.file("seen");
    sandbox.InstallHelper("trap '' PIPE; echo first; n=0; while [ ! -e '" + seen +
                          "' ] && [ $n -lt 500 ]; do sleep 0.01; n=$((n + 1)); done; " +
                          failing.ShellLine() + "; echo second; exit 0");
    std::vector<std::string> lines;
    const pid_t child = run_helper({"x", "shares"}, [&](const std::string& line) {
        lines.push_back(line);
        if (line == "first") {
            const int marker = ::open(seen.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(marker, 0);
            ::close(marker);
        }
    });
    EXPECT_TRUE(failing.Replaced());
    EXPECT_EQ(child, -1);
    EXPECT_EQ(wait_child(child), -1);
    EXPECT_EQ(lines, std::vector<std::string>{"first"});
}

TEST(HelperProcessTest, LongLinesReachTheCallbackWhole) {
    HelperSandbox sandbox;
    sandbox.InstallHelper(
        "head -c 5000 /dev/zero | tr '\\0' b; echo; head -c 70000 /dev/zero | tr '\\0' c; echo; "
        "echo end");
    std::vector<std::string> lines;
    const pid_t child = run_helper({}, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(5000, 'b'));
    EXPECT_EQ(lines[1], std::string(70000, 'c'));
    EXPECT_EQ(lines[2], "end");
    EXPECT_EQ(wait_child(child), 0);
}

TEST(HelperProcessTest, ManyLinesBeyondSixtyFourKibibytes) {
    HelperSandbox sandbox;
    sandbox.InstallHelper("seq 1 30000");
    size_t count = 0;
    bool inOrder = true;
    const pid_t child = run_helper({"x"}, [&](const std::string& line) {
        ++count;
        inOrder = inOrder && line == std::to_string(count);
    });
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(count, 30000u);
    EXPECT_TRUE(inOrder);
}

TEST(HelperProcessTest, EnvironmentIsPassedOrInherited) {
    HelperSandbox sandbox;
    sandbox.InstallHelper("echo \"[$HELPER_TEST_VALUE][$HELPER_TEST_OTHER]\"");
    ::setenv("HELPER_TEST_OTHER", "own", 1);
    std::vector<std::string> lines;
    auto collect = [&](const std::string& line) { lines.push_back(line); };
    const std::vector<std::string> environment = {"HELPER_TEST_VALUE=given"};
    EXPECT_EQ(wait_child(run_helper({"x"}, collect, &environment)), 0);
    ::setenv("HELPER_TEST_VALUE", "inherited", 1);
    EXPECT_EQ(wait_child(run_helper({"x"}, collect)), 0);
    ::unsetenv("HELPER_TEST_VALUE");
    ::unsetenv("HELPER_TEST_OTHER");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[given][]");
    EXPECT_EQ(lines[1], "[inherited][own]");
}

TEST(HelperProcessTest, RunWithoutCallbackReturnsAtOnce) {
    HelperSandbox sandbox;
    const std::string marker = sandbox.file("ran");
    sandbox.InstallHelper("sleep 0.2; echo ignored; : > '" + marker + "'; exit 4");
    const pid_t child = run_helper({"x"}, nullptr);
    ASSERT_GT(child, 0);
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);  // still sleeping
    EXPECT_EQ(wait_child(child), 4);
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0);
}

TEST(HelperProcessTest, WaitChildOfNoneOrOfAKilledChild) {
    EXPECT_EQ(wait_child(-1), -1);
    HelperSandbox sandbox;
    sandbox.InstallHelper("kill -9 $$");
    EXPECT_EQ(wait_child(run_helper({"x"}, nullptr)), -1);
    std::string out;
    EXPECT_FALSE(helper_query(out, {"x"}));
}

TEST(HelperProcessTest, CallbackThatThrowsLeavesNoChildBehind) {
    HelperSandbox sandbox;
    sandbox.InstallHelper("echo a; echo b");
    EXPECT_THROW((void)run_helper({"x"}, [](const std::string&) { throw 5; }), int);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Common
