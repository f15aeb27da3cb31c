// The drivers' "BKUP" and "RSTR" loops over the test driver's own backup objects: a file and a
// directory backed up into a recording sink and restored into a second volume, with the buffers'
// alignment, the progress totals, and the edge cases and failures of the loops.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/testing/mounted_test_volume.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using BackupTesting::Le32;
using BackupTesting::RecordingProgress;
using BackupTesting::RecordingSink;
using BackupTesting::ReplaySource;
using BackupTesting::Streams;
using FileTesting::MountedTestVolume;

std::unique_ptr<file_identifier> IdOf(rio_dir& dir, const char16_t* name) {
    std::unique_ptr<i_dir::iterator> entry(dir.find(name));
    return std::unique_ptr<file_identifier>(entry != nullptr ? entry->identifier() : nullptr);
}

class DriverBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        source.volume().serveBackup = true;
        target.volume().serveBackup = true;
        source.volume().backupChunk = 1000;
        source.volume().backupAlignment = 512;
        root = source.Root();
        content = FatTesting::Pattern(5500, 3);
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"file", content));
        root->make_dir(u"dir", 0755);
        ASSERT_TRUE(root->ok());
    }
    TestSupport::Sandbox box;
    MountedTestVolume source{box, {}, "source.img"};
    MountedTestVolume target{box, {}, "target.img"};
    std::unique_ptr<rio_dir> root;
    std::string content;
};

TEST_F(DriverBackupTest, FileGoesThroughTheDriversObjectsIntoASecondVolume) {
    RecordingSink sink;
    RecordingProgress progress;
    auto id = IdOf(*root, u"file");
    ASSERT_EQ(write_entry_backup(root.get(), id.get(), {&sink, &progress, 0}).GetCode(), 0u);
    ASSERT_EQ(sink.streams.size(), 3u);
    EXPECT_EQ(sink.streams[0].kind, 1);
    EXPECT_EQ(sink.streams[1].kind, 4);
    EXPECT_EQ(sink.streams[1].bytes, content);
    EXPECT_EQ(sink.streams[2].kind, 5);
    for (const auto& [address, length] : sink.buffers) {
        EXPECT_EQ(address % 512, 0u) << "buffers are aligned as the driver asks";
        EXPECT_LE(length, 1000u);
    }
    EXPECT_EQ(sink.buffers.size(), 1u + 6u + 1u) << "chunks of 1000 bytes";
    ASSERT_FALSE(progress.figures.empty());
    EXPECT_EQ(progress.figures.back(), 4u + content.size() + 16u);

    auto second = target.Root();
    ReplaySource replay(sink.streams);
    RecordingProgress restored;
    ASSERT_EQ(read_entry_backup(second.get(), u"copy", {&replay, &restored, 0}).GetCode(), 0u);
    EXPECT_EQ(FatTesting::ReadWhole(*second, u"copy"), content);
    EXPECT_EQ(restored.figures.back(), 4u + content.size() + 16u);
}

TEST_F(DriverBackupTest, DirectoryEntriesUseTheDirectorysBackupAndRestoreMakesADirectory) {
    RecordingSink sink;
    auto id = IdOf(*root, u"dir");
    ASSERT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(), 0u);
    EXPECT_EQ(sink.streams, (Streams{{1, Le32(0x10)}}));
    EXPECT_EQ(source.volume().lookups.back(), u"dir");
    auto second = target.Root();
    for (int round = 0; round < 2; ++round) {
        ReplaySource replay(sink.streams);
        ASSERT_EQ(read_entry_backup(second.get(), u"made", {&replay, nullptr, 0}).GetCode(), 0u)
            << "an existing directory is used again";
    }
    std::unique_ptr<i_dir::iterator> made(second->find(u"made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), file_type_directory);
}

TEST_F(DriverBackupTest, EdgeCasesAndFailuresOfTheLoops) {
    auto second = target.Root();
    {
        ReplaySource none({});
        EXPECT_EQ(read_entry_backup(second.get(), u"n", {&none, nullptr, 0}).GetCode(),
                  file_error::corrupted);
        ReplaySource shortKind({{1, "ab"}});
        EXPECT_EQ(read_entry_backup(second.get(), u"s", {&shortKind, nullptr, 0}).GetCode(),
                  file_error::corrupted);
        std::unique_ptr<i_dir::iterator> any(second->list());
        EXPECT_TRUE(any == nullptr || any->failed()) << "nothing was created";
    }
    {
        RecordingSink sink;
        RecordingProgress progress;
        progress.cancel = true;
        auto id = IdOf(*root, u"file");
        EXPECT_EQ(write_entry_backup(root.get(), id.get(), {&sink, &progress, 0}).GetCode(),
                  file_error::cancelled);
        EXPECT_TRUE(sink.streams.empty()) << "nothing written before the first chunk";
        ReplaySource replay({{1, Le32(0)}});
        EXPECT_EQ(read_entry_backup(second.get(), u"c", {&replay, &progress, 0}).GetCode(),
                  file_error::cancelled);
    }
    {
        // A driver answering more bytes than the chunk holds: refused before anything is written.
        source.volume().overlongChunk = 9;
        RecordingSink sink;
        auto id = IdOf(*root, u"file");
        EXPECT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(),
                  file_error::out_of_memory);
        EXPECT_TRUE(sink.buffers.empty());
        source.volume().overlongChunk = 0;
    }
    {
        // A backup object complete from the start opens no output; an output without buffers
        // fails the backup.
        source.volume().backupNothing = true;
        RecordingSink sink;
        auto id = IdOf(*root, u"file");
        EXPECT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(), 0u);
        EXPECT_TRUE(sink.streams.empty());
        source.volume().backupNothing = false;
        sink.noBuffers = true;
        EXPECT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(),
                  file_error::out_of_memory);
    }
    {
        // The sink's refusal reaches the caller, through the driver's loop and the generic one.
        RecordingSink sink;
        sink.refuseKind = 4;
        auto id = IdOf(*root, u"file");
        const Common::Error error = write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0});
        EXPECT_EQ(error.GetTag(), 0x5442535400000001ull);
        EXPECT_EQ(error.GetCode(), file_error::write);
        source.volume().serveBackup = false;
        RecordingSink generic;
        generic.refuseKind = 4;
        EXPECT_EQ(write_entry_backup(root.get(), id.get(), {&generic, nullptr, 0}).GetTag(),
                  0x5442535400000001ull);
        source.volume().serveBackup = true;
    }
    {
        // A file open for writing elsewhere is not backed up.
        std::unique_ptr<ro_file> open(root->open_for_write(u"file"));
        ASSERT_NE(open, nullptr);
        RecordingSink sink;
        auto id = IdOf(*root, u"file");
        EXPECT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(),
                  file_error::open);
    }
    {
        // A restore source that fails part-way leaves its error.
        ReplaySource failing({{1, Le32(0)}, {4, std::string(3000, 'z')}});
        failing.failStream = 1;
        failing.failOffset = 100;
        EXPECT_EQ(read_entry_backup(second.get(), u"f", {&failing, nullptr, 0}).GetCode(),
                  file_error::read);
    }
}

TEST_F(DriverBackupTest, LinksTheDriverLeavesAloneGetTheGenericStreams) {
    root->make_symlink(u"ln", u"file");
    ASSERT_TRUE(root->ok());
    RecordingSink sink;
    auto id = IdOf(*root, u"ln");
    ASSERT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(), 0u);
    ASSERT_FALSE(sink.streams.empty());
    EXPECT_EQ(sink.streams.back().kind, 6);
    EXPECT_EQ(sink.streams.back().bytes.substr(4, 4), Le32(5)) << "a link's POSIX record";
}

// A volume whose rename refuses an existing name: the replacing restore moves the old entry
// aside, puts the new one in its place and removes the old one; a failed restore changes nothing.
TEST(DriverBackupOff, ReplacingRestoreMovesTheOldEntryAside) {
    TestSupport::Sandbox box;
    MountedTestVolume volume(box);
    auto root = volume.Root();
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"f", "old content"));
    const std::string fresh = FatTesting::Pattern(9000, 5);
    ReplaySource failing({{1, Le32(0)}, {4, fresh}});
    failing.failStream = 1;
    failing.failOffset = 5000;
    bool pending = false;
    EXPECT_EQ(read_entry_backup_replacing(root.get(), u"f", {&failing, nullptr, 0}, true, pending)
                  .GetCode(),
              file_error::read);
    EXPECT_EQ(FatTesting::ReadWhole(*root, u"f"), "old content");
    ReplaySource whole({{1, Le32(0)}, {4, fresh}});
    ASSERT_EQ(read_entry_backup_replacing(root.get(), u"f", {&whole, nullptr, 0}, true, pending)
                  .GetCode(),
              0u);
    EXPECT_FALSE(pending);
    EXPECT_EQ(FatTesting::ReadWhole(*root, u"f"), fresh);
    std::unique_ptr<i_dir::iterator> list(root->list());
    int entries = 0;
    for (; list != nullptr && list->ok(); list->next()) {
        EXPECT_EQ(std::u16string(list->name()), u"f") << "no temporary name is left";
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(DriverBackupOff, DriverThatDoesNotBackUpFallsBackToGenericStreams) {
    TestSupport::Sandbox box;
    MountedTestVolume volume(box);
    auto root = volume.Root();
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"f", "abc"));
    RecordingSink sink;
    auto id = IdOf(*root, u"f");
    ASSERT_EQ(write_entry_backup(root.get(), id.get(), {&sink, nullptr, 0}).GetCode(), 0u);
    ASSERT_GE(sink.streams.size(), 2u);
    EXPECT_EQ(sink.streams[0], (BackupTesting::Stream{1, Le32(0x20)}));
    EXPECT_EQ(sink.streams[1], (BackupTesting::Stream{4, "abc"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
