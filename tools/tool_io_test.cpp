// The build tools report input they cannot read and output they cannot write with a failing
// exit status, so that a broken build step never leaves an empty member or a cut-short file
// behind as if all went well.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Shell;

namespace fs = std::filesystem;

std::string Tool(const char* name) {
    const char* dir = std::getenv("CORVALEN_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/tools/" + name;
}

class ToolIo : public ::testing::Test {
protected:
    void SetUp() override {
        box_.MakeDir("folder");
        box_.WriteFile("a.txt", "some text\n");
        box_.WriteFile("messages.txt", "1\t\"One\"\n");
    }
    std::string Path(const char* name) const { return "'" + box_.File(name) + "'"; }
    TestSupport::Sandbox box_;
};

TEST_F(ToolIo, ReadAndWriteFailuresFailTheTool) {
    std::string output;
    ASSERT_EQ(Shell(Tool("corvalen_pack") + " create " + Path("small.zip") + " a=" + Path("a.txt") +
                        " 2>&1",
                    &output),
              0)
        << output;
    ASSERT_EQ(
        Shell(Tool("corvalen_msgc") + " " + Path("messages.txt") + " " + Path("ok.msg") + " 2>&1",
              &output),
        0)
        << output;
    const struct {
        const char* what;
        std::string command;
    } cases[] = {
        {"a member that is a folder",
         Tool("corvalen_pack") + " create " + Path("x.zip") + " a=" + Path("folder")},
        {"an archive that is a folder",
         Tool("corvalen_pack") + " append " + Path("a.txt") + " " + Path("folder")},
        {"appending to a full device",
         Tool("corvalen_pack") + " append /dev/full " + Path("small.zip")},
        {"a message table that is a folder",
         Tool("corvalen_msgc") + " " + Path("folder") + " " + Path("x.msg")},
        {"a list of faces that is a folder",
         Tool("corvalen_fontc") + " " + Path("folder") + " /usr/share/fonts/X11 " + Path("x.qmf")},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Shell(c.command + " 2>&1", &output), 0) << c.what << ": " << output;
    }
    EXPECT_FALSE(fs::exists(box_.File("x.zip")));
    EXPECT_FALSE(fs::exists(box_.File("x.msg")));
    EXPECT_FALSE(fs::exists(box_.File("x.qmf")));
    EXPECT_EQ(fs::file_size(box_.File("a.txt")), 10u);
}

// A tool whose output cannot be completed leaves no partial file: a replaced output keeps its
// old content and no temporary file stays beside it, an appended one is cut back to its size.
// Writes fail through the shell's file-size limit (512 bytes), with SIGXFSZ ignored so that
// the tool sees the error instead of being killed.
TEST_F(ToolIo, FailedOutputLeavesNoPartialFile) {
    std::string noise;
    uint32_t x = 1;
    for (int i = 0; i < 3000; ++i)
        noise.push_back(static_cast<char>((x = x * 69069 + 1) >> 24));
    box_.WriteFile("noise.bin", noise);
    const std::string old = "the previous output\n";
    for (const char* name : {"out.zip", "out.msg", "program"})
        box_.WriteFile(name, old);
    fs::create_directories(box_.File("taken.zip/inside"));
    fs::create_directories(box_.File("taken.msg/inside"));
    const std::string limited = "trap '' XFSZ; ulimit -f 1; ";
    const struct {
        const char* what;
        std::string command;
        const char* output;
    } cases[] = {
        {"an archive cut short",
         limited + Tool("corvalen_pack") + " create " + Path("out.zip") + " n=" + Path("noise.bin"),
         "out.zip"},
        {"a catalog cut short",
         limited + Tool("corvalen_msgc") + " " + Path("messages.txt") + " " + Path("out.msg"),
         "out.msg"},
        {"an append cut short",
         limited + Tool("corvalen_pack") + " append " + Path("program") + " " + Path("noise.bin"),
         "program"},
        {"an archive whose name is taken by a folder",
         Tool("corvalen_pack") + " create " + Path("taken.zip") + " n=" + Path("noise.bin"),
         "taken.zip"},
        {"a catalog whose name is taken by a folder",
         Tool("corvalen_msgc") + " " + Path("messages.txt") + " " + Path("taken.msg"), "taken.msg"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_NE(Shell(c.command, &output), 0) << c.what << ": " << output;
        if (fs::is_regular_file(box_.File(c.output))) {
            const std::string left = TestSupport::ReadFile(box_.File(c.output));
            EXPECT_TRUE(left == old) << c.what << ": " << left.size() << " bytes";
        }
        EXPECT_FALSE(fs::exists(box_.File(std::string(c.output) + ".tmp"))) << c.what;
    }
    // Without the limit the same commands work.
    std::string output;
    EXPECT_EQ(Shell(Tool("corvalen_pack") + " append " + Path("program") + " " + Path("noise.bin"),
                    &output),
              0)
        << output;
    EXPECT_TRUE(TestSupport::ReadFile(box_.File("program")) == old + noise);
}

}  // namespace CORVALEN_UNIT
}  // namespace
