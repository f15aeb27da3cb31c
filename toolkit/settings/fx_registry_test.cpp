/*
 * Runs the registry against real files in a sandbox, whose directories serve as the user's home
 * and as the path root. One test starts this same program again under strace and compares the
 * system calls of the child; the others work in process and look at the names given to openRead,
 * at the warnings, or at the files a write leaves. The fixture holds HOME, FXDIR and the path root
 * for the length of a test, while PATH is replaced only around a read, so that shell commands
 * between reads still find their tools. Failures to save are provoked with plain files in the way
 * of directories and with small tmpfs mounts.
 */
#include "toolkit/settings/fx_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/scoped_env.h"
#include "toolkit/testing/scoped_mount.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using ToolkitTesting::OracleLines;
using ToolkitTesting::S;
using ToolkitTesting::ScopedEnv;
using ToolkitTesting::U8;

// The files a registry tries to open, in order (whether they opened or not).
class RecordingRegistry : public FXRegistry {
public:
    using FXRegistry::FXRegistry;
    // Nothing here clears the list, so each comparison uses a registry that has read just once.
    std::vector<std::string> opened;

protected:
    // The name is noted before the base class tries it, so a missing file is listed too. The
    // base's answer is passed on unchanged, which keeps the search on its normal course.
    bool openRead(void*& file, const FXString& filename) override {
        opened.push_back(U8(filename));
        return FXRegistry::openRead(file, filename);
    }
};

// Runs only in a child of this test program that RegistryTest.ReadOpensTheFilesInOrder starts
// under strace: the registry of CORVALEN_REGISTRY_APP and CORVALEN_REGISTRY_VENDOR reads its
// files with CORVALEN_REGISTRY_ROOT as the path root and CORVALEN_REGISTRY_PATH as "PATH", and
// writes an entry back.
TEST(RegistryChild, DISABLED_ReadAndWrite) {
    const char* root = std::getenv("CORVALEN_REGISTRY_ROOT");
    // Enabling disabled tests by hand ends here, before a null root reaches ScopedRoot.
    ASSERT_NE(root, nullptr) << "runs only inside a child of the registry tests";
    TestSupport::ScopedRoot pathRoot(root);
    const ScopedEnv path("PATH", std::getenv("CORVALEN_REGISTRY_PATH"));
    FXRegistry registry(S(std::getenv("CORVALEN_REGISTRY_APP")),
                        S(std::getenv("CORVALEN_REGISTRY_VENDOR")));
    EXPECT_TRUE(registry.read());
    // The parent test puts "yes" into FXDIR's Desktop and "no" into the system one, so the value
    // also tells which directory was read.
    EXPECT_EQ(U8(registry.readStringEntry(S("Read"), S("Desktop"))), "yes");
    // This write marks the entry and sets the modified state; without it the write below would
    // answer true and make no file.
    EXPECT_TRUE(registry.writeStringEntry(S("Child"), S("Written"), S("by the child")));
    EXPECT_TRUE(registry.write());
}

// "HOME" at a sandbox directory, no "FXDIR" and the path root at another sandbox directory.
// "PATH" points at sandbox directories only while a registry reads (the tests' tools need it).
class RegistryTest : public ::testing::Test {
protected:
    // The result is computed before the local is destroyed, so the whole read sees the given PATH.
    bool ReadWithPath(FXRegistry& registry, const std::string& path) {
        const ScopedEnv searched("PATH", path.c_str());
        return registry.read();
    }

    // The members have already put both paths into the environment; the directories themselves are
    // made here, before the test body. Neither holds settings yet.
    void SetUp() override {
        box_.MakeDir("home");
        box_.MakeDir("root");
    }

    FXString File(const std::string& name) const { return S(box_.File(name).c_str()); }

    // Has to stay the first member: the ones below call box_.File while they are initialised, and
    // members are built in the order of declaration and destroyed in reverse.
    Sandbox box_;
    const ScopedEnv home_{"HOME", box_.File("home").c_str()};
    const ScopedEnv fxdir_{"FXDIR", nullptr};
    const TestSupport::ScopedRoot root_{box_.File("root")};
};

// The two Desktop files disagree on purpose. The child's trace is checked for the order of the
// reads, then for the steps of the save, and last the saved file and the modes of the new
// directories are compared.
TEST_F(RegistryTest, ReadOpensTheFilesInOrder) {
    CORVALEN_REQUIRE_TOOL("strace");
    box_.WriteFile("fxdir/Desktop", "[Read]\nDesktop=yes\n");
    box_.WriteFile("root/etc/fxrc/Desktop", "[Read]\nDesktop=no\n");
    char self[4096] = {};
    // readlink adds no terminator; the zeroed array and the byte held back by sizeof(self) - 1
    // supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string log = box_.File("strace.log");
    std::string output;
    const int status = TestSupport::Shell(
        TestSupport::ToolCommand(
            "CORVALEN_REGISTRY_ROOT='" + box_.File("root") + "' CORVALEN_REGISTRY_PATH='" +
            box_.File("no-bin") + "' CORVALEN_REGISTRY_APP=Demo CORVALEN_REGISTRY_VENDOR=Acme " +
            "FXDIR='" + box_.File("fxdir") + "' " +
            // The leak checker cannot work under ptrace.
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o '" +
            log +
            "' -e trace=openat,mkdir,mkdirat,rename,renameat,renameat2,newfstatat,stat,statx '" +
            self +
            "' --gtest_also_run_disabled_tests --gtest_filter=RegistryChild.DISABLED_ReadAndWrite "
            "2>&1"),
        &output);
    ASSERT_EQ(status, 0) << output;
    // A filter that matches no test also ends with status 0, so this line is what proves that the
    // child test ran.
    ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;

    // The calls on the sandbox's files, as "call path".
    std::ifstream trace(log);
    // Group 1 is the call, 3 the first quoted path, 5 the flags after it and 7 a second quoted
    // path, which a rename has. A line such as: 12 openat(AT_FDCWD, "/box/f", O_RDONLY) = 3 gives
    // openat, /box/f and O_RDONLY, with group 7 unmatched.
    const std::regex call(
        "^\\d+ +(openat|mkdir|mkdirat|renameat2|renameat|rename)\\(([^\"]*)"
        "\"([^\"]*)\"(, ([A-Z_|]+))?(.*\"([^\"]*)\")?");
    const std::string prefix = box_.path() + "/";
    std::vector<std::string> calls;
    bool systemSearched = false;
    for (std::string line; std::getline(trace, line);) {
        // Tested on the raw line ahead of the filter, so that a stat of the system directories
        // counts as well, although the pattern does not pick stat calls.
        systemSearched = systemSearched || line.find(box_.File("root/etc")) != std::string::npos;
        std::smatch match;
        // rfind from position 0 can match only at the start, which makes it a prefix test. It
        // drops the files outside the sandbox that the program opens, such as its shared
        // libraries.
        if (!std::regex_search(line, match, call) || match[3].str().rfind(prefix, 0) != 0) {
            continue;
        }
        // An open with O_DIRECTORY gets a name of its own, so that opening a directory for the
        // move is not mistaken for opening a settings file.
        const bool directory = match[5].str().find("O_DIRECTORY") != std::string::npos;
        std::string entry =
            (directory ? "opendir" : match[1].str()) + " " + match[3].str().substr(prefix.size());
        if (match[7].matched) {
            // The target of a rename is named relative to the directory descriptor.
            const std::string to = match[7].str();
            entry += " " + (to.rfind(prefix, 0) == 0 ? to.substr(prefix.size()) : to);
        }
        calls.push_back(entry);
    }
    // Six reads and the entries 6 to 8 are used next, hence nine; the exact count is asserted
    // before entries 9 and 10 are touched.
    ASSERT_GE(calls.size(), 9u) << output;
    const std::vector<std::string> reads(calls.begin(), calls.begin() + 6);
    EXPECT_EQ(reads, (std::vector<std::string>{
                         "openat fxdir/Desktop", "openat fxdir/Acme/Acme", "openat fxdir/Acme/Demo",
                         "openat home/.fxrc/Desktop", "openat home/.fxrc/Acme/Acme",
                         "openat home/.fxrc/Acme/Demo"}));
    EXPECT_FALSE(systemSearched) << "a readable FXDIR leaves the system directories alone";
    // The writing: the user's directories, the temporary file, its move over the file.
    EXPECT_EQ(calls[6], "mkdir home/.fxrc");
    EXPECT_EQ(calls[7], "mkdir home/.fxrc/Acme");
    // The captured process id is used again below, to show that the file moved is the very one
    // that was written.
    const std::regex writing("^openat home/\\.fxrc/Acme/Demo_(\\d+)$");
    std::smatch temporary;
    ASSERT_TRUE(std::regex_match(calls[8], temporary, writing)) << calls[8];
    // The move: the file's directory opened, the temporary renamed to the file's name in it.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[9], "opendir home/.fxrc/Acme");
    EXPECT_EQ(calls[10], "renameat2 home/.fxrc/Acme/Demo_" + temporary[1].str() + " Demo");
    // [Read] is absent because Desktop is read unmarked. The value is quoted for its spaces, and
    // an empty line ends the section.
    EXPECT_EQ(box_.ReadFile("home/.fxrc/Acme/Demo"), "[Child]\nWritten=\"by the child\"\n\n");
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // expected text is "directory 755".
    const mode_t mask = umask(0);
    umask(mask);
    char mode[32];
    std::snprintf(mode, sizeof(mode), "directory %o", 0777 & ~mask);
    EXPECT_EQ(
        OracleLines({"stat", "-c", "%F %a", box_.File("home/.fxrc"), box_.File("home/.fxrc/Acme")}),
        (std::vector<std::string>{mode, mode}));
}

// Each round removes the directory that answered the round before: first the system one, then the
// one on PATH. An FXDIR that yields no file does not end the search.
TEST_F(RegistryTest, TheSearchGoesOnWhereNothingWasRead) {
    struct Case {
        const char* name;
        const char* application;
        const char* vendor;
        std::vector<std::string> expected;
    };
    // FXDIR without any readable file; the system list through the path root, then PATH.
    box_.MakeDir("fxdir");
    box_.WriteFile("root/usr/local/lib/fxrc/Desktop", "[Read]\nDesktop=local\n");
    box_.WriteFile("bin2/fxrc/Desktop", "[Read]\nDesktop=path\n");
    const ScopedEnv fxdir("FXDIR", box_.File("fxdir").c_str());
    const std::string path = box_.File("bin1") + ":" + box_.File("bin2");
    RecordingRegistry registry(S("Demo"));
    EXPECT_TRUE(ReadWithPath(registry, path));
    // Without a vendor key a directory is asked for two files. /etc and /usr/lib have no fxrc
    // under the root, so no name from them appears, and bin2 is left out because a system
    // directory had already answered.
    EXPECT_EQ(registry.opened, (std::vector<std::string>{
                                   box_.File("fxdir/Desktop"), box_.File("fxdir/Demo"),
                                   box_.File("root/usr/local/lib/fxrc/Desktop"),
                                   box_.File("root/usr/local/lib/fxrc/Demo"),
                                   box_.File("home/.fxrc/Desktop"), box_.File("home/.fxrc/Demo")}));
    EXPECT_EQ(U8(registry.readStringEntry(S("Read"), S("Desktop"))), "local");

    // Nothing in the system directories: "PATH" is searched.
    ASSERT_EQ(TestSupport::Shell("rm -r '" + box_.File("root/usr") + "'"), 0);
    RecordingRegistry fromPath(S("Demo"), S("Acme"));
    EXPECT_TRUE(ReadWithPath(fromPath, path));
    EXPECT_EQ(U8(fromPath.readStringEntry(S("Read"), S("Desktop"))), "path");
    // With a vendor key FXDIR takes the entries 0 to 2 (Desktop, Acme/Acme, Acme/Demo), so the
    // next directory starts at 3.
    EXPECT_EQ(fromPath.opened[3], box_.File("bin2/fxrc/Desktop"));

    // Nothing anywhere: only the user's directory is tried, and nothing was read.
    ASSERT_EQ(TestSupport::Shell("rm -r '" + box_.File("bin2") + "'"), 0);
    RecordingRegistry none;
    EXPECT_FALSE(ReadWithPath(none, path));
    EXPECT_EQ(none.opened, (std::vector<std::string>{box_.File("fxdir/Desktop"),
                                                     box_.File("home/.fxrc/Desktop")}));
    EXPECT_FALSE(none.readFromDir(FXString(), true));
}

TEST_F(RegistryTest, TheUsersEntriesAreReadMarkedAndWrittenBack) {
    box_.WriteFile("fxdir/Desktop", "[Shared]\nFrom=desktop\n");
    box_.WriteFile("home/.fxrc/Demo", "[Own]\nKept=1\n");
    const ScopedEnv fxdir("FXDIR", box_.File("fxdir").c_str());
    FXRegistry registry(S("Demo"));
    ASSERT_TRUE(ReadWithPath(registry, box_.File("no-bin")));
    EXPECT_TRUE(registry.write()) << "not modified: nothing to write";
    EXPECT_TRUE(registry.writeIntEntry(S("Own"), S("Added"), 2));
    ASSERT_TRUE(registry.write());
    EXPECT_FALSE(registry.isModified());
    // Kept is saved although this test never wrote it, because the user's file is read marked;
    // [Shared] came from Desktop unmarked and stays out.
    EXPECT_EQ(box_.ReadFile("home/.fxrc/Demo"), "[Own]\nKept=1\nAdded=2\n\n");
    EXPECT_EQ(OracleLines({"ls", "-A", box_.File("home/.fxrc")}),
              (std::vector<std::string>{"Demo"}));
    // Settings emptied on purpose are saved as an empty file.
    EXPECT_TRUE(registry.clear());
    // writeFile makes no file when there is no section, so the registry has to produce the empty
    // file itself for the cleared state to replace the old entries.
    ASSERT_TRUE(registry.write());
    EXPECT_EQ(box_.ReadFile("home/.fxrc/Demo"), "");
}

TEST_F(RegistryTest, WriteWarnsAboutItsDirectoriesAndKeepsTheOldFile) {
    FXRegistry unnamed;
    EXPECT_TRUE(unnamed.writeStringEntry(S("S"), S("k"), S("v")));
    EXPECT_FALSE(unnamed.write());

    struct Case {
        const char* setup;
        const char* home;
        const char* vendor;
        std::string warning;
    };
    const std::string home = box_.File("home");
    // The cases build on each other: the second setup removes the plain file the first one left.
    // In the third the parent of .fxrc does not exist, so a single mkdir cannot make it.
    const Case cases[] = {
        {"touch home/.fxrc", "home", "", home + "/.fxrc: is not a directory.\n"},
        {"rm home/.fxrc && mkdir home/.fxrc && touch home/.fxrc/Acme", "home", "Acme",
         home + "/.fxrc/Acme: is not a directory.\n"},
        {"true", "missing/home", "",
         box_.File("missing/home") + "/.fxrc: unable to create "
                                     "directory.\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(TestSupport::Shell("cd '" + box_.path() + "' && " + c.setup), 0) << c.setup;
        const ScopedEnv caseHome("HOME", box_.File(c.home).c_str());
        FXRegistry registry(S("Demo"), S(c.vendor));
        EXPECT_TRUE(registry.writeStringEntry(S("S"), S("k"), S("v")));
        // GoogleTest allows one stderr capture at a time, so each has to be fetched before the
        // next round starts another.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(registry.write());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
        EXPECT_TRUE(registry.isModified());
    }

    // A move that cannot be made (a mount point where the file should be) is warned about;
    // the temporary file goes.
    ASSERT_EQ(TestSupport::Shell("rm -r '" + box_.File("home/.fxrc") + "'"), 0);
    // Linux refuses a rename onto a mount point, even for root, whom permission bits would not
    // stop.
    const auto busy = ToolkitTesting::ScopedMount::Tmpfs(box_, "home/.fxrc/Demo", 64);
    ASSERT_TRUE(busy.mounted());
    FXRegistry registry(S("Demo"));
    EXPECT_TRUE(registry.writeStringEntry(S("S"), S("k"), S("v")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.write());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to save registry.\n");
    EXPECT_TRUE(registry.isModified());
    EXPECT_EQ(OracleLines({"ls", "-A", box_.File("home/.fxrc")}),
              (std::vector<std::string>{"Demo"}));
}

TEST_F(RegistryTest, AWriteThatDoesNotFitLeavesTheOldFile) {
    box_.MakeDir("home/.fxrc");
    // Mounted before Demo is written, so the old file and the temporary one share the small file
    // system.
    const auto small = ToolkitTesting::ScopedMount::Tmpfs(box_, "home/.fxrc", 64);
    ASSERT_TRUE(small.mounted());
    box_.WriteFile("home/.fxrc/Demo", "[Old]\nValue=1\n");
    FXRegistry registry(S("Demo"));
    ASSERT_TRUE(ReadWithPath(registry, box_.File("no-bin")));
    EXPECT_TRUE(registry.writeStringEntry(S("New"), S("Big"), FXString(200000, u'x', 200000)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.write());
    // The move's warning is not expected: the save ends while the temporary file is being written,
    // before any move.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(registry.isModified());
    EXPECT_EQ(box_.ReadFile("home/.fxrc/Demo"), "[Old]\nValue=1\n");
    // Demo alone means that the partly written temporary file was removed.
    EXPECT_EQ(OracleLines({"ls", "-A", box_.File("home/.fxrc")}),
              (std::vector<std::string>{"Demo"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
