/*
 * Checks both ends of a fatal error and the messages that return. Where the test must go on,
 * ScopedFatalCatcher and FatalMessage capture the text; where the program must end, a death test
 * runs the statement in a child process and matches its error output. The hooks and the trace
 * level are program-wide, so tests that change them in this process put the old values back.
 */
#include "toolkit/core/fx_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "toolkit/testing/fatal_catcher.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::FatalMessage;
using ToolkitTesting::ScopedFatalCatcher;

TEST(FatalErrorTest, AnInstalledHandlerGetsTheFormattedTextAndMayStopTheOperation) {
    ScopedFatalCatcher catcher;
    EXPECT_EQ(FatalMessage([] { fxerror("%s::setFont: NULL font %d.\n", "FXLabel", 7); }),
              "FXLabel::setFont: NULL font 7.\n");
    EXPECT_EQ(FatalMessage([] { fxassertfail("size > 0", "fx_dict.cpp", 42); }),
              "fx_dict.cpp:42: FXASSERT(size > 0) failed.\n");
}

TEST(FatalErrorTest, ReachesTheHandlerFromAWorkerThread) {
    ScopedFatalCatcher catcher;
    std::string message;
    // FatalMessage runs inside the worker because an exception cannot cross a thread's boundary:
    // one that escaped would end the program. The catcher was installed on the main thread, which
    // shows that the handler is not per thread.
    std::thread worker([&] { message = FatalMessage([] { fxerror("worker %d\n", 2); }); });
    // The join makes the worker's write to `message` visible before it is read.
    worker.join();
    EXPECT_EQ(message, "worker 2\n");
}

TEST(FatalErrorTest, InstallingReturnsTheHandlerAndStepReplaced) {
    auto first = [](const char*) {};
    auto second = [](const char*) {};
    const FXFatalHandler before = fxsetfatalhandler(first);
    EXPECT_EQ(fxsetfatalhandler(second), static_cast<FXFatalHandler>(first));
    // Checks the second handler and restores the original in one call.
    EXPECT_EQ(fxsetfatalhandler(before), static_cast<FXFatalHandler>(second));
    auto step = [] {};
    const FXShutdownStep previous = fxsetshutdownstep(step);
    EXPECT_EQ(fxsetshutdownstep(previous), static_cast<FXShutdownStep>(step));
}

// A handler of an upper layer stops its work and returns: the program still ends, through the
// shutdown step, the message and abort, in this order.
void StopDiskWork(const char*) {
    std::fputs("disk work stopped\n", stderr);
}
void RestoreConsole() {
    std::fputs("console restored\n", stderr);
}

TEST(FatalErrorDeathTest, AHandlerThatReturnsDoesNotKeepTheProgramGoing) {
    // The hooks are set inside the statement, so they change only the child process and need no
    // restoring.
    EXPECT_DEATH(
        {
            fxsetfatalhandler(&StopDiskWork);
            fxsetshutdownstep(&RestoreConsole);
            fxerror("FXStream::open: stream is already open.\n");
        },
        "disk work stopped\nconsole restored\nFXStream::open: stream is already open.\n");
}

TEST(FatalErrorDeathTest, WithoutAHandlerTheDefaultShutsDownPrintsAndAborts) {
    // The expected text is a regular expression, hence the escaped parentheses around the
    // assertion. The null handler makes sure that only the default path runs.
    EXPECT_DEATH(
        {
            fxsetfatalhandler(nullptr);
            fxsetshutdownstep(&RestoreConsole);
            fxassertfail("count >= 0", "fx_list.cpp", 9);
        },
        "console restored\nfx_list.cpp:9: FXASSERT\\(count >= 0\\) failed.\n");
}

TEST(MessageChannelTest, WarningsAndNotesPrintAndReturn) {
    testing::internal::CaptureStderr();
    fxwarning("%s:%d: illegal key name.\n", "a.ini", 3);
    fxnote("note %u\n", 5u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a.ini:3: illegal key name.\nnote 5\n");
}

TEST(MessageChannelTest, TracesPrintOnlyBelowTheTraceLevel) {
    const int32_t before = fxgettracelevel();
    // Relies on no earlier test in this process leaving another level behind.
    EXPECT_EQ(before, 0);
    testing::internal::CaptureStderr();
    fxtracef(0, "level 0 at 0\n");
    fxsettracelevel(2);
    fxtracef(1, "level 1 at 2\n");
    fxtracef(2, "level 2 at 2\n");
    // Negative levels are below the threshold too, so of the four traces only levels 1 and -1
    // print.
    fxtracef(-1, "level -1 at 2\n");
    // Restored before the check, so the level is back even if the comparison fails.
    fxsettracelevel(before);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "level 1 at 2\nlevel -1 at 2\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
