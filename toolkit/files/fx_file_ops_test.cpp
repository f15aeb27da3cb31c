/*
 * Drives the wrappers on a directory with a non-ASCII name and checks the results with the stat
 * tool and plain C calls. The first test is one long sequence: later steps use the files, links
 * and directory entries that earlier ones left, so steps cannot be reordered freely. The second
 * test covers formatted text and time text, written to a buffer and to a stream.
 */
#include "toolkit/files/fx_file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "tests/support/sandbox.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/text/fx_wide_text.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using ToolkitTesting::OracleLines;
using ToolkitTesting::S;

// Names with a unit beyond ASCII reach the C library in the default code page (UTF-8 here).
const std::string kName = "caf\xc3\xa9";

FXString Path(const Sandbox& box, const std::string& name) {
    return S(box.File(name).c_str());
}

TEST(FileOpsTest, WrappersHandConvertedNamesToTheCLibrary) {
    Sandbox box;
    const FXString dir = Path(box, kName);
    // Mode 0700 has no group or other bits, so a umask that clears only those leaves it unchanged.
    ASSERT_EQ(FXFileOps::mkdir(dir, 0700), 0);
    EXPECT_EQ(OracleLines({"stat", "-c", "%F %a", box.File(kName)})[0], "directory 700");
    EXPECT_EQ(FXFileOps::chmod(dir, 0750), 0);
    EXPECT_EQ(OracleLines({"stat", "-c", "%a", box.File(kName)})[0], "750");
    EXPECT_EQ(FXFileOps::access(dir, X_OK), 0);
    EXPECT_EQ(FXFileOps::mkfifo(Path(box, kName + "/fifo"), 0600), 0);
    // Making a device node takes a privilege (CAP_MKNOD on Linux), so this step expects to run
    // with it.
    EXPECT_EQ(FXFileOps::mknod(Path(box, kName + "/null"), S_IFCHR | 0600, makedev(1, 3)), 0);
    EXPECT_EQ(OracleLines(
                  {"stat", "-c", "%F %t %T", box.File(kName + "/fifo"), box.File(kName + "/null")}),
              (std::vector<std::string>{"fifo 0 0", "character special file 1 3"}));
    const int fd = FXFileOps::open(Path(box, kName + "/file"), O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "line one\nline two\n", 18), 18);
    ASSERT_EQ(close(fd), 0);
    // O_EXCL with O_CREAT refuses an existing file, so the same call must now fail, and its errno
    // must reach the caller.
    EXPECT_EQ(FXFileOps::open(Path(box, kName + "/file"), O_WRONLY | O_CREAT | O_EXCL, 0640), -1);
    EXPECT_EQ(errno, EEXIST);
    const int reading = FXFileOps::open(Path(box, kName + "/file"), O_RDONLY);
    ASSERT_GE(reading, 0);
    EXPECT_EQ(close(reading), 0);
    EXPECT_EQ(FXFileOps::link(Path(box, kName + "/file"), Path(box, kName + "/hard")), 0);
    // The relative target is resolved from the directory that holds "soft", not from the working
    // directory.
    EXPECT_EQ(FXFileOps::symlink(S((kName + "/file").c_str()), Path(box, "soft")), 0);
    EXPECT_EQ(box.ReadFile("soft"), "line one\nline two\n");
    EXPECT_EQ(FXFileOps::rename(Path(box, kName + "/hard"), Path(box, kName + "/moved")), 0);
    EXPECT_EQ(FXFileOps::remove(Path(box, kName + "/moved")), 0);
    // The directory still holds "fifo", "null" and "file", so it cannot be removed.
    EXPECT_EQ(FXFileOps::rmdir(Path(box, kName)), -1);
    EXPECT_EQ(errno, ENOTEMPTY);

    // The link's target in a buffer of units; the result counts the target's bytes.
    char16_t units[5];
    // The name is 5 bytes, as its last letter takes two, and "/file" adds 5, so the result is 10.
    // The buffer has room for 4 units and the NUL.
    EXPECT_EQ(FXFileOps::readlink(Path(box, "soft"), units, 5),
              static_cast<ssize_t>(kName.size() + 5));
    EXPECT_EQ(TestSupport::U8(units), "caf\xc3\xa9");
    EXPECT_EQ(FXFileOps::readlink(Path(box, kName + "/file"), units, 5), -1);

    // Lines and streams.
    FILE* stream = FXFileOps::fopen64(Path(box, kName + "/file"), FXString(u"r"));
    ASSERT_NE(stream, nullptr);
    char16_t line[32];
    ASSERT_NE(FXFileOps::fgets(line, 32, stream), nullptr);
    EXPECT_EQ(TestSupport::U8(line), "line one\n");
    // A size of 6 reads at most 5 bytes, "line ", and the next call goes on with "two".
    ASSERT_NE(FXFileOps::fgets(line, 6, stream), nullptr);
    EXPECT_EQ(TestSupport::U8(line), "line ");
    ASSERT_NE(FXFileOps::fgets(line, 32, stream), nullptr);
    EXPECT_EQ(TestSupport::U8(line), "two\n");
    EXPECT_EQ(FXFileOps::fgets(line, 32, stream), nullptr);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(FXFileOps::fopen64(Path(box, "missing"), FXString(u"r")), nullptr);

    // Entries, with their inode numbers.
    DIR* entries = FXFileOps::opendir(Path(box, kName));
    ASSERT_NE(entries, nullptr);
    std::vector<std::string> names;
    while (const FXFileOps::FXDirEntry* entry = FXFileOps::readdir(entries)) {
        const std::string name = TestSupport::U8(entry->name);
        names.push_back(name);
        struct stat info;
        ASSERT_EQ(lstat(box.File(kName + "/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(entry->inode, static_cast<uint32_t>(info.st_ino)) << name;
    }
    closedir(entries);
    // Directory order is not specified, so the names are sorted. "hard" is missing because it was
    // renamed to "moved" and then removed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "fifo", "file", "null"}));
    EXPECT_EQ(FXFileOps::opendir(Path(box, "missing")), nullptr);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(FXFileOps::chdir(Path(box, kName)), 0);
    char16_t here[4096];
    EXPECT_EQ(TestSupport::U8(FXFileOps::getcwd(here, 4096)), box.File(kName));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(FileOpsTest, WideFormattedCalls) {
    char16_t buffer[32];
    // The result counts units: "42-xé|" is 6, and 3.14 padded to width 5 makes 11.
    EXPECT_EQ(FXFileOps::print(buffer, 32, u"%d-%ls|%5.2f", 42, L"x\u00e9", 3.14159), 11);
    EXPECT_EQ(TestSupport::U8(buffer), "42-x\xc3\xa9| 3.14");
    // Six digits and a NUL do not fit in 4 units: the call must fail and leave an empty text.
    EXPECT_EQ(FXFileOps::print(buffer, 4, u"%d", 123456), -1);
    EXPECT_EQ(buffer[0], 0);

    struct tm time = {};
    // tm_year counts from 1900 and tm_mon from 0, so 101 and 8 mean September 2001.
    time.tm_year = 101;
    time.tm_mon = 8;
    time.tm_mday = 9;
    time.tm_hour = 1;
    time.tm_min = 46;
    time.tm_sec = 40;
    EXPECT_EQ(FXFileOps::strftime(buffer, 32, u"%Y-%m-%d %H:%M", &time), 16u);
    EXPECT_EQ(TestSupport::U8(buffer), "2001-09-09 01:46");
    // "2001-09-09" needs 11 units with its NUL, so 8 are too few and the result is 0.
    EXPECT_EQ(FXFileOps::strftime(buffer, 8, u"%Y-%m-%d", &time), 0u);

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FXFileOps::print(stream, u"[%ls:%d]", L"ab", 7), 6);
    // pread goes to the descriptor and does not see text still held in the stream's buffer, so the
    // flush must come first.
    ASSERT_EQ(std::fflush(stream), 0);
    char read[16] = {};
    EXPECT_EQ(pread(fileno(stream), read, sizeof(read), 0), 6);
    EXPECT_STREQ(read, "[ab:7]");
    std::fclose(stream);
}

}  // namespace CORVALEN_UNIT
}  // namespace
