/*
 * Checks the queries on real files made in a sandbox, and the time formats in several zones.
 * Expected values come from tables in the tests or from the stat and date commands run through
 * OracleLines, which gives a second opinion independent of the toolkit. The device test also needs
 * mkfs.ext2 and working mounts, and the format test changes TZ for the process while it runs.
 */
#include "toolkit/files/fx_file_query.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_file_tree.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/scoped_env.h"
#include "toolkit/testing/scoped_mount.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::OracleLines;
using ToolkitTesting::S;
using ToolkitTesting::U8;

FXString Path(const TestSupport::Sandbox& box, const std::string& name) {
    return S(box.File(name).c_str());
}

TEST(FileQueryTest, KindsOfFilesAndLinks) {
    TestSupport::Sandbox box;
    box.WriteFile("dir/file", "data");
    ASSERT_EQ(symlink(box.File("dir").c_str(), box.File("to_dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", box.File("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(box.File("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool exists, regular, directory, link;
    };
    // to_dir is a directory through stat and a link through lstat; dangling is seen by lstat
    // alone; fifo exists but is neither regular nor a directory.
    const Case cases[] = {
        {"dir/file", true, true, false, false}, {"dir", true, false, true, false},
        {"to_dir", true, false, true, true},    {"dangling", false, false, false, true},
        {"fifo", true, false, false, false},    {"missing", false, false, false, false},
    };
    for (const Case& c : cases) {
        const FXString path = Path(box, c.name);
        EXPECT_EQ(FXFileOps::pathExists(path), c.exists) << c.name;
        EXPECT_EQ(FXFileOps::isRegularFile(path), c.regular) << c.name;
        EXPECT_EQ(FXFileOps::isDirectoryPath(path), c.directory) << c.name;
        EXPECT_EQ(FXFileOps::isSymbolicLink(path), c.link) << c.name;
    }
    EXPECT_FALSE(FXFileOps::pathExists(FXString()));
    EXPECT_FALSE(FXFileOps::isSymbolicLink(FXString()));
    EXPECT_TRUE(FXFileOps::canRead(Path(box, "dir/file")));
    EXPECT_FALSE(FXFileOps::canRead(Path(box, "missing")));
}

TEST(FileQueryTest, ModeBitsOneByOne) {
    TestSupport::Sandbox box;
    box.WriteFile("f", "");
    const FXString path = Path(box, "f");
    using Test = bool (*)(const FXString&);
    struct Bit {
        Test test;
        uint32_t bits;
    };
    const Bit bits[] = {
        {FXFileOps::hasOwnerRead, 0400},    {FXFileOps::hasOwnerWrite, 0200},
        {FXFileOps::hasOwnerExecute, 0100}, {FXFileOps::hasOwnerAll, 0700},
        {FXFileOps::hasGroupRead, 040},     {FXFileOps::hasGroupWrite, 020},
        {FXFileOps::hasGroupExecute, 010},  {FXFileOps::hasGroupAll, 070},
        {FXFileOps::hasOtherRead, 04},      {FXFileOps::hasOtherWrite, 02},
        {FXFileOps::hasOtherExecute, 01},   {FXFileOps::hasOtherAll, 07},
        {FXFileOps::hasSetUserId, 04000},   {FXFileOps::hasSetGroupId, 02000},
        {FXFileOps::hasSticky, 01000},
    };
    // Mode 0500 sets two of the owner's three bits, so hasOwnerAll must be false while
    // hasOwnerRead is true; 0 makes each test in the table false and 07777 makes each true.
    for (const uint32_t mode : {0u, 0644u, 04755u, 02070u, 01007u, 07777u, 0500u}) {
        ASSERT_TRUE(FXFileOps::changeMode(path, mode));
        // chmod may succeed and still drop the set-group-id bit for an unprivileged caller outside
        // the file's group, so the mode is read back in octal before the queries are judged by it.
        const std::string shown = OracleLines({"stat", "-c", "%a", box.File("f")})[0];
        ASSERT_EQ(std::stoul(shown, nullptr, 8), mode);
        EXPECT_EQ(FXFileOps::fileMode(path), S_IFREG | mode);
        for (const Bit& bit : bits) {
            EXPECT_EQ(bit.test(path), (mode & bit.bits) == bit.bits)
                << std::oct << mode << " bits " << bit.bits;
        }
    }
    EXPECT_FALSE(FXFileOps::hasOwnerRead(Path(box, "missing")));
    EXPECT_EQ(FXFileOps::fileMode(Path(box, "missing")), 0u);
}

TEST(FileQueryTest, SizesBeyondFourGibibytes) {
    TestSupport::Sandbox box;
    // The size is 5368709243; cut to 32 bits it would be 1073741947, so a narrowed result cannot
    // pass.
    const uint64_t size = (5ull << 30) + 123;
    (void)box.MakeImage("big", size);
    EXPECT_EQ(FXFileOps::fileSize(Path(box, "big")), size);
    EXPECT_EQ(FXFileOps::fileSize(Path(box, "missing")), 0u);
}

TEST(FileQueryTest, TimesOwnersAndStatus) {
    TestSupport::Sandbox box;
    box.WriteFile("f", "x");
    // Both times are set to fixed past values, but each touch also moves the status-change time to
    // the present. That time is therefore taken from stat below, and latestTime must return it
    // rather than the modification time of 2001.
    ASSERT_EQ(TestSupport::Shell("touch -m -d @1000000000 '" + box.File("f") +
                                 "' && touch -a -d "
                                 "@1100000000 '" +
                                 box.File("f") + "'"),
              0);
    const FXString path = Path(box, "f");
    EXPECT_EQ(FXFileOps::modifiedTime(path), 1000000000);
    EXPECT_EQ(FXFileOps::accessedTime(path), 1100000000);
    // The format holds line breaks, so one call gives three lines: status-change time, owner and
    // group. The ids need names on the system, as stat prints UNKNOWN for one without.
    const std::vector<std::string> shown = OracleLines({"stat", "-c", "%Z\n%U\n%G", box.File("f")});
    EXPECT_EQ(FXFileOps::changedTime(path), std::stoll(shown[0]));
    EXPECT_EQ(FXFileOps::latestTime(path), std::stoll(shown[0]));
    EXPECT_EQ(U8(FXFileOps::ownerName(path)), shown[1]);
    EXPECT_EQ(U8(FXFileOps::groupName(path)), shown[2]);
    EXPECT_TRUE(FXFileOps::ownerName(Path(box, "missing")).empty());
    struct stat info;
    EXPECT_TRUE(FXFileOps::statInfo(path, info));
    EXPECT_EQ(info.st_size, 1);
    EXPECT_FALSE(FXFileOps::statInfo(Path(box, "missing"), info));
    EXPECT_NEAR(static_cast<double>(FXFileOps::currentTime()), static_cast<double>(time(nullptr)),
                2.0);
}

TEST(FileQueryTest, SameFileByDeviceAndInode) {
    TestSupport::Sandbox box;
    box.WriteFile("a/x", "x");
    box.WriteFile("a/y", "y");
    ASSERT_EQ(link(box.File("a/x").c_str(), box.File("a/hard").c_str()), 0);
    ASSERT_EQ(symlink("x", box.File("a/soft").c_str()), 0);
    // The texts differ, so device and inode must decide.
    EXPECT_TRUE(FXFileOps::sameFile(Path(box, "a/./x"), Path(box, "a/x")));
    EXPECT_TRUE(FXFileOps::sameFile(Path(box, "a/hard"), Path(box, "a/x")));
    EXPECT_FALSE(FXFileOps::sameFile(Path(box, "a/y"), Path(box, "a/x")));
    // lstat sees the link's own inode, not that of the file it leads to.
    EXPECT_FALSE(FXFileOps::sameFile(Path(box, "a/soft"), Path(box, "a/x")));
    EXPECT_FALSE(FXFileOps::sameFile(Path(box, "a/missing"), Path(box, "a/x")));
    EXPECT_TRUE(FXFileOps::sameFile(Path(box, "a/missing"), Path(box, "a/missing")));

    // The first file on two fresh ext2 file systems has the same inode number.
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    const auto one = ToolkitTesting::ScopedMount::Ext2(box, "one", 1024);
    const auto two = ToolkitTesting::ScopedMount::Ext2(box, "two", 1024);
    ASSERT_TRUE(one.mounted() && two.mounted());
    box.WriteFile("one/f", "1");
    box.WriteFile("two/f", "2");
    const std::vector<std::string> inodes =
        OracleLines({"stat", "-c", "%i", box.File("one/f"), box.File("two/f")});
    ASSERT_EQ(inodes.size(), 2u);
    // With different inode numbers the last check would pass without the device being compared,
    // and so prove nothing.
    ASSERT_EQ(inodes[0], inodes[1]);
    EXPECT_FALSE(FXFileOps::sameFile(Path(box, "one/f"), Path(box, "two/f")));
}

TEST(FileQueryTest, TimesFormatAsDateFormatsThem) {
    // 86399 is the last second of the first UTC day, 951782400 falls on 29 February 2000, and
    // 2147483648 is one more than a signed 32-bit time holds. 1616893199 and 1616893200 straddle
    // the start of summer time in the CET rule: 01:59:59 is followed by 03:00:00. The negative
    // value lies before 1970.
    const std::vector<int64_t> times = {0,          86399,      951782400,  1111111111, 1616893199,
                                        1616893200, 1699999999, 2147483648, -86400};
    // POSIX zone rules, which need no time-zone database.
    for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "IST-5:30"}) {
        // The sh after the script becomes its $0, so the times appended below are the arguments
        // that "for t" walks through. POSIX offsets count westward: IST-5:30 is five and a half
        // hours ahead of UTC.
        std::vector<std::string> arguments = {"env",
                                              std::string("TZ=") + zone,
                                              "sh",
                                              "-c",
                                              "for t; do date -d \"@$t\" +'%m/%d/%Y %H:%M:%S'; "
                                              "done",
                                              "sh"};
        for (const int64_t t : times) {
            arguments.push_back(std::to_string(t));
        }
        const std::vector<std::string> expected = OracleLines(arguments);
        ASSERT_EQ(expected.size(), times.size());
        // Changes TZ within this process; formatTime picks it up because it calls tzset itself.
        const ToolkitTesting::ScopedEnv tz("TZ", zone);
        for (size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(U8(FXFileOps::formatTime(times[i])), expected[i]) << zone << " " << times[i];
        }
        // 86400 * 40 is the 3456000 given to date: 10 February 1970, day 041, in each of the three
        // zones. The doubled percent sign must come out as one.
        EXPECT_EQ(U8(FXFileOps::formatTime(S("%Y-%j %%"), 86400 * 40)),
                  OracleLines({"env", std::string("TZ=") + zone, "date", "-d", "@3456000",
                               "+%Y-%j %%"})[0]);
    }
    // The C library still holds the last zone of the loop; this makes it follow TZ as it stands
    // now that tz is gone.
    tzset();
    EXPECT_TRUE(FXFileOps::formatTime(FXString(), 0).empty());
    // Beyond 1024 characters nothing fits.
    EXPECT_TRUE(FXFileOps::formatTime(FXString(1100, u'x', 1100), 0).empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
