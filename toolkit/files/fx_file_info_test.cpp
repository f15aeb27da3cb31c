/*
 * Checks the file functions against answers from outside the toolkit: mode texts against the stat
 * command, owner and group names against getent, and kinds, identity and free names against files
 * made in a sandbox. The mode test writes one shell script that makes all its files, runs it once
 * and reads the expected texts from its output. The last test passes names outside ASCII through
 * the FXFileOps wrappers, which must reach the same files as the plain byte names do.
 */
#include "toolkit/files/fx_file_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::RunOracle;
using ToolkitTesting::S;
using ToolkitTesting::U8;

// stat's text of the mode with "S" and "T" (a set-id or sticky bit without execute) lower-cased:
// the toolkit shows those bits the same way whether execute is set or not.
std::string Lowered(std::string mode) {
    // A file of mode 04644 is "-rwSr--r--" to stat and "-rwsr--r--" to the toolkit.
    for (char& c : mode) {
        if (c == 'S' || c == 'T') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return mode;
}

TEST(PermissionsTest, EveryKindAndSpecialBitAgreesWithStat) {
    TestSupport::Sandbox box;
    // One file of each kind for each mode: execute on or off, with each special bit and all.
    const std::vector<unsigned> modes = {0644,  0755,  04644, 04755, 02644, 02755, 01644,
                                         01755, 07644, 07755, 0000,  07777, 0421};
    std::string make = "set -e; cd '" + box.path() + "'\n";
    std::string sockets;
    std::string modesOfSockets;
    std::vector<std::string> names;
    for (unsigned mode : modes) {
        char suffix[16];
        // Four octal digits serve both as chmod's argument and as the ending of the name: 0 gives
        // "0000", 04755 gives "4755".
        std::snprintf(suffix, sizeof(suffix), "%04o", mode);
        for (const char* kind : {"file", "dir", "fifo", "char", "block", "socket"}) {
            const std::string name = std::string(kind) + suffix;
            names.push_back(name);
            const std::string& n = name;
            if (std::string(kind) == "file") {
                make += ": >" + n + "\n";
            } else if (std::string(kind) == "dir") {
                make += "mkdir " + n + "\n";
            } else if (std::string(kind) == "fifo") {
                make += "mkfifo " + n + "\n";
            } else if (std::string(kind) == "char") {
                // Making a device node takes a privilege; without it, set -e ends the script here
                // and the check of its exit status fails.
                make += "mknod " + n + " c 1 3\n";
            } else if (std::string(kind) == "block") {
                make += "mknod " + n + " b 7 250\n";
            } else {
                // Binding is what makes a socket's file. All binds run in one python3 call after
                // the loop, so the chmods of the sockets wait in a list of their own until the
                // files exist.
                sockets += "socket.socket(socket.AF_UNIX).bind('" + n + "')\n";
                modesOfSockets += "chmod " + std::string(suffix) + " " + n + "\n";
                continue;
            }
            make += "chmod " + std::string(suffix) + " " + n + "\n";
        }
    }
    make += "python3 -c \"import socket\n" + sockets + "\"\n" + modesOfSockets;
    make += "ln -s file0644 link\n";
    names.push_back("link");
    std::string output;
    ASSERT_EQ(TestSupport::Shell(make + "stat -c '%n %A' *", &output), 0) << output;
    std::map<std::string, std::string> expected;
    std::istringstream lines(output);
    for (std::string name, mode; lines >> name >> mode;) {
        expected[name] = Lowered(mode);
    }
    // 13 modes times 6 kinds and the link make 79 names. A missing one would otherwise turn up
    // below as an empty text from [].
    ASSERT_EQ(expected.size(), names.size());
    for (const std::string& name : names) {
        struct stat info;
        // lstat is needed here, because stat would follow the link and never give the kind "l".
        ASSERT_EQ(FXFileOps::lstat(S(box.File(name).c_str()), &info), 0) << name;
        EXPECT_EQ(U8(fxpermissions(info.st_mode)), expected[name]) << name;
    }
    EXPECT_EQ(U8(fxpermissions(0755)), "?rwxr-xr-x");
}

// Each database entry by its number (the first one with that number, as the lookup finds it).
std::map<uint32_t, std::string> Database(const char* name) {
    std::istringstream output(RunOracle({"getent", name}, ""));
    std::map<uint32_t, std::string> entries;
    for (std::string line; std::getline(output, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) {
            fields.push_back(field);
        }
        if (fields.size() >= 3) {
            // Both databases put the name first and the number third. emplace leaves a number that
            // is already there alone, where [] would let the last line win.
            entries.emplace(static_cast<uint32_t>(std::stoul(fields[2])), fields[0]);
        }
    }
    return entries;
}

TEST(OwnerNameTest, NamesAgreeWithGetentAndUnknownIdsAreNumbers) {
    const std::map<uint32_t, std::string> users = Database("passwd");
    ASSERT_FALSE(users.empty());
    for (const auto& [uid, name] : users) {
        EXPECT_EQ(U8(fxownername(uid)), name) << uid;
    }
    const std::map<uint32_t, std::string> groups = Database("group");
    ASSERT_FALSE(groups.empty());
    for (const auto& [gid, name] : groups) {
        EXPECT_EQ(U8(fxgroupname(gid)), name) << gid;
    }
    uint32_t unused = 3999999;
    while (users.count(unused) != 0 || groups.count(unused) != 0) {
        ++unused;
    }
    EXPECT_EQ(U8(fxownername(unused)), std::to_string(unused));
    EXPECT_EQ(U8(fxgroupname(unused)), std::to_string(unused));
}

TEST(FileTestsTest, KindsIdentityUniqueNamesAndDirectories) {
    TestSupport::Sandbox box;
    box.WriteFile("f", "x");
    box.MakeDir("d");
    ASSERT_EQ(link(box.File("f").c_str(), box.File("hard").c_str()), 0);
    ASSERT_EQ(symlink(box.File("f").c_str(), box.File("soft").c_str()), 0);
    const FXString f = S(box.File("f").c_str());
    const FXString d = S(box.File("d").c_str());
    EXPECT_TRUE(fxexists(f));
    EXPECT_TRUE(fxisfile(f));
    EXPECT_FALSE(fxisdirectory(f));
    EXPECT_TRUE(fxisdirectory(d));
    EXPECT_FALSE(fxisfile(d));
    EXPECT_FALSE(fxexists(S(box.File("none").c_str())));
    EXPECT_FALSE(fxexists(FXString()));
    // A hard link shares the inode, and stat follows the symbolic link to it, so both names are
    // the same file as "f".
    EXPECT_TRUE(fxidentical(f, S(box.File("hard").c_str())));
    EXPECT_TRUE(fxidentical(f, S(box.File("soft").c_str())));
    EXPECT_FALSE(fxidentical(f, d));
    EXPECT_FALSE(fxidentical(f, S(box.File("none").c_str())));

    EXPECT_EQ(U8(fxuniquename(f)), box.File("f") + ".~1~");
    // A file takes the first number and a directory the second; either kind counts as taken, so
    // the third is next.
    box.WriteFile("f.~1~", "");
    box.MakeDir("f.~2~");
    EXPECT_EQ(U8(fxuniquename(f)), box.File("f") + ".~3~");

    const FXString made = S(box.File("made").c_str());
    EXPECT_EQ(fxmkdir(made, 0750), 0);
    EXPECT_TRUE(box.IsDir("made"));
    struct stat info;
    ASSERT_EQ(FXFileOps::stat(made, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u & ~static_cast<unsigned>(umask(umask(0))));
    // errno is set to 0 first, so that EEXIST can only come from the call below.
    errno = 0;
    EXPECT_EQ(fxmkdir(made, 0750), -1);
    EXPECT_EQ(errno, EEXIST);
}

TEST(FileTestsTest, WrappersConvertNamesToTheDefaultCodePage) {
    TestSupport::Sandbox box;
    box.WriteFile("caf\xc3\xa9", "x");
    // The sandbox takes the two bytes of the e with acute as they are, while the wrapper gets
    // UTF-16 and must turn it back into the same two bytes to find the file.
    const FXString name = S(box.File("caf\xc3\xa9").c_str());
    struct stat info;
    EXPECT_EQ(FXFileOps::stat(name, &info), 0);
    EXPECT_EQ(FXFileOps::lstat(name, &info), 0);
    EXPECT_EQ(FXFileOps::mkdir(S(box.File("\xe2\x82\xac").c_str()), 0700), 0);
    EXPECT_TRUE(box.IsDir("\xe2\x82\xac"));

    // The working directory belongs to the whole process, so the old one is kept and put back at
    // the end.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(box.File("\xe2\x82\xac").c_str()), 0);
    // Four units cannot hold the path; like C's getcwd, the wrapper then answers with null and
    // ERANGE.
    char16_t small[4];
    errno = 0;
    EXPECT_EQ(FXFileOps::getcwd(small, 4), nullptr);
    EXPECT_EQ(errno, ERANGE);
    char16_t big[4096];
    ASSERT_EQ(FXFileOps::getcwd(big, 4096), big);
    EXPECT_EQ(U8(FXString(big)), box.File("\xe2\x82\xac"));
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
