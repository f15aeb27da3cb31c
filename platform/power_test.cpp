#include "platform/power.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/path_root.h"

namespace Platform {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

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
    char pattern[] = "/tmp/corvalen-power-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    ASSERT_EQ(::mkdir((root + "/sbin").c_str(), 0755), 0);
    const std::string marker = root + "/ran";
    for (const char* name : {"reboot", "poweroff"}) {
        const std::string script = root + "/sbin/" + name;
        std::ofstream(script) << "#!/bin/sh\necho \"" << name << " $# $0\" >> '" << marker << "'\n";
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    const char* old = std::getenv("CORVALEN_ROOT");
    const std::string oldRoot = old != nullptr ? old : "";
    ASSERT_EQ(::setenv("CORVALEN_ROOT", root.c_str(), 1), 0);
    const std::string resolved = ResolvePath(PowerCommand(PowerAction::kReboot));
    ASSERT_EQ(resolved, root + "/sbin/reboot");
    ASSERT_EQ(ResolvePath(PowerCommand(PowerAction::kPowerOff)), root + "/sbin/poweroff");
    ASSERT_EQ(SetPowerSeam(nullptr), nullptr);  // the default is in force

    GetPowerSeam().RunCommand(PowerAction::kReboot);
    GetPowerSeam().RunCommand(PowerAction::kPowerOff);

    if (old != nullptr) {
        ::setenv("CORVALEN_ROOT", oldRoot.c_str(), 1);
    } else {
        ::unsetenv("CORVALEN_ROOT");
    }
    EXPECT_EQ(ReadFile(marker),
              "reboot 0 " + root + "/sbin/reboot\npoweroff 0 " + root + "/sbin/poweroff\n");
    (void)std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
}  // namespace Platform
