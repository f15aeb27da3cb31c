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

#include "tools/testing/shell.h"

namespace {

using ToolTesting::Shell;

namespace fs = std::filesystem;

std::string Tool(const char* name) {
    const char* dir = std::getenv("CORVALEN_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/tools/" + name;
}

class ToolIo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("corvalen_tool_io_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "folder");
        std::ofstream(dir_ / "a.txt", std::ios::binary) << "some text\n";
        std::ofstream(dir_ / "messages.txt", std::ios::binary) << "1\t\"One\"\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return "'" + (dir_ / name).string() + "'"; }
    fs::path dir_;
};

TEST_F(ToolIo, ReadAndWriteFailuresFailTheTool) {
    std::string output;
    ASSERT_EQ(Shell(Tool("corvalen_pack") + " create " + Path("small.zip") + " a=" + Path("a.txt"),
                    &output),
              0)
        << output;
    ASSERT_EQ(
        Shell(Tool("corvalen_msgc") + " " + Path("messages.txt") + " " + Path("ok.msg"), &output),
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
    };
    for (const auto& c : cases) {
        EXPECT_NE(Shell(c.command, &output), 0) << c.what << ": " << output;
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.zip"));
    EXPECT_FALSE(fs::exists(dir_ / "x.msg"));
    EXPECT_EQ(fs::file_size(dir_ / "a.txt"), 10u);
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    std::ofstream(dir_ / "noise.bin", std::ios::binary) << noise;
    const std::string old = "the previous output\n";
    for (const char* name : {"out.zip", "out.msg", "program"})
        std::ofstream(dir_ / name, std::ios::binary) << old;
    fs::create_directories(dir_ / "taken.zip" / "inside");
    fs::create_directories(dir_ / "taken.msg" / "inside");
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
        if (fs::is_regular_file(dir_ / c.output)) {
            const std::string left = Contents(dir_ / c.output);
            EXPECT_TRUE(left == old) << c.what << ": " << left.size() << " bytes";
        }
        EXPECT_FALSE(fs::exists(dir_ / (std::string(c.output) + ".tmp"))) << c.what;
    }
    // Without the limit the same commands work.
    std::string output;
    EXPECT_EQ(Shell(Tool("corvalen_pack") + " append " + Path("program") + " " + Path("noise.bin"),
                    &output),
              0)
        << output;
    EXPECT_TRUE(Contents(dir_ / "program") == old + noise);
}

}  // namespace
