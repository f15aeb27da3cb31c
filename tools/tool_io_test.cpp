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

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {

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
    };
    for (const auto& c : cases) {
        EXPECT_NE(Shell(c.command + " 2>&1", &output), 0) << c.what << ": " << output;
    }
    EXPECT_FALSE(fs::exists(box_.File("x.zip")));
    EXPECT_FALSE(fs::exists(box_.File("x.msg")));
    EXPECT_EQ(fs::file_size(box_.File("a.txt")), 10u);
}

}  // namespace
