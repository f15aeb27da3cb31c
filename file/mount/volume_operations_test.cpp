// Operations of the disk-administration layer that reach a volume's files through its
// VolHandler, over the local computer of loop devices: file replacements carried out on a FAT
// volume, and a backup that reads a FAT volume file by file, with the volume shared and with it
// locked for the run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/backup/da_backup_target.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/archive_records.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/volume_root.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/file_replacements.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_ids.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/mount/testing/local_drives.h"

namespace {
namespace CORVALEN_UNIT {

using MountTesting::LocalDrives;

std::vector<uint32_t> opened;
std::vector<std::pair<uint32_t, uint32_t>> errors;  // (holder id, code)

// The operation interfaces' opener, thinly: the holder's VolHandler opens its file system.
rio_dir* OpenThroughHandler(uint32_t id, uint32_t /*flags*/, Common::Error* /*reason*/) {
    opened.push_back(id);
    holder* h = da_find_holder(id);
    vol_handler* volume = h != nullptr ? h->volume() : nullptr;
    return volume != nullptr ? volume->open_file_system(5).release() : nullptr;
}
void RecordError(holder*, uint32_t id, uint32_t code, const Common::Error&, da_error_flag) {
    errors.emplace_back(id, code);
}

std::string Tool(const std::string& command) {
    return MountTesting::Run(command);
}

std::string Md5(const std::string& image) {
    return Tool("md5sum '" + image + "' | cut -c1-32");
}

class VolumeOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(drives.Ready());
        opened.clear();
        errors.clear();
        previousOpener = da_set_volume_root_opener(&OpenThroughHandler);
        previousError = da_set_error_callback(&RecordError);
    }
    void TearDown() override {
        (void)da_set_volume_root_opener(previousOpener);
        (void)da_set_error_callback(previousError);
        clear_replacements();
    }
    // The drive of volume i through the namespace.
    std::unique_ptr<rio_dir> Drive(int i) {
        const std::u16string path{static_cast<char16_t>(drives.Place(i).letter), u':', u'\\'};
        return std::unique_ptr<rio_dir>(drives.manager().root_directory()->open_dir(path.c_str()));
    }
    // The volume's writes reach the image, and it stays usable.
    void Flush(int i) {
        ASSERT_TRUE(drives.Handler(i)->lock_volume());
        ASSERT_TRUE(drives.Handler(i)->close_file_system());
        (void)drives.Handler(i)->unlock_volume(0);
    }
    // Commands 61, 55 and 56 as a replay runs them.
    void QueueReplayed(uint32_t id, const char16_t* target, const char16_t* replacement) {
        (void)da_set_value(da::DAC_SELECT_PARTITION, id);
        ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
        da_queue_replacement_text(false, target);
        da_queue_replacement_text(true, replacement);
    }

    LocalDrives drives;
    da_volume_root_opener previousOpener = nullptr;
    da_error_callback previousError = nullptr;
};

TEST_F(VolumeOperationsTest, ReplacementsOnAFatVolume) {
    const MountTesting::FatPlace& place = drives.Place(0);
    const uint32_t id = drives.Holder(0)->id();
    {
        std::unique_ptr<rio_dir> drive = Drive(0);
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(FatTesting::WriteWhole(*drive, u"top.new", "the new top\n"));
        ASSERT_TRUE(FatTesting::WriteWhole(*drive, u"Data\\readme.new", "read me anew\n"));
    }
    Flush(0);
    const std::string before = Md5(place.image);

    // Live: the commands are journaled, nothing changes.
    (void)da_set_value(da::DAC_SELECT_PARTITION, id);
    (void)da_set_value(da::DAC_QUEUE_FILE_REPLACEMENT_FIRST,
                       reinterpret_cast<uintptr_t>(dup_utf16_text(u"/top.txt")));
    (void)da_set_value(da::DAC_QUEUE_FILE_REPLACEMENT_LAST,
                       reinterpret_cast<uintptr_t>(dup_utf16_text(u"/top.new")));
    (void)da_set_value(da::DAC_APPLY_FILE_REPLACEMENTS, 0);
    EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Md5(place.image), before);

    // A rebuild leaves one record of kind 15.
    da_manager().reset(false, 1, true);
    const uint32_t records = da_operation_records().count();
    QueueReplayed(id, u"/top.txt", u"/top.new");
    QueueReplayed(id, u"/Data/readme.txt", u"/Data/readme.new");
    da_apply_replacements();
    ASSERT_EQ(da_operation_records().count(), records + 1);
    EXPECT_EQ(da_operation_records().last()->kind, 15u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Md5(place.image), before);

    // Execute: both files replaced on the volume, one root opened for the run.
    da_manager().reset(true, 0, true);
    QueueReplayed(id, u"/top.txt", u"/top.new");
    QueueReplayed(id, u"/Data/readme.txt", u"/Data/readme.new");
    da_apply_replacements();
    EXPECT_EQ(opened, std::vector<uint32_t>{id});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(replacement_count(), 0u);
    Flush(0);
    EXPECT_EQ(Tool("mtype -i " + place.mtools() + " ::/top.txt"), "the new top\n");
    EXPECT_EQ(Tool("mtype -i " + place.mtools() + " ::/Data/readme.txt"), "read me anew\n");
    for (const char* gone : {"::/top.new", "::/Data/readme.new", "::/top.txt.replaced~"})
        EXPECT_NE(MountTesting::Status("mdir -i " + place.mtools() + " '" + gone + "'"), 0) << gone;
    std::string said;
    EXPECT_TRUE(MountTesting::FsckClean(drives.box(), place, &said)) << said;
    da_manager().reset(false, 0, false);
}

// Records what back_up_files is handed: the object's tree against mtools, the record's label
// against fatlabel, whether the volume was taken, and whether a write through it failed.
class FilesTarget : public da_backup_target {
public:
    FilesTarget(LocalDrives& drives, int volume, uint8_t locks)
        : drives_(drives), volume_(volume), locks_(locks) {}

    void release() override {}
    void set_options(void*) override {}
    Common::Error finish() override { return {}; }
    void add_partition_info(da_fs_record*, const archive_partition_info&) override {}
    Common::Error begin() override { return {}; }
    Common::Error back_up_disk(const archive_disk_record&, stddisk&, const uint8_t*, uint64_t,
                               std::atomic<uint8_t>*, da_operation_step_callback, bool) override {
        return {};
    }
    Common::Error back_up_foreign_disk(const uint32_t*) override { return {}; }
    Common::Error back_up_sectors(da_fs_record*, const archive_partition_info&,
                                  da_operation_step_callback, bool) override {
        ++bySectors;
        return {};
    }
    Common::Error back_up_files(rio_dir* file_system, da_fs_record*,
                                const archive_partition_info& info, da_operation_step_callback,
                                bool) override {
        ++byFiles;
        taken = drives_.Handler(volume_)->taken();
        label = MountTesting::Narrow(info.label().c_str());
        if (file_system == nullptr)
            return {};
        object = true;
        MountTesting::ExpectSameAsMtools(*file_system, drives_.Place(volume_));
        std::unique_ptr<rio_file> file(file_system->create_read_write(u"backup.tmp", 0, nullptr));
        if (file != nullptr) {
            uint32_t written = 0;
            file->write("x", 1, written);
            file->flush();
            writeRefused = !file->ok();
        } else {
            writeRefused = true;
        }
        return {};
    }
    uint8_t needs_volume_locks() override { return locks_; }
    uint32_t target_holder() override { return 0; }
    uint8_t excludes_own_holder() override { return 0; }

    int byFiles = 0;
    int bySectors = 0;
    bool object = false;
    bool taken = false;
    bool writeRefused = false;
    std::string label;

private:
    LocalDrives& drives_;
    int volume_;
    uint8_t locks_;
};

TEST_F(VolumeOperationsTest, ABackupReadsAFatVolumeFileByFile) {
    struct Case {
        const char* name;
        int volume;
        uint8_t locks;
        bool taken;
    } cases[] = {
        {"FAT16, shared", 0, 0, false},
        {"FAT32, locked for the run", 1, 1, true},
        {"FAT16 of 4096-byte sectors, locked for the run", 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MountTesting::FatPlace& place = drives.Place(c.volume);
        const std::string before = Md5(place.image);
        FilesTarget target(drives, c.volume, c.locks);
        (void)da_set_value(da::DAC_SELECT_PARTITION, drives.Holder(c.volume)->id());
        (void)da_set_value(da::DAC_SET_HOLDER_VALUE_131, 1);
        (void)da_set_value(da::DAC_BACKUP_RUN,
                           reinterpret_cast<uintptr_t>(static_cast<da_backup_target*>(&target)));
        EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
        EXPECT_EQ(target.byFiles, 1);
        EXPECT_EQ(target.bySectors, 0);
        EXPECT_TRUE(target.object);
        EXPECT_EQ(target.taken, c.taken);
        EXPECT_EQ(target.label, MountTesting::FatLabel(drives.box(), place));
        EXPECT_FALSE(drives.Handler(c.volume)->taken());
        (void)da_set_value(da::DAC_SET_HOLDER_VALUE_131, 0);
        if (c.locks != 0) {
            // The locked volume's object reads only.
            EXPECT_TRUE(target.writeRefused);
            EXPECT_EQ(Md5(place.image), before);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
