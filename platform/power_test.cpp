#include "platform/power.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/path_root.h"
#include "tests/support/sandbox.h"

namespace Platform {
namespace {
namespace CORVALEN_UNIT {

TEST(PowerTest, CommandsAreAbsolutePaths) {
    EXPECT_STREQ(PowerCommand(PowerAction::kReboot), "/sbin/reboot");
    EXPECT_STREQ(PowerCommand(PowerAction::kPowerOff), "/sbin/poweroff");
}

TEST(PowerTest, RecorderIsInstalledAndRemoved) {
    PowerSeam& before = GetPowerSeam();
    PowerRecorder recorder;
    {
        ScopedPowerSeam scope(recorder);
        EXPECT_EQ(&GetPowerSeam(), &recorder);
        GetPowerSeam().RunCommand(PowerAction::kPowerOff);
        EXPECT_THROW(GetPowerSeam().EndProcess(1), PowerRecorder::ProcessEnded);
    }
    EXPECT_EQ(&GetPowerSeam(), &before);
    EXPECT_EQ(recorder.Actions(), std::vector<PowerAction>{PowerAction::kPowerOff});
    EXPECT_EQ(recorder.EndStatuses(), std::vector<int>{1});
}

// The default seam runs the command found under the path root, by its path, without a shell.
// The sandbox holds a script in place of the command; the test refuses to go on unless the
// command resolves into the sandbox, so the machine's own command is never run.
TEST(PowerTest, DefaultSeamRunsTheCommandUnderThePathRoot) {
    TestSupport::Sandbox box;
    const std::string marker = box.File("ran");
    for (const char* name : {"reboot", "poweroff"}) {
        box.WriteScript(std::string("sbin/") + name,
                        std::string("echo \"") + name + " $# $0\" >> '" + marker + "'");
    }
    TestSupport::ScopedRoot root(box.path());
    ASSERT_EQ(ResolvePath(PowerCommand(PowerAction::kReboot)), box.File("sbin/reboot"));
    ASSERT_EQ(ResolvePath(PowerCommand(PowerAction::kPowerOff)), box.File("sbin/poweroff"));
    PowerSeam* const testSeam = SetPowerSeam(nullptr);  // the default is in force
    ASSERT_NE(&GetPowerSeam(), testSeam);

    GetPowerSeam().RunCommand(PowerAction::kReboot);
    GetPowerSeam().RunCommand(PowerAction::kPowerOff);
    SetPowerSeam(testSeam);

    EXPECT_EQ(box.ReadFile("ran"), "reboot 0 " + box.File("sbin/reboot") + "\npoweroff 0 " +
                                       box.File("sbin/poweroff") + "\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Platform
