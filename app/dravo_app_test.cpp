// The program from start to end: main's exit status with the layer's shutdown on every path,
// the development program's refusal of the path root "/", and a run of the development program
// under strace that reaches only its sandbox and opens no disk before the local computer is.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/dravo_app.h"
#include "app/shell/fxq_cv_shell_window.h"
#include "common/error.h"
#include "disk_admin/api/da_life_cycle.h"
#include "graphics/display/testing/open_display.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/testing/scoped_env.h"

namespace {
namespace CORVALEN_UNIT {

enum class Ending { kNoDisplay, kRunFails, kError, kWindowClosed };

// What an application saw; it outlives the application.
struct Seen {
    int destroyed = 0;
    bool layerWasUp = false;
    bool layerDown = false;
    bool closed = false;
};

// The application with the ending a case asks for; it records its destroy calls and whether the
// layer was up before them and shut down by them.
class ScriptedDravoApp : public DravoApp {
public:
    ScriptedDravoApp(Ending ending, Seen& seen) : seen_(seen), ending_(ending) {}

    void init(int32_t& argc, char** argv) override {
        // Without the toolkit's initialisation the display stays closed.
        if (ending_ != Ending::kNoDisplay) {
            DravoApp::init(argc, argv);
        }
    }
    int32_t run() override {
        switch (ending_) {
            case Ending::kRunFails:
                return -1;
            case Ending::kError:
                throw Common::Error(0, 0x70001);
            default:
                return DravoApp::run();
        }
    }
    void destroy() override {
        ++seen_.destroyed;
        seen_.layerWasUp = seen_.layerWasUp || da_is_initialized();
        DravoApp::destroy();
        seen_.layerDown = !da_is_initialized();
    }
    // The user closes the main window as soon as the loop waits for input.
    void runOneEvent() override {
        FXMainWindow* window = getMainWindow();
        if (!seen_.closed && window != nullptr && !peekEvent()) {
            seen_.closed = true;
            (void)window->handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
        }
        DravoApp::runOneEvent();
    }

private:
    Seen& seen_;
    Ending ending_;
};

struct EndingCase {
    const char* name;
    Ending ending;
    int32_t status;
    bool layerStarted;
};

TEST(DravoAppMain, ExitStatusAndShutdownOnEveryPath) {
    const EndingCase cases[] = {
        {"display not opened", Ending::kNoDisplay, 1, false},
        {"run answers -1", Ending::kRunFails, 1, true},
        {"an error leaves run", Ending::kError, 1, true},
        {"the main window is closed", Ending::kWindowClosed, 0, true},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const gr_testing::OpenDisplay display(Platform::FramebufferMode::Standard(16, 320, 240),
                                              gr_testing::MouseSource::kKernel, false);
        const ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
        Seen seen;
        std::string name = "corvalen";
        std::string defaults = "-defaults";
        char* argv[] = {name.data(), defaults.data(), nullptr};
        const int32_t status =
            RunProgram([&] { return std::make_unique<ScriptedDravoApp>(c.ending, seen); }, 2, argv);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(seen.destroyed, 1);
        EXPECT_EQ(seen.layerWasUp, c.layerStarted);
        EXPECT_TRUE(seen.layerDown);
        EXPECT_EQ(seen.closed, c.ending == Ending::kWindowClosed);
        EXPECT_FALSE(da_is_initialized());
    }
}

// The programs as processes, with the environment given and the sanitizers' leak check off
// (it cannot work under ptrace).
int RunProgramProcess(const std::string& environment, const std::string& program,
                      std::string* output, const std::string& wrapper = std::string()) {
    return TestSupport::Shell(
        TestSupport::ToolCommand(
            "env " + environment +
            " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " + wrapper + " '" +
            program + "' 2>&1"),
        output);
}

TEST(DravoAppMain, TheProgramWithoutAFramebufferEndsWithAFailure) {
    const TestSupport::Sandbox box;
    std::string output;
    const int status =
        RunProgramProcess("CORVALEN_ROOT='" + box.path() + "'", CORVALEN_PROGRAM, &output);
    EXPECT_NE(status, 0) << output;
}

TEST(CorvalenDev, RefusesThePathRootOfTheMachine) {
    const TestSupport::Sandbox box;
    const std::string screen = box.File("screen.png");
    // Unset, empty and spellings of "/".
    for (const char* root : {"", "/", "//", "/.", "/tmp/.."}) {
        SCOPED_TRACE(root);
        std::string output;
        const int status = RunProgramProcess(std::string("CORVALEN_ROOT='") + root +
                                                 "' CORVALEN_FRAMEBUFFER=320x240x16 " +
                                                 "CORVALEN_SCREEN='" + screen + "'",
                                             CORVALEN_DEV_PROGRAM, &output);
        EXPECT_EQ(status, 2) << output;
        EXPECT_NE(output.find("refusing to run with the path root \"/\""), std::string::npos)
            << output;
    }
    std::string output;
    EXPECT_EQ(RunProgramProcess("-u CORVALEN_ROOT CORVALEN_FRAMEBUFFER=320x240x16",
                                CORVALEN_DEV_PROGRAM, &output),
              2)
        << output;
    EXPECT_FALSE(std::ifstream(screen).good()) << "a refused run drew a screen";
}

// The sandbox of scripts/run with its two image disks.
std::string MakeRunSandbox(const TestSupport::Sandbox& box) {
    const std::string root = box.File("root");
    std::string output;
    const int status =
        TestSupport::Shell(TestSupport::ToolCommand(
                               "\"$CORVALEN_SOURCE_DIR/scripts/make-sandbox\" '" + root + "' 2>&1"),
                           &output);
    EXPECT_EQ(status, 0) << output;
    return root;
}

TEST(CorvalenDev, ReachesOnlyItsSandboxAndOpensTheDisksWithTheLocalComputer) {
    CORVALEN_REQUIRE_TOOL("strace");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    const TestSupport::Sandbox box;
    const std::string root = MakeRunSandbox(box);
    box.WriteFile("events",
                  "# as a wizard would, then the user closes the window\n"
                  "open-local\nclose\n");
    const std::string log = box.File("strace.log");
    std::string output;
    const int status = RunProgramProcess(
        "CORVALEN_ROOT='" + root + "' CORVALEN_FRAMEBUFFER=1024x768x16 CORVALEN_SCREEN='" +
            box.File("screen.png") + "' CORVALEN_EVENTS='" + box.File("events") + "'",
        CORVALEN_DEV_PROGRAM, &output,
        "strace -f -qq -s 256 -o '" + log + "' -e trace=%file,write -e signal=none");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("disks 2\n"), std::string::npos) << output;
    EXPECT_TRUE(std::ifstream(box.File("screen.png")).good());

    // Every path of a file call, in order, with the marker the program writes before it opens
    // the local computer.
    std::ifstream trace(log);
    ASSERT_TRUE(trace.good());
    const std::regex quoted("\"((\\\\.|[^\"\\\\])*)\"");
    const std::string prefix = root + "/";
    const std::string disks[] = {root + "/dev/hda", root + "/dev/hdb"};
    bool opening = false;
    bool diskSeen = false;
    std::vector<std::string> outside;
    for (std::string line; std::getline(trace, line);) {
        if (line.find(" write(") != std::string::npos) {
            opening = opening || line.find("opening the local computer") != std::string::npos;
            continue;
        }
        for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted);
             it != std::sregex_iterator(); ++it) {
            const std::string path = (*it)[1].str();
            for (const std::string& disk : disks) {
                if (path.rfind(disk, 0) == 0) {
                    EXPECT_TRUE(opening) << "a disk opened before the local computer: " << line;
                    diskSeen = true;
                }
            }
            const bool system = path.rfind("/dev", 0) == 0 || path.rfind("/proc", 0) == 0 ||
                                path.rfind("/sys", 0) == 0;
            // The stand-in console's pseudo-terminal, and the process's own records that the
            // runtime and the sanitizers read.
            const bool standIn = path == "/dev/ptmx" || path.rfind("/dev/pts/", 0) == 0 ||
                                 path.rfind("/proc/self/", 0) == 0 ||
                                 std::regex_match(path, std::regex("/proc/[0-9]+/(task/[0-9]+/)?"
                                                                   "(maps|stat|status|comm|exe)"));
            if (system && !standIn && path.rfind(prefix, 0) != 0) {
                outside.push_back(line);
            }
        }
    }
    EXPECT_TRUE(opening) << "no marker in the trace";
    EXPECT_TRUE(diskSeen) << "the disks were never opened";
    for (const std::string& line : outside) {
        ADD_FAILURE() << "outside the sandbox: " << line;
    }
}

// Events that bring the program no input event (the Alt key alone, a mouse packet that changes
// nothing) and the script's pauses keep the script going: the loop comes round again by itself,
// and the close at the end is played. A wait lasts at least its time.
TEST(CorvalenDev, EventsWithoutInputAndPausesKeepTheScriptGoing) {
    const TestSupport::Sandbox box;
    box.WriteFile("events",
                  "key 0x38\nkey 0xb8\nmouse 0 0 0\nsleep 300\nwait 700\n"
                  "wait\nclose\n");
    const auto start = std::chrono::steady_clock::now();
    std::string output;
    const int status = RunProgramProcess(
        "CORVALEN_ROOT='" + box.path() + "' CORVALEN_FRAMEBUFFER=1024x768x16 CORVALEN_SCREEN='" +
            box.File("screen.png") + "' CORVALEN_EVENTS='" + box.File("events") + "'",
        CORVALEN_DEV_PROGRAM, &output, "timeout 60");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("the disk-administration layer is shut down"), std::string::npos)
        << output;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    // Not an event: a wait of a negative time, a sleep without one, a word after the time.
    for (const char* bad : {"wait -5\n", "sleep\n", "wait 100 more\n", "sleep 2x\n"}) {
        SCOPED_TRACE(bad);
        box.WriteFile("bad", bad);
        std::string refused;
        EXPECT_EQ(RunProgramProcess("CORVALEN_ROOT='" + box.path() +
                                        "' CORVALEN_FRAMEBUFFER=320x240x16 CORVALEN_EVENTS='" +
                                        box.File("bad") + "'",
                                    CORVALEN_DEV_PROGRAM, &refused),
                  2);
        EXPECT_NE(refused.find("not an event"), std::string::npos) << refused;
    }
}

// scripts/run, the README's run command, from a build: the start page at 1024 x 768 in 16 bits
// equals the reference picture, made once and looked at; the exit keys of scripts/exit-keys.events
// end the program with status 0 through the layer's shutdown.
TEST(CorvalenDev, TheRunScriptShowsTheStartPageAndItsExitKeysEndIt) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("compare");
    const TestSupport::Sandbox box;
    box.WriteFile("close", "close\n");
    const std::string program = CORVALEN_DEV_PROGRAM;
    const std::string build = program.substr(0, program.rfind("/app/"));
    // The events file as a word of the shell.
    const auto run = [&](const std::string& events, std::string* output) {
        return TestSupport::Shell(
            TestSupport::ToolCommand("env BUILD_DIR='" + build + "' SANDBOX_DIR='" +
                                     box.File("run") + "' \"$CORVALEN_SOURCE_DIR/scripts/run\" " +
                                     events + " 2>&1 </dev/null"),
            output);
    };
    std::string output;
    ASSERT_EQ(run("'" + box.File("close") + "'", &output), 0) << output;
    // The whole screen: the maximised window covers it, its frame and shadow beyond the edges.
    std::string differ;
    (void)TestSupport::Shell(
        TestSupport::ToolCommand(
            "compare -metric AE '" + box.File("run/screen.png") +
            "' \"$CORVALEN_SOURCE_DIR/app/testdata/start_page.png\" null: 2>&1"),
        &differ);
    EXPECT_EQ(differ, "0") << "pixels differ from app/testdata/start_page.png; the screen is "
                           << box.File("run/screen.png");

    output.clear();
    EXPECT_EQ(run("\"$CORVALEN_SOURCE_DIR/scripts/exit-keys.events\"", &output), 0) << output;
    EXPECT_NE(output.find("the disk-administration layer is shut down"), std::string::npos)
        << output;
    EXPECT_NE(output.find("exit status: 0"), std::string::npos) << output;
}

// The README's Disk Clone: scripts/run with scripts/clone-demo.events takes the wizard from the
// start page to its end message on the sandbox, and scripts/clone-demo-check finds the new disk
// clean under sfdisk --verify, fsck.fat -n, ntfsfix -n and e2fsck -fn, every partition grown and
// every file as it was.
TEST(CorvalenDev, TheCloneDemoEventsCloneTheSandboxDisk) {
    for (const char* tool : {"sfdisk", "mkfs.fat", "mcopy", "mkntfs", "ntfscp", "ntfscat",
                             "ntfsfix", "mke2fs", "e2fsck", "debugfs", "fsck.fat", "blkid"}) {
        if (!TestSupport::HaveTool(tool)) {
            GTEST_SKIP() << tool << " is missing";
        }
    }
    const TestSupport::Sandbox box;
    const std::string program = CORVALEN_DEV_PROGRAM;
    const std::string build = program.substr(0, program.rfind("/app/"));
    std::string output;
    const int status = TestSupport::Shell(
        TestSupport::ToolCommand("env BUILD_DIR='" + build +
                                 "' \"$CORVALEN_SOURCE_DIR/scripts/clone-demo-check\" '" +
                                 box.File("sandbox") + "' 2>&1 </dev/null"),
        &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("clone-demo-check: all good"), std::string::npos) << output;
}

}  // namespace CORVALEN_UNIT
}  // namespace
