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
        {"a list of faces that is a folder",
         Tool("corvalen_fontc") + " " + Path("folder") + " /usr/share/fonts/X11 " + Path("x.qmf")},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Shell(c.command, &output), 0) << c.what << ": " << output;
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.zip"));
    EXPECT_FALSE(fs::exists(dir_ / "x.msg"));
    EXPECT_FALSE(fs::exists(dir_ / "x.qmf"));
    EXPECT_EQ(fs::file_size(dir_ / "a.txt"), 10u);
}

}  // namespace
