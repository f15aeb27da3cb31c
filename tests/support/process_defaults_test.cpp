#include "tests/support/process_defaults.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unistd.h>

#include <sys/stat.h>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/platform_services.h"
#include "platform/path_root.h"
#include "platform/power.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace TestSupport {
namespace {
namespace CORVALEN_UNIT {

constexpr const char* kMarkerVariable = "CORVALEN_TEST_POWER_MARKER";

std::string SelfPath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// Runs tests of the ProcessDefaultsChild suite (disabled, so that they run only here) in a child
// process of this program; returns its exit status and what it printed.
int RunChild(const std::string& tests, std::string* output, const std::string& environment = "") {
    std::string filter;
    for (size_t start = 0; start <= tests.size();) {
        const size_t end = std::min(tests.find(':', start), tests.size());
        filter += (filter.empty() ? "" : ":") + std::string("ProcessDefaultsChild.DISABLED_") +
                  tests.substr(start, end - start);
        start = end + 1;
    }
    return Shell(environment + " '" + SelfPath() +
                     "' --gtest_also_run_disabled_tests --gtest_filter=" + filter + " 2>&1",
                 output);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(ProcessDefaults, RootIsTheProcessSandbox) {
    ASSERT_NE(std::getenv("CORVALEN_ROOT"), nullptr);
    EXPECT_EQ(std::getenv("CORVALEN_ROOT"), ProcessSandbox().path());
    EXPECT_EQ(Platform::ResolvePath("/dev/sda"), ProcessSandbox().path() + "/dev/sda");
    EXPECT_TRUE(ProcessSandbox().IsDir(""));
}

TEST(ProcessDefaults, TextsAreFixed) {
    EXPECT_STREQ(std::getenv("TZ"), "UTC");
    EXPECT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    EXPECT_STREQ(icu::Locale::getDefault().getName(), "en_US");
    icu::UnicodeString zone;
    std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault())->getID(zone);
    EXPECT_TRUE(zone == icu::UnicodeString(u"UTC"));
    std::string date;
    ASSERT_EQ(Shell("date -d @0 +%H:%Z", &date), 0);  // tools the tests run see them too
    EXPECT_EQ(date, "00:UTC\n");
}

// The paths that only a look at the machine itself opens: libblkid's cache and configuration
// of the machine's devices, the list of its partitions, and the firmware tables.
bool LooksAtTheMachine(const std::string& path) {
    for (const char* exact : {"/etc/blkid.conf", "/proc/partitions", "/sys/block", "/dev/mem"}) {
        if (path == exact)
            return true;
    }
    for (const char* prefix : {"/run/blkid/", "/etc/blkid.tab", "/proc/lvm/", "/sys/firmware/"}) {
        if (path.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// Tools that tests run as oracles, in the environment the test main gives them, open the image
// named and nothing of the machine: blkid (and every tool built on libblkid) keeps no cache of
// the machine's disks, and parted's look at the firmware tables (it runs dmidecode to tell an
// Apple computer) reaches a stand-in instead.
TEST(ProcessDefaults, ToolsOpenNothingOfTheMachine) {
    CORVALEN_REQUIRE_TOOL("strace");
    const Sandbox box;
    const std::string image = box.MakeImage("disk.img", 8 << 20);
    const std::string volume = box.MakeImage("volume.img", 8 << 20);
    ASSERT_EQ(Shell(ToolCommand("mkfs.fat -n TOOLS '" + volume + "' >/dev/null 2>&1")), 0);
    const struct {
        const char* tool;
        std::string command;
    } cases[] = {
        {"blkid", "blkid -o value -s LABEL '" + volume + "'"},
        {"e2fsck", "e2fsck -n '" + volume + "'"},
        {"parted", "parted -s '" + image + "' mklabel gpt print"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (!HaveTool(c.tool)) {
            if (InCi())
                ADD_FAILURE() << c.tool << " is missing";
            continue;
        }
        const std::string log = box.File(std::string(c.tool) + ".trace");
        std::string output;
        (void)Shell(ToolCommand("strace -f -qq -o '" + log + "' -e trace=openat,open " + c.command +
                                " 2>&1"),
                    &output);
        std::ifstream trace(log);
        ASSERT_TRUE(trace.good()) << output;
        std::vector<std::string> opened;
        for (std::string line; std::getline(trace, line);) {
            const size_t open = line.find('"');
            const size_t close = line.find('"', open + 1);
            if (open == std::string::npos || close == std::string::npos)
                continue;
            const std::string path = line.substr(open + 1, close - open - 1);
            if (LooksAtTheMachine(path))
                opened.push_back(path);
        }
        EXPECT_EQ(opened, std::vector<std::string>()) << output;
    }
}

TEST(ProcessDefaults, PowerSeamFailsTheTestInsteadOfActing) {
    EXPECT_NONFATAL_FAILURE(Platform::GetPowerSeam().RunCommand(Platform::PowerAction::kReboot),
                            "asked to restart the machine without a power recorder installed");
    EXPECT_NONFATAL_FAILURE(Platform::GetPowerSeam().RunCommand(Platform::PowerAction::kPowerOff),
                            "asked to power off the machine");
    bool refused = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                Platform::GetPowerSeam().EndProcess(1);
            } catch (const PowerSeamRefused&) {
                refused = true;
            }
        },
        "asked to end the process (status 1)");
    EXPECT_TRUE(refused);
}

// The whole path in a process of its own: a test that restarts the machine without a recorder
// fails, and the command that the default seam would run (a script in the sandbox root that
// leaves a marker) does not run. The control case shows that the marker would tell.
TEST(ProcessDefaults, RebootWithoutRecorderFailsTheTestAndRunsNothing) {
    const struct {
        const char* test;
        bool marker;
        const char* said;
    } cases[] = {
        {"RebootWithoutRecorder", false, "asked to restart the machine without a power recorder"},
        {"RebootThroughTheDefaultSeam", true, ""},
    };
    for (const auto& c : cases) {
        Sandbox box;
        const std::string marker = box.File("marker");
        std::string output;
        EXPECT_NE(RunChild(c.test, &output, std::string(kMarkerVariable) + "='" + marker + "'"), 0)
            << c.test << ":\n"
            << output;
        EXPECT_EQ(Exists(marker), c.marker) << c.test << ":\n" << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << c.test << ":\n" << output;
    }
}

TEST(ProcessDefaults, EveryProcessHasAFreshSandboxRemovedAtItsEnd) {
    std::string first;
    std::string second;
    ASSERT_EQ(RunChild("ReportSandbox", &first), 0) << first;
    ASSERT_EQ(RunChild("ReportSandbox", &second), 0) << second;
    const auto path = [](const std::string& output) {
        const size_t at = output.find("sandbox=");
        return at == std::string::npos ? std::string()
                                       : output.substr(at + 8, output.find('\n', at) - at - 8);
    };
    ASSERT_FALSE(path(first).empty()) << first;
    EXPECT_NE(path(first), path(second));
    EXPECT_NE(path(first), ProcessSandbox().path());
    EXPECT_FALSE(Exists(path(first)));
    EXPECT_FALSE(Exists(path(second)));
}

// A test that leaves the root or the power seam changed fails; the next test finds both set back.
TEST(ProcessDefaults, TestsThatLeaveDefaultsChangedFail) {
    const struct {
        const char* test;
        const char* said;
    } cases[] = {
        {"LeavesRootUnset", "left CORVALEN_ROOT unset"},
        {"LeavesRootElsewhere", "left CORVALEN_ROOT at \"/elsewhere\""},
        {"LeavesPowerSeamInstalled", "left its own power seam installed"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_NE(RunChild(std::string(c.test) + ":FindsTheDefaults", &output), 0) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << c.test << ":\n" << output;
        EXPECT_NE(output.find("[  FAILED  ] ProcessDefaultsChild.DISABLED_" + std::string(c.test)),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("[       OK ] ProcessDefaultsChild.DISABLED_FindsTheDefaults"),
                  std::string::npos)
            << output;
    }
}

// The tests above run these in child processes.

TEST(ProcessDefaultsChild, DISABLED_RebootWithoutRecorder) {
    ProcessSandbox().WriteScript("sbin/reboot", std::string("touch \"$") + kMarkerVariable + "\"");
    Common::Reboot();
}

TEST(ProcessDefaultsChild, DISABLED_RebootThroughTheDefaultSeam) {
    ProcessSandbox().WriteScript("sbin/reboot", std::string("touch \"$") + kMarkerVariable + "\"");
    Platform::SetPowerSeam(nullptr);
    Common::Reboot();
}

TEST(ProcessDefaultsChild, DISABLED_ReportSandbox) {
    std::string listing;
    ASSERT_EQ(Shell("ls -A '" + ProcessSandbox().path() + "'", &listing), 0);
    EXPECT_EQ(listing, "");
    EXPECT_EQ(std::getenv("CORVALEN_ROOT"), ProcessSandbox().path());
    std::printf("sandbox=%s\n", ProcessSandbox().path().c_str());
}

TEST(ProcessDefaultsChild, DISABLED_LeavesRootUnset) {
    ::unsetenv("CORVALEN_ROOT");
}

TEST(ProcessDefaultsChild, DISABLED_LeavesRootElsewhere) {
    ::setenv("CORVALEN_ROOT", "/elsewhere", 1);
}

TEST(ProcessDefaultsChild, DISABLED_LeavesPowerSeamInstalled) {
    static Platform::PowerRecorder recorder;
    Platform::SetPowerSeam(&recorder);
}

TEST(ProcessDefaultsChild, DISABLED_FindsTheDefaults) {
    EXPECT_EQ(std::getenv("CORVALEN_ROOT"), ProcessSandbox().path());
    EXPECT_NONFATAL_FAILURE(Platform::GetPowerSeam().RunCommand(Platform::PowerAction::kReboot),
                            "without a power recorder installed");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace TestSupport
