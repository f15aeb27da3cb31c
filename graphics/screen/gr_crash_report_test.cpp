// The crash report: a faulting child (with the display open) reports the fault address and the
// instruction pointer that gdb shows for the same fault; the stack dump stays within the
// thread's stack and stops after 32 words; memory that is not mapped is not read.
#include "graphics/screen/gr_crash_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "graphics/display/testing/open_display.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using TestSupport::Sandbox;
using TestSupport::Shell;

constexpr uintptr_t kFaultAddress = 0x10;

std::string SelfPath() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// The report written into a pipe-free temporary file.
std::string Report(const GrCrashRegisters& registers, const GrStackBounds& stack) {
    Sandbox box;
    const std::string path = box.File("report");
    FILE* file = std::fopen(path.c_str(), "w+");
    int probe[2];
    EXPECT_EQ(::pipe2(probe, O_CLOEXEC | O_NONBLOCK), 0);
    GrWriteCrashReport(::fileno(file), registers, stack, probe[0], probe[1]);
    std::fclose(file);
    ::close(probe[0]);
    ::close(probe[1]);
    return TestSupport::ReadFile(path);
}

// The hexadecimal value after `name=0x` in the report.
uint64_t Field(const std::string& report, const std::string& name) {
    std::smatch match;
    if (!std::regex_search(report, match, std::regex(name + "=0x([0-9A-F]+)"))) {
        ADD_FAILURE() << name << " missing in:\n" << report;
        return 0;
    }
    return std::stoull(match[1].str(), nullptr, 16);
}

// The words of the report's section that starts with `title`, up to the next title.
std::vector<std::string> Section(const std::string& report, const std::string& title) {
    const size_t start = report.find(title + ":");
    std::vector<std::string> words;
    if (start == std::string::npos) {
        return words;
    }
    size_t end = report.find(':', start + title.size() + 1);
    // Back to the start of the line holding the next title.
    end = end == std::string::npos ? report.size() : report.rfind('\n', end);
    std::string body = report.substr(start + title.size() + 1, end - start - title.size() - 1);
    size_t at = 0;
    while (at < body.size()) {
        const size_t from = body.find_first_not_of(" \n", at);
        if (from == std::string::npos) {
            break;
        }
        const size_t to = std::min(body.find_first_of(" \n", from), body.size());
        words.push_back(body.substr(from, to - from));
        at = to;
    }
    return words;
}

// Run only as a child: opens the display on the stand-ins and writes to an unmapped address.
TEST(GrCrashChild, DISABLED_FaultsWithTheDisplayOpen) {
    gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48));
    ASSERT_TRUE(display.opened);
    display.console.EchoChanges(STDERR_FILENO);
    *reinterpret_cast<volatile int*>(kFaultAddress) = 1;
}

TEST(GrCrashReport, FaultingChildShowsWhatGdbShows) {
    CORVALEN_REQUIRE_TOOL("gdb");
    CORVALEN_REQUIRE_TOOL("setarch");
    Sandbox box;
    // The child's own sandbox goes below ours: it ends without removing it.
    const std::string child = "'" + SelfPath() +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=GrCrashChild.DISABLED_FaultsWithTheDisplayOpen";
    std::string report;
    // Without address randomisation, as under gdb, so that the code lies at the same place.
    EXPECT_NE(Shell("TMPDIR='" + box.path() + "' setarch \"$(uname -m)\" -R " + child +
                        " 2>&1 >/dev/null",
                    &report),
              0);
    std::string debugger;
    ASSERT_EQ(Shell("TMPDIR='" + box.path() +
                        "' gdb -batch -nx --readnever -ex run "
                        "-ex 'p/x $_siginfo._sifields._sigfault.si_addr' -ex 'p/x $pc' --args '" +
                        SelfPath() +
                        "' --gtest_also_run_disabled_tests "
                        "--gtest_filter=GrCrashChild.DISABLED_FaultsWithTheDisplayOpen 2>&1",
                    &debugger),
              0)
        << debugger;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(debugger, match,
                                  std::regex(R"(\$1 = 0x([0-9a-f]+)\s+\$2 = 0x([0-9a-f]+))")))
        << debugger;
    const uint64_t gdbAddress = std::stoull(match[1].str(), nullptr, 16);
    const uint64_t gdbPc = std::stoull(match[2].str(), nullptr, 16);
    EXPECT_EQ(gdbAddress, kFaultAddress);

    ASSERT_NE(report.find("\033[H\033[2J"), std::string::npos) << report;
    EXPECT_EQ(Field(report, "Segmentation fault, addr"), gdbAddress) << report;
    EXPECT_EQ(Field(report, "RIP"), gdbPc) << report;
    // The console was given back before the report (the recorded console says so): the
    // keyboard's translating mode, the text mode and automatic switching.
    for (const char* change : {"console: keyboard mode 1\n", "console: console mode 0\n",
                               "console: switching mode 0\n"}) {
        EXPECT_LT(report.find(change), report.find("Segmentation fault")) << report;
    }
    EXPECT_FALSE(Section(report, "Code").empty()) << report;
    EXPECT_FALSE(Section(report, "Stack").empty()) << report;
}

TEST(GrCrashReport, StackStopsAfter32WordsAndWithinTheThreadsStack) {
    std::vector<uint64_t> stack(64);
    for (size_t i = 0; i < stack.size(); ++i) {
        stack[i] = 0x1000 + i;
    }
    const auto low = reinterpret_cast<uintptr_t>(stack.data());
    GrCrashRegisters registers;
    registers.rsp = low;
    std::vector<std::string> words =
        Section(Report(registers, GrStackBounds{low, low + 64 * 8}), "Stack");
    ASSERT_EQ(words.size(), 32u);
    EXPECT_EQ(words.front(), "0000000000001000");
    EXPECT_EQ(words.back(), "000000000000101F");
    // The thread's stack ends after 5 words: no word beyond it.
    words = Section(Report(registers, GrStackBounds{low, low + 5 * 8}), "Stack");
    EXPECT_EQ(words.size(), 5u);
}

TEST(GrCrashReport, UnmappedMemoryIsNotRead) {
    // A page mapped without any access: a report that read it would fault itself. (A page
    // unmapped again would do as well, were it not that another thread of the process, such as
    // a sanitizer's, may map something there before the report runs.)
    const long page = ::sysconf(_SC_PAGESIZE);
    void* gone =
        ::mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    const auto address = reinterpret_cast<uintptr_t>(gone);
    GrCrashRegisters registers;
    registers.faultAddress = address;
    registers.rip = address;
    registers.rsp = address;
    registers.rbp = address;
    const std::string report =
        Report(registers, GrStackBounds{address, address + static_cast<uintptr_t>(page)});
    EXPECT_TRUE(Section(report, "Code").empty()) << report;
    EXPECT_TRUE(Section(report, "Backtrace").empty()) << report;
    EXPECT_TRUE(Section(report, "Stack").empty()) << report;
    EXPECT_EQ(Field(report, "RIP"), address);
    ::munmap(gone, static_cast<size_t>(page));
}

TEST(GrCrashReport, BacktraceFollowsTheFrameRecordsUpTheStack) {
    // Three frame records, each pointing at the next one further up, the last at one below.
    std::vector<uint64_t> stack(16, 0);
    const auto at = [&](size_t i) { return reinterpret_cast<uintptr_t>(&stack[i]); };
    stack[2] = at(6);
    stack[3] = 0xAAAA;
    stack[6] = at(10);
    stack[7] = 0xBBBB;
    stack[10] = at(0);
    stack[11] = 0xCCCC;
    GrCrashRegisters registers;
    registers.rbp = at(2);
    registers.rsp = at(0);
    const std::vector<std::string> frames =
        Section(Report(registers, GrStackBounds{at(0), at(0) + 16 * 8}), "Backtrace");
    const std::vector<std::string> expected = {"[", "0x000000000000AAAA", "]",
                                               "[", "0x000000000000BBBB", "]",
                                               "[", "0x000000000000CCCC", "]"};
    EXPECT_EQ(frames, expected);
}

}  // namespace CORVALEN_UNIT
}  // namespace
