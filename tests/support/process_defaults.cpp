#include "tests/support/process_defaults.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/power.h"

namespace TestSupport {
namespace {

std::optional<Sandbox> g_processSandbox;
std::optional<Sandbox> g_toolStubs;

const char* ActionText(Platform::PowerAction action) {
    return action == Platform::PowerAction::kReboot ? "restart" : "power off";
}

// The power seam of the tests: no command runs and the running test fails, whatever thread
// asks. EndProcess throws instead of ending the process.
class RefusingPowerSeam final : public Platform::PowerSeam {
public:
    void RunCommand(Platform::PowerAction action) override {
        ADD_FAILURE() << "the test asked to " << ActionText(action)
                      << " the machine without a power recorder installed; a test that means to"
                         " do so installs a Platform::PowerRecorder with a"
                         " Platform::ScopedPowerSeam";
    }

    [[noreturn]] void EndProcess(int status) override {
        ADD_FAILURE() << "the test asked to end the process (status " << status
                      << ") through the power seam without a power recorder installed";
        throw PowerSeamRefused("the power seam refused to end the test process");
    }
};

RefusingPowerSeam g_refusingSeam;

void PointRootAtProcessSandbox() {
    ::setenv("CORVALEN_ROOT", g_processSandbox->path().c_str(), 1);
}

// Fails a test that leaves the path root or the power seam changed, and sets both back, so
// that the tests after it still run in the sandbox and cannot restart the machine.
class DefaultsKeeper final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        const char* root = std::getenv("CORVALEN_ROOT");
        if (root == nullptr || g_processSandbox->path() != root) {
            ADD_FAILURE() << "the test left CORVALEN_ROOT "
                          << (root != nullptr ? "at \"" + std::string(root) + "\"" : "unset")
                          << " instead of the process sandbox " << g_processSandbox->path()
                          << " (use TestSupport::ScopedRoot)";
            PointRootAtProcessSandbox();
        }
        if (&Platform::GetPowerSeam() != &g_refusingSeam) {
            ADD_FAILURE() << "the test left its own power seam installed"
                             " (use Platform::ScopedPowerSeam)";
            Platform::SetPowerSeam(&g_refusingSeam);
        }
    }
};

void PinTexts() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C.UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
}

// The sandbox of the process. A death test's child is a new run of the executable that ends
// without unwinding, so the sandboxes it makes would stay behind: it makes them all inside the
// root it inherits from its parent, which removes them with its own.
void MakeProcessSandbox() {
    const char* inherited = std::getenv("CORVALEN_ROOT");
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (deathTestChild && inherited != nullptr && *inherited != '\0')
        ::setenv("TMPDIR", inherited, 1);
    g_processSandbox.emplace();
}

// The outside tools that tests run see only the disks and images the test names:
// - libblkid (blkid, mount, mkfs.*, e2fsck, wipefs, ...) keeps no cache and reads no
//   configuration of the machine: its cache of the machine's devices would have it verify them
//   (open the machine's disks) and record the test's images for the next tool;
// - programs that read the firmware tables (parted runs dmidecode to tell an Apple computer)
//   find a stand-in first on PATH that answers as a machine without tables does.
// Set in the environment of the process, so every tool started by any means inherits it.
void KeepToolsOffTheMachine() {
    ::setenv("BLKID_FILE", "/dev/null", 1);
    ::setenv("BLKID_CONF", "/dev/null", 1);
    g_toolStubs.emplace();
    g_toolStubs->WriteScript("dmidecode", "exit 1");
    const char* path = std::getenv("PATH");
    const std::string search =
        g_toolStubs->path() + ":" + (path != nullptr && *path != '\0' ? path : "/usr/bin:/bin");
    ::setenv("PATH", search.c_str(), 1);
}

}  // namespace

const Sandbox& ProcessSandbox() {
    return *g_processSandbox;
}

void SetUpTestProcess() {
    PinTexts();
    MakeProcessSandbox();
    PointRootAtProcessSandbox();
    KeepToolsOffTheMachine();
    Platform::SetPowerSeam(&g_refusingSeam);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DefaultsKeeper);
}

}  // namespace TestSupport
