// The generic backup streams of entries in sandbox directories: each entry's streams against
// records built from stat and the file, and restores of hand-made streams, with the damaged and
// refused cases leaving the target directory as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "file/backup/backup_records.h"
#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using BackupTesting::Le16;
using BackupTesting::Le32;
using BackupTesting::Le64;
using BackupTesting::RecordingSink;
using BackupTesting::ReplaySource;
using BackupTesting::Stream;
using BackupTesting::Streams;
using TestSupport::ShellChecked;
using TestSupport::U16;

std::string Posix(uint32_t type, const struct stat& st, const std::string& tail = {}) {
    uint32_t size = 20;
    if (type == 1 || type == 2) {
        size = 28;
    } else if (type == 5) {
        size = 24 + static_cast<uint32_t>(tail.size() - 4);
    }
    return Le32(size) + Le32(type) + Le32(st.st_uid) + Le32(st.st_gid) + Le32(st.st_mode) + tail;
}

std::string Times(const struct stat& st) {
    const uint64_t ms = uint64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return Le64(ms) + Le64(0);
}

struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

Streams BackUp(posix_dir& dir, const char* name) {
    RecordingSink sink;
    std::unique_ptr<i_dir::iterator> entry(dir.find(U16(name).c_str()));
    EXPECT_NE(entry, nullptr);
    std::unique_ptr<file_identifier> id(entry->identifier());
    const Common::Error error = write_entry_backup(&dir, id.get(), backup_sink{&sink, nullptr, 0});
    EXPECT_EQ(error.GetCode(), 0u) << name;
    return sink.streams;
}

class EntryBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = box.File("src");
        target = box.File("dst");
        box.MakeDir("src");
        box.MakeDir("dst");
    }
    TestSupport::Sandbox box;
    std::string source;
    std::string target;
};

TEST_F(EntryBackupTest, EachEntrysStreamsEqualRecordsFromStat) {
    ShellChecked("cd '" + source +
                 "' && printf 'hello world' > file && : > empty && ln -s ../some/target link && "
                 "mkfifo fifo && mknod chr c 1 3 && mkdir sub && chown 123:456 file && "
                 "chmod 0640 file && touch -d '2001-02-03 04:05:06.789' file empty");
    posix_dir dir(source);
    const std::string file = source + "/file";
    const struct stat fs = Lstat(file);
    EXPECT_EQ(BackUp(dir, "file"),
              (Streams{{1, Le32(0)}, {4, "hello world"}, {5, Times(fs)}, {6, Posix(0, fs)}}));
    const struct stat es = Lstat(source + "/empty");
    EXPECT_EQ(BackUp(dir, "empty"),
              (Streams{{1, Le32(0)}, {4, ""}, {5, Times(es)}, {6, Posix(0, es)}}))
        << "an empty file still gets its data stream";
    const struct stat ls = Lstat(source + "/link");
    std::string target16;
    for (char c : std::string("../some/target")) {
        target16 += Le16(static_cast<uint16_t>(c));
    }
    EXPECT_EQ(
        BackUp(dir, "link"),
        (Streams{{1, Le32(0)}, {5, Times(ls)}, {6, Posix(5, ls, Le16(14) + target16 + Le16(0))}}));
    const struct stat ps = Lstat(source + "/fifo");
    EXPECT_EQ(BackUp(dir, "fifo"), (Streams{{1, Le32(0)}, {5, Times(ps)}, {6, Posix(3, ps)}}));
    const struct stat cs = Lstat(source + "/chr");
    EXPECT_EQ(BackUp(dir, "chr"),
              (Streams{{1, Le32(0)},
                       {5, Times(cs)},
                       {6, Posix(1, cs, Le32(major(cs.st_rdev)) + Le32(minor(cs.st_rdev)))}}));
    const struct stat ds = Lstat(source + "/sub");
    EXPECT_EQ(BackUp(dir, "sub"), (Streams{{1, Le32(0x10)}, {6, Posix(0x80, ds)}}))
        << "a directory gets no times";
    // The directory itself: only its attributes (bit 0x10) and its POSIX record.
    RecordingSink sink;
    posix_dir sub(source + "/sub");
    ASSERT_EQ(write_entry_backup(&sub, nullptr, backup_sink{&sink, nullptr, 0}).GetCode(), 0u);
    EXPECT_EQ(sink.streams, (Streams{{1, Le32(0x10)}, {6, Posix(0x80, ds)}}));
}

TEST_F(EntryBackupTest, MissingDirectoryOrFactory) {
    RecordingSink sink;
    EXPECT_EQ(write_entry_backup(nullptr, nullptr, backup_sink{&sink, nullptr, 0}).GetCode(),
              file_error::open);
    posix_dir dir(source);
    EXPECT_EQ(write_entry_backup(&dir, nullptr, backup_sink{nullptr, nullptr, 0}).GetCode(),
              file_error::write);
    ReplaySource replay({});
    EXPECT_EQ(read_entry_backup(nullptr, u"x", backup_source{&replay, nullptr, 0}).GetCode(),
              file_error::create);
    bool pending = false;
    EXPECT_EQ(
        read_entry_backup_replacing(&dir, u"x", backup_source{nullptr, nullptr, 0}, true, pending)
            .GetCode(),
        file_error::read);
}

// Damaged POSIX records: refused before anything is allocated or made.
TEST_F(EntryBackupTest, PosixRecordsThatDoNotFitTheirTypeAreRefused) {
    const std::string head = Le32(0) + Le32(0) + Le32(0644);
    struct Case {
        const char* what;
        std::string record;
    };
    const Case cases[] = {
        {"device without its numbers", Le32(20) + Le32(1) + head},
        {"device of a huge size", Le32(0xFFFFFFF0u) + Le32(2) + head + std::string(8, '\0')},
        {"fifo with extra bytes", Le32(28) + Le32(3) + head + std::string(8, '\0')},
        {"link shorter than its head", Le32(20) + Le32(5) + head},
        {"link whose size runs to 4 GiB", Le32(0xFFFFFFFEu) + Le32(5) + head + Le16(3) + "a\0b\0"},
        {"link count past its units", Le32(26) + Le32(5) + head + Le16(9) + Le16('a')},
        {"link without terminator", Le32(28) + Le32(5) + head + Le16(2) + Le16('a') + Le16('b')},
        {"record cut short", Le32(28) + Le32(1) + head + Le32(1)},
    };
    for (const Case& c : cases) {
        posix_dir dir(target);
        ReplaySource replay({{1, Le32(0)}, {6, c.record}});
        const Common::Error error = read_entry_backup(&dir, u"node", {&replay, nullptr, 0});
        EXPECT_TRUE(error.GetCode() == file_error::corrupted ||
                    error.GetCode() == file_error::end_of_file)
            << c.what << ": " << std::hex << error.GetCode();
        EXPECT_EQ(ShellChecked("ls -A '" + target + "'"), "") << c.what;
    }
}

TEST_F(EntryBackupTest, NodesAndLinksFromRecordsKeepTheFilesTimes) {
    const std::string head = Le32(7) + Le32(8);
    posix_dir dir(target);
    // A link in this system's form and in the ext2 driver's (count 0, four zero bytes after).
    const std::string ab = Le16('a') + Le16('b');
    const Streams links[] = {
        {{1, Le32(0)}, {6, Le32(28) + Le32(5) + head + Le32(0777) + Le16(2) + ab + Le16(0)}},
        {{1, Le32(0)},
         {6, Le32(32) + Le32(5) + head + Le32(0777) + Le16(0) + ab + Le16(0) + Le32(0)}},
    };
    int n = 0;
    for (const Streams& streams : links) {
        ReplaySource replay(streams);
        const std::u16string name = U16("link" + std::to_string(n++));
        ASSERT_EQ(read_entry_backup(&dir, name.c_str(), {&replay, nullptr, 0}).GetCode(), 0u);
    }
    EXPECT_EQ(ShellChecked("readlink '" + target + "/link0' '" + target + "/link1'"), "ab\nab\n");
    ReplaySource node({{1, Le32(0)},
                       {5, Le64(1000000000000ull) + Le64(0)},
                       {6, Le32(28) + Le32(2) + head + Le32(060600) + Le32(7) + Le32(9)}});
    ASSERT_EQ(read_entry_backup(&dir, u"blk", {&node, nullptr, 0}).GetCode(), 0u);
    EXPECT_EQ(ShellChecked("stat -c '%F %a %u %g %t %T' '" + target + "/blk'"),
              "block special file 600 7 8 7 9\n");
    // A regular file's record sets owner and mode and leaves the times to the file.
    ReplaySource file({{1, Le32(0)},
                       {4, "data"},
                       {5, Le64(1000000000000ull) + Le64(0)},
                       {6, Le32(20) + Le32(0) + head + Le32(0100604)}});
    ASSERT_EQ(read_entry_backup(&dir, u"file", {&file, nullptr, 0}).GetCode(), 0u);
    EXPECT_EQ(ShellChecked("stat -c '%F %a %u %g %Y' '" + target + "/file'"),
              "regular file 604 7 8 1000000000\n");
}

TEST_F(EntryBackupTest, PlainRestoreRefusesAnExistingFileAndLeavesIt) {
    box.WriteFile("dst/keep", "old content");
    posix_dir dir(target);
    ReplaySource replay({{1, Le32(0)}, {4, "new"}});
    EXPECT_EQ(read_entry_backup(&dir, u"keep", {&replay, nullptr, 0}).GetCode(),
              file_error::exists);
    EXPECT_EQ(replay.given, 0u) << "refused before any stream was taken";
    EXPECT_EQ(box.ReadFile("dst/keep"), "old content");
    // An existing directory is used for a directory's streams.
    box.MakeDir("dst/d");
    box.WriteFile("dst/d/inside", "x");
    ReplaySource dirStreams({{1, Le32(0x10)}});
    EXPECT_EQ(read_entry_backup(&dir, u"d", {&dirStreams, nullptr, 0}).GetCode(), 0u);
    EXPECT_EQ(box.ReadFile("dst/d/inside"), "x");
}

TEST_F(EntryBackupTest, StreamOrderFaultsRemoveWhatTheRestoreMade) {
    struct Case {
        const char* what;
        Streams streams;
        uint32_t code;
    };
    const Case cases[] = {
        {"a second data stream", {{1, Le32(0)}, {4, "a"}, {4, "b"}}, file_error::corrupted},
        {"a directory after data",
         {{1, Le32(0)}, {4, "a"}, {1, Le32(0x10)}},
         file_error::corrupted},
        {"driver data for a file", {{1, Le32(0)}, {3, "x"}}, file_error::not_supported},
        {"attributes cut short", {{1, "ab"}}, file_error::end_of_file},
        {"times cut short", {{1, Le32(0)}, {4, "a"}, {5, "12345"}}, file_error::end_of_file},
    };
    for (const Case& c : cases) {
        posix_dir dir(target);
        ReplaySource replay(c.streams);
        EXPECT_EQ(read_entry_backup(&dir, u"e", {&replay, nullptr, 0}).GetCode(), c.code) << c.what;
        EXPECT_EQ(ShellChecked("ls -A '" + target + "'"), "") << c.what;
    }
}

TEST_F(EntryBackupTest, ReplacingRestoreKeepsTheOldEntryUntilTheNewOneIsWhole) {
    box.WriteFile("dst/f", "old content");
    posix_dir dir(target);
    const std::string big(100000, 'n');
    ReplaySource failing({{1, Le32(0)}, {4, big}});
    failing.failStream = 1;
    failing.failOffset = 70000;
    bool pending = false;
    EXPECT_EQ(
        read_entry_backup_replacing(&dir, u"f", {&failing, nullptr, 0}, true, pending).GetCode(),
        file_error::read);
    EXPECT_EQ(box.ReadFile("dst/f"), "old content");
    EXPECT_EQ(ShellChecked("ls -A '" + target + "'"), "f\n") << "no temporary name is left";
    ReplaySource whole({{1, Le32(0)}, {4, big}});
    EXPECT_EQ(
        read_entry_backup_replacing(&dir, u"f", {&whole, nullptr, 0}, true, pending).GetCode(), 0u);
    EXPECT_FALSE(pending);
    EXPECT_EQ(box.ReadFile("dst/f"), big);
    EXPECT_EQ(ShellChecked("ls -A '" + target + "'"), "f\n");
}

TEST(EntryBackupNames, TemporaryNamesAreEightCharactersOfTheAlphabetAndTmp) {
    for (int i = 0; i < 20; ++i) {
        const std::string name = TestSupport::U8(make_temp_name());
        ASSERT_EQ(name.size(), 12u);
        EXPECT_EQ(name.substr(8), ".TMP");
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUV"), 8u) << name;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
