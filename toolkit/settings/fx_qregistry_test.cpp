/*
 * Checks the settings file from its name and line reading to what is kept over a rewrite and what
 * a failed write leaves behind. Most tests use PlacedRegistry, which overrides settingsPath so
 * that the file lies in a sandbox directory. The last two work as a pair on the real path: one
 * copies this test program and runs it twice, and each run executes the disabled child test, which
 * takes its key and the expected file name from environment variables.
 */
#include "toolkit/settings/fx_qregistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/scoped_mount.h"
#include "toolkit/testing/settings_entries.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using ToolkitTesting::OracleLines;
using ToolkitTesting::S;
using ToolkitTesting::U8;

// The program's registry with its settings file put where the test says, and its line reader
// within reach.
class PlacedRegistry : public FXQRegistry {
public:
    explicit PlacedRegistry(std::string path) : FXQRegistry(S("Demo")), path_(std::move(path)) {}
    FXString settingsPath() override { return S(path_.c_str()); }

    // The lines of the file as the reader returns them with a buffer of the size.
    std::vector<std::string> lines(int32_t size) {
        std::vector<std::string> read;
        void* file = nullptr;
        if (!openRead(file, settingsPath())) {
            return read;
        }
        // At least one byte is allocated even for size 0, so that data() points at real storage;
        // the fill of 'x' keeps a missing terminator from passing unnoticed.
        std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 1), 'x');
        while (readLine(buffer.data(), size, file)) {
            read.emplace_back(buffer.data());
        }
        EXPECT_TRUE(closeFile(file, true));
        return read;
    }

private:
    std::string path_;
};

TEST(QRegistryTest, TheSettingsFileIsNamedAfterTheExecutable) {
    // Only the last dot of the file name starts an extension. A dot in a directory name (cd.1) or
    // at the start of the file name (.tool) does not, so those cases get ".ini" appended.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/mnt/cd/bin/tool.bin", "/mnt/cd/bin/tool.ini"},
        {"/mnt/cd.1/bin/tool", "/mnt/cd.1/bin/tool.ini"},
        {"/x/a.b.c", "/x/a.b.ini"},
        {"/x/.tool", "/x/.tool.ini"},
        {"tool", "tool.ini"},
        {"", ""},
    };
    for (const auto& [executable, settings] : cases) {
        EXPECT_EQ(U8(FXQRegistry::settingsPathOf(S(executable))), settings) << executable;
    }
    // readlink adds no terminator, so the array is zeroed and its last byte held back.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    FXQRegistry registry;
    // Holds while the test program's own file name has no extension, which would be replaced
    // rather than added to.
    EXPECT_EQ(U8(registry.settingsPath()), std::string(self) + ".ini");
}

TEST(QRegistryTest, LinesLoseTheirCarriageReturnsAndLineFeeds) {
    Sandbox box;
    // Covers an empty line, a quoted value with a space, and a last line without a line end, which
    // must still be returned.
    box.WriteFile("app.ini", "[S]\r\nA=1\r\n\r\nB = \"x y\"\r\n[T]\nC=last");
    PlacedRegistry registry(box.File("app.ini"));
    EXPECT_EQ(registry.lines(2000),
              (std::vector<std::string>{"[S]", "A=1", "", "B = \"x y\"", "[T]", "C=last"}));
    // Pieces of three bytes: a line that fills one leaves its line end to the next.
    EXPECT_EQ(registry.lines(4), (std::vector<std::string>{"[S]", "", "A=1", "", "", "B =", " \"x",
                                                           " y\"", "", "[T]", "", "C=l", "ast"}));
    // Neither size leaves room for a character beside the terminator, so the first readLine
    // returns false.
    EXPECT_TRUE(registry.lines(0).empty());
    EXPECT_TRUE(registry.lines(1).empty());
    ASSERT_TRUE(registry.read());
    EXPECT_EQ(U8(registry.readStringEntry(S("S"), S("B"))), "x y");
    EXPECT_EQ(U8(registry.readStringEntry(S("T"), S("C"))), "last");
    // Lines longer than the reader's pieces are read whole.
    const std::string value(5000, 'v');
    box.WriteFile("app.ini", "[Long]\r\nValue=" + value + "\r\nAfter=1\r\n");
    PlacedRegistry again(box.File("app.ini"));
    ASSERT_TRUE(again.read());
    EXPECT_EQ(U8(again.readStringEntry(S("Long"), S("Value"))), value);
    // The entry after the long one shows that reading goes on at the start of the next line.
    EXPECT_EQ(again.readIntEntry(S("Long"), S("After")), 1);
    PlacedRegistry missing(box.File("missing.ini"));
    EXPECT_FALSE(missing.read());
}

TEST(QRegistryTest, WhatWasReadIsWrittenBackWithWhatChanged) {
    Sandbox box;
    box.WriteFile("app.ini", "[Window]\nX=10\nY=20\n\n[Other]\nName=\"a b\"\n");
    PlacedRegistry registry(box.File("app.ini"));
    ASSERT_TRUE(registry.read());
    // Only Y changes; X and the whole Other section must survive because read marked them for
    // writing.
    EXPECT_TRUE(registry.writeIntEntry(S("Window"), S("Y"), 30));
    ASSERT_TRUE(registry.write());
    EXPECT_FALSE(registry.isModified());
    PlacedRegistry again(box.File("app.ini"));
    ASSERT_TRUE(again.read());
    const std::map<std::string, ToolkitTesting::SettingsValue> expected = {
        {"Window/X", {u"10", true}}, {"Window/Y", {u"30", true}}, {"Other/Name", {u"a b", true}}};
    EXPECT_EQ(ToolkitTesting::SettingsEntries(again), expected);
    // The temporary file is made in this same directory, so a listing with only app.ini shows that
    // it was moved and not copied or left behind.
    EXPECT_EQ(OracleLines({"ls", "-A", box.path()}), (std::vector<std::string>{"app.ini"}));
    // With no sections left, writeTemporary creates an empty file itself; without that step there
    // would be nothing to move and the old settings would stay.
    EXPECT_TRUE(registry.clear());
    ASSERT_TRUE(registry.write());
    EXPECT_EQ(box.ReadFile("app.ini"), "");
}

TEST(QRegistryTest, AFailedWriteKeepsTheOldFile) {
    Sandbox box;
    // A small file system of its own, which the 200000 characters written below are meant to
    // overrun, so that the write fails for lack of room.
    const auto small = ToolkitTesting::ScopedMount::Tmpfs(box, "small", 64);
    ASSERT_TRUE(small.mounted());
    box.WriteFile("small/app.ini", "[Old]\nValue=1\n");
    PlacedRegistry registry(box.File("small/app.ini"));
    ASSERT_TRUE(registry.read());
    EXPECT_TRUE(registry.writeStringEntry(S("New"), S("Big"), FXString(200000, u'x', 200000)));
    EXPECT_FALSE(registry.write());
    // Cleared although nothing was saved: a caller learns of the failure from the return value
    // alone.
    EXPECT_FALSE(registry.isModified());
    EXPECT_EQ(box.ReadFile("small/app.ini"), "[Old]\nValue=1\n");
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(OracleLines({"ls", "-A", box.File("small")}), (std::vector<std::string>{"app.ini"}));
    // Its directory does not exist, so the temporary file cannot be created and no old file is
    // involved.
    PlacedRegistry nowhere(box.File("missing/app.ini"));
    EXPECT_TRUE(nowhere.writeStringEntry(S("S"), S("k"), S("v")));
    EXPECT_FALSE(nowhere.write());
    EXPECT_FALSE(nowhere.isModified());
}

// Runs only in a copy of this test program that QRegistryTest.ACopiedProgramKeepsItsSettings
// starts: reads its settings, checks the file's name, adds the entry CORVALEN_QREGISTRY_KEY and
// writes them.
TEST(QRegistryChild, DISABLED_ReadAddWrite) {
    const char* key = std::getenv("CORVALEN_QREGISTRY_KEY");
    const char* expected = std::getenv("CORVALEN_QREGISTRY_FILE");
    // Stops before anything is read or written, so that running the disabled tests directly does
    // not leave a settings file beside the original test program.
    ASSERT_TRUE(key != nullptr && expected != nullptr) << "runs only in a copied test program";
    FXQRegistry registry(S("Demo"));
    EXPECT_EQ(U8(registry.settingsPath()), expected);
    (void)registry.read();
    // The read before this may fail: the first run has no file yet, while the second loads what
    // the first one wrote and adds to it.
    EXPECT_TRUE(registry.writeStringEntry(S("Run"), S(key), S("written")));
    EXPECT_TRUE(registry.write());
}

TEST(QRegistryTest, ACopiedProgramKeepsItsSettingsBesideIt) {
    Sandbox box;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // The dot in the directory name checks that the extension is looked for in the file name only.
    // The work directory is where the copies are started, and it must stay empty.
    box.MakeDir("cd.1/bin");
    box.MakeDir("work");
    const std::string program = box.File("cd.1/bin/tool");
    // The .dat file beside the test program is copied under the matching name, so the copy finds
    // it in the same relation as the original does.
    ASSERT_EQ(TestSupport::Shell("cp '" + std::string(self) + "' '" + program + "' && cp '" + self +
                                 ".dat' '" + program + ".dat'"),
              0);
    // Two separate processes, so the second can know the first key only from the file.
    for (const char* key : {"First", "Second"}) {
        std::string output;
        const int status = TestSupport::Shell(
            "cd '" + box.File("work") + "' && CORVALEN_QREGISTRY_KEY=" + key +
                " CORVALEN_QREGISTRY_FILE='" + program + ".ini' '" + program +
                "' --gtest_also_run_disabled_tests --gtest_filter=QRegistryChild.DISABLED_* 2>&1",
            &output);
        ASSERT_EQ(status, 0) << output;
        // A filter that matches no test can also end with status 0, so the output is searched for
        // proof that the child test ran.
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
    // The second process wrote First again from what it had read and put its own key after it in
    // the same section.
    EXPECT_EQ(box.ReadFile("cd.1/bin/tool.ini"), "[Run]\nFirst=written\nSecond=written\n\n");
    EXPECT_EQ(OracleLines({"ls", "-A", box.File("cd.1/bin")}),
              (std::vector<std::string>{"tool", "tool.dat", "tool.ini"}));
    // An empty listing shows that the file's place follows the executable and not the current
    // directory.
    EXPECT_EQ(OracleLines({"ls", "-A", box.File("work")}), std::vector<std::string>{});
}

}  // namespace CORVALEN_UNIT
}  // namespace
