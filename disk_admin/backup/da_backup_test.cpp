// Backup runs over an emulated computer of sfdisk images, against a test target that copies each
// partition it is handed into a file: the copies equal dd of the images, the records agree with
// sfdisk and blockdev, the levels and exclusions select what they should, and after every run
// all levels are 0 and no volume of the run is still taken.
#include "disk_admin/backup/da_backup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/backup/da_backup_target.h"
#include "disk_admin/computer/archive_records.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;

// Copies every partition it is handed into a file of its folder named by the partition's start;
// keeps the records.
class CopyTarget : public da_backup_target {
public:
    explicit CopyTarget(std::string folder) : folder_(std::move(folder)) {}

    void release() override { ++released; }
    void set_options(void* option_object) override { options = option_object; }
    Common::Error finish() override {
        ++finished;
        return Common::Error();
    }
    // Start sectors are unique only within one disk, which is enough here because the tests select
    // partitions of a single disk.
    void add_partition_info(da_fs_record* state, const archive_partition_info& info) override {
        infos[state->params.start] = info;
    }
    Common::Error begin() override {
        ++begun;
        return Common::Error();
    }
    Common::Error back_up_disk(const archive_disk_record& record, stddisk& disk, const uint8_t* map,
                               uint64_t units, std::atomic<uint8_t>* cancel,
                               da_operation_step_callback, bool) override {
        disks[disk.serial_id()] = record;
        // The target must get the address of the live flag, not of a copy, so that it can notice a
        // cancel raised while it is still working on the disk.
        EXPECT_EQ(cancel, &da_manager().cancel);
        return Common::Error();
    }
    Common::Error back_up_foreign_disk(const uint32_t*) override { return Common::Error(); }
    Common::Error back_up_sectors(da_fs_record* state, const archive_partition_info& info,
                                  da_operation_step_callback, bool) override {
        // Range and length come from the file-system record, not from the holder, so the
        // comparison with dd also checks that the record's values are right.
        const uint64_t start = state->params.start;
        const uint64_t count = state->params.sectorCount;
        whole[start] = info.whole_sectors();
        std::vector<uint8_t> data(count * 512);
        // A volume counts sectors from the partition's own start and a disk from the beginning of
        // the disk, hence the 0 in one call below and start in the other.
        holder* h = state->bound_holder;
        EXPECT_NE(h, nullptr);
        // Through the holder's volume when it has one, else through its disk.
        Fdisk::Error error = h->volume() != nullptr ? h->volume()->IoOp(2, 0, data.data(), count)
                                                    : h->disk()->IoOp(2, start, data.data(), count);
        EXPECT_TRUE(error.IsEmpty());
        std::ofstream(folder_ + "/" + std::to_string(start) + ".part", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        // Noted before the refusal below is answered, so a partition that fails is in passed as
        // well.
        passed.push_back(start);
        if (h->volume() != nullptr)
            taken_during.push_back((h->volume()->flags() & vol_handler::kTaken) != 0);
        return fail_at == start ? Common::Error(0x1234, 0x99, "refused") : Common::Error();
    }
    Common::Error back_up_files(rio_dir*, da_fs_record* state, const archive_partition_info& info,
                                da_operation_step_callback step, bool on) override {
        // A partition offered file by file is copied by sectors here too, so the tests that use
        // this class see it in passed whichever route the run chose.
        return back_up_sectors(state, info, step, on);
    }
    uint8_t needs_volume_locks() override { return locks; }
    uint32_t target_holder() override { return receiver; }
    uint8_t excludes_own_holder() override { return excludes; }

    // A test changes these before it starts the run, which asks for them through the methods
    // above; a receiver of 0 means that no holder receives the archive.
    uint8_t locks = 0;
    uint32_t receiver = 0;
    uint8_t excludes = 0;
    // No partition starts at the highest 64-bit number, so nothing is refused unless a test sets a
    // start here.
    uint64_t fail_at = ~0ull;
    int released = 0;
    int begun = 0;
    int finished = 0;
    void* options = nullptr;
    std::vector<uint64_t> passed;
    std::vector<bool> taken_during;
    std::map<uint64_t, archive_partition_info> infos;
    std::map<uint64_t, bool> whole;
    std::map<uint32_t, archive_disk_record> disks;

private:
    std::string folder_;
};

uint64_t TargetArgument(CopyTarget& target) {
    // Converted to the base class before it becomes a number, because the run works with a
    // da_backup_target pointer and the address of that part need not equal the address of the
    // whole object.
    return reinterpret_cast<uintptr_t>(static_cast<da_backup_target*>(&target));
}

// No level is left and no volume is taken.
void ExpectAllClear() {
    // Goes over every disk, not just the selected ones, so a level left behind anywhere is found.
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            EXPECT_EQ(d->caller_word(), 0u);
            for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder) {
                EXPECT_EQ(h->tag(), 0u);
                if (h->volume() != nullptr) {
                    // Other flags may remain on a volume; only the two bits that a run takes and
                    // releases must be gone.
                    EXPECT_EQ(
                        h->volume()->flags() & (vol_handler::kTaken | vol_handler::kKeptTaken), 0u);
                }
            }
        }
    }
    // Asks through the property as well, which reaches the same levels by way of the visitor walk.
    EXPECT_EQ(da_get_value(DAV_BACKUP_ANY_SELECTED), 0u);
}

class BackupRun : public ::testing::Test {
protected:
    // The tests of this fixture work on sfdisk images. The test of the 32-bit limit further down
    // builds its own disk and does without the fixture.
    void SetUp() override { CORVALEN_REQUIRE_TOOL("sfdisk"); }
};

// Runs a level-1 backup of one disk and holds the result against outside tools: dd for the data,
// sfdisk for the partition entries and blockdev for the disk's size.
TEST_F(BackupRun, CopiesEqualDdAndRecordsAgreeWithSfdiskAndBlockdev) {
    CORVALEN_REQUIRE_TOOL("losetup");
    CommandImages images(kDaInitReal, true);
    ASSERT_NE(images.Loop(), nullptr);
    if (images.Loop()->device().empty())
        GTEST_SKIP() << "no loop device";
    images.Disk(1)->set_caller_word(1);  // every partition of disk 1
    CopyTarget target(images.box.path());
    (void)da_set_value(DAC_BACKUP_RUN, TargetArgument(target));
    EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
    EXPECT_EQ(target.begun, 1);
    EXPECT_EQ(target.finished, 1);
    EXPECT_EQ(target.released, 1);

    const std::vector<DaTesting::OracleEntry> oracle = DaTesting::SfdiskEntries(images.Image(1));
    ASSERT_EQ(oracle.size(), 4u);
    // A set is enough, as this test does not look at the order; the next one does.
    std::set<uint64_t> passed(target.passed.begin(), target.passed.end());
    for (const DaTesting::OracleEntry& e : oracle) {
        SCOPED_TRACE(e.number);
        ASSERT_TRUE(passed.count(e.start));
        const std::string copy = images.box.path() + "/" + std::to_string(e.start) + ".part";
        // dd reads the same range straight from the image file; with a block size of 512, skip and
        // count are both in sectors.
        const std::string dd = copy + ".dd";
        (void)DaTesting::Run("dd if=" + images.Image(1) + " of=" + dd +
                             " bs=512 skip=" + std::to_string(e.start) +
                             " count=" + std::to_string(e.size) + " status=none");
        // cmp exits with 0 only when both files exist and are equal, so a copy that was never
        // written fails here too.
        EXPECT_EQ(std::system(("cmp -s " + copy + " " + dd).c_str()), 0);
        const archive_partition_info& info = target.infos.at(e.start);
        EXPECT_EQ(info.type(), e.type);
        EXPECT_EQ(info.active(), e.active);
        // In an MBR the numbers 1 to 4 belong to the main table, and logical partitions start at
        // 5.
        EXPECT_EQ(info.primary(), e.number <= 4);
        EXPECT_FALSE(target.whole.at(e.start));  // level 1: file-level where the volume allows
    }
    ASSERT_EQ(target.disks.count(images.DiskId(1)), 1u);
    const archive_disk_record& record = target.disks.at(images.DiskId(1));
    // blockdev answers in bytes, and the last sector is one less than the count: 1048576 bytes
    // would be 2048 sectors, with 2047 as the last.
    EXPECT_EQ(record.last_sector(), images.Loop()->Blockdev("--getsize64") / 512 - 1);
    EXPECT_EQ(record.sector_size(), images.Loop()->Blockdev("--getss"));
    EXPECT_EQ(record.number(), 1u);
    // 0x80 is the number the BIOS gives the first hard disk.
    EXPECT_EQ(record.bios_number(), 0x80);
    EXPECT_EQ(std::string(record.name()), "first");
    EXPECT_EQ(target.disks.count(images.DiskId(2)), 0u);  // nothing of disk 2 selected
    ExpectAllClear();
}

// Each row sets levels on disk 1, runs once and compares the partitions passed, in order, and
// those marked whole.
TEST_F(BackupRun, LevelsAndExclusionsSelectThePartitions) {
    struct Case {
        const char* name;
        uint32_t disk_level;
        std::map<uint32_t, uint32_t> tags;  // partition number of disk 1 -> level
        bool receiver_is_2;
        bool excludes;
        std::vector<uint32_t> passed;  // partition numbers, in the order passed
        std::set<uint32_t> whole;
    };
    // The partitions in play are 1, 2, 5 and 6. In the third row the disk is at level 1 and
    // partition 2 has tag 3, so the levels are 1, 0, 1 and 1, and 2 is left out. In the fifth row
    // partition 5 has tag 1 on a disk at level 2; the larger value counts, so it goes whole like
    // the others.
    const std::vector<Case> cases = {
        {"nothing selected", 0, {}, false, false, {}, {}},
        {"one partition", 0, {{2, 1}}, false, false, {2}, {}},
        {"level 3 excludes even on a selected disk", 1, {{2, 3}}, false, false, {1, 5, 6}, {}},
        {"level 3 excludes on a disk at level 2", 2, {{1, 3}}, false, false, {2, 5, 6}, {2, 5, 6}},
        {"a level-1 partition on a level-2 disk goes by sectors",
         2,
         {{5, 1}},
         false,
         false,
         {1, 2, 5, 6},
         {1, 2, 5, 6}},
        {"the receiving partition first", 1, {}, true, false, {2, 1, 5, 6}, {}},
        {"the receiving partition left out when the target excludes it",
         1,
         {},
         true,
         true,
         {1, 5, 6},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that no level carries over from the row before.
        CommandImages images(kDaInitReal);
        images.Disk(1)->set_caller_word(c.disk_level);
        // The second command acts on the partition that the first one selected, so the two must
        // stay in this order.
        for (const auto& [number, level] : c.tags) {
            (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, number));
            (void)da_set_value(DAC_SET_HOLDER_VALUE_131, level);
        }
        // Has to be asked before the run, which sets all levels back to 0.
        EXPECT_EQ(da_get_value(DAV_BACKUP_ANY_SELECTED), c.passed.empty() ? 0u : 1u);
        CopyTarget target(images.box.path());
        target.receiver = c.receiver_is_2 ? images.PartitionId(1, 2) : 0;
        target.excludes = c.excludes ? 1 : 0;
        (void)da_set_value(DAC_BACKUP_RUN, TargetArgument(target));
        EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
        std::vector<uint32_t> passed;
        std::set<uint32_t> whole;
        // The target knows only start sectors. This turns them back into partition numbers and
        // keeps the order in which they were passed.
        for (uint64_t start : target.passed) {
            for (uint32_t n : {1u, 2u, 5u, 6u}) {
                if (images.Partition(1, n)->start() == start) {
                    passed.push_back(n);
                    if (target.whole.at(start))
                        whole.insert(n);
                }
            }
        }
        EXPECT_EQ(passed, c.passed);
        EXPECT_EQ(whole, c.whole);
        // Also holds for the row with nothing selected: an empty selection still begins, finishes
        // and releases the target once.
        EXPECT_EQ(target.begun, 1);
        EXPECT_EQ(target.finished, 1);
        EXPECT_EQ(target.released, 1);
        ExpectAllClear();
    }
}

TEST_F(BackupRun, TargetErrorsAndAMissingTarget) {
    CommandImages images(kDaInitReal);
    // Without a target: DA error 4, the levels still cleared.
    images.Disk(1)->set_caller_word(1);
    (void)da_set_value(DAC_BACKUP_RUN, 0);
    EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 4u);
    // Clearing the levels does not depend on having a target, so the level set above is gone
    // although nothing was backed up.
    ExpectAllClear();
    (void)da_set_value(DAC_BACKUP_SET_TARGET, 0);
    EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 4u);

    // A target error stops the walk: DA error 21, no finish, the target released.
    images.Disk(1)->set_caller_word(1);
    CopyTarget target(images.box.path());
    // Partition 1 passes, 2 is copied and then refused, and 5 and 6 are not reached, so passed
    // ends up with two entries.
    target.fail_at = images.Partition(1, 2)->start();
    (void)da_set_value(DAC_BACKUP_RUN, TargetArgument(target));
    EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 21u);
    EXPECT_EQ(target.passed.size(), 2u);
    EXPECT_EQ(target.finished, 0);
    EXPECT_EQ(target.released, 1);
    ExpectAllClear();

    // A cancel before the run (the stop flag, which commands clear as they start): nothing
    // passed, begin not called, everything released.
    images.Disk(1)->set_caller_word(1);
    CopyTarget cancelled(images.box.path());
    da_manager().cancel = 1;
    // Called directly, because going through da_set_value would clear the flag before the run
    // could see it.
    da_backup_run(&cancelled);
    // The run does not reset the flag itself, so it is put back for whatever follows.
    da_manager().cancel = 0;
    EXPECT_TRUE(cancelled.passed.empty());
    EXPECT_EQ(cancelled.begun, 0);
    EXPECT_EQ(cancelled.released, 1);
    ExpectAllClear();
}

TEST(BackupRecords, ALastSectorBeyond32BitsFailsTheRunWithError21) {
    auto* computer = new DaTesting::TestComputer;
    register_computer(computer);
    // The last sector is 4294971391, above 4294967295, the highest number that fits the record.
    const uint64_t sectors = (1ull << 32) + 4096;
    // The only partition lies near the start, well within 32 bits, so it is the size of the disk
    // alone that makes the record fail.
    auto* disk = new DaTesting::SparsePlainDisk(
        Fdisk::Mbr::Testing::MakeDisk(sectors, {{0, {{{0x83, 2048, 4096}, {}, {}, {}}}}}));
    disk->set_present(true);
    computer->append_disk(disk);
    ASSERT_TRUE(refresh_holders(computer, 0, nullptr).IsEmpty());
    archive_disk_record record;
    // The refusal is checked on its own first; the run below must then turn it into DA error 21.
    EXPECT_FALSE(da_fill_disk_record(*disk, &record));
    disk->set_caller_word(1);
    // The folder need not exist, since no partition is expected to be copied.
    CopyTarget target("/nonexistent");
    da_backup_run(&target);
    EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 21u);
    EXPECT_FALSE(da_manager().error_record.IsEmpty());
    // The record fails before back_up_disk is called, so the target gets no disk at all.
    EXPECT_TRUE(target.disks.empty());
    EXPECT_TRUE(target.passed.empty());
    EXPECT_EQ(target.released, 1);
    ExpectAllClear();
    // There is no CommandImages object here to take the registered computer down, so the test does
    // it.
    da_destroy_computers();
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A handler that offers file access: its file-system object is a directory of the sandbox,
// refused for the modes in refused.
class FileHandler : public vol_handler {
public:
    explicit FileHandler(std::string folder) : folder_(std::move(folder)) {}
    // Sends the partition to back_up_files in the main pass; with false it would go by sectors.
    [[nodiscard]] bool is_mountable() const override { return true; }
    [[nodiscard]] std::unique_ptr<rio_dir> open_file_system(uint32_t mode) override {
        // Noted before the refusal, so a refused mode shows up in modes as well.
        modes.push_back(mode);
        if (mode == refused)
            return nullptr;
        return std::make_unique<posix_dir>(folder_);
    }
    std::vector<uint32_t> modes;
    // 0 refuses nothing, because the run asks only for modes 4 to 7.
    uint32_t refused = 0;

private:
    std::string folder_;
};

// Records what back_up_files gets.
class FilesTarget : public CopyTarget {
public:
    using CopyTarget::CopyTarget;
    // Does not call the base class, so passed stays empty unless a partition goes by sectors. That
    // is how the test tells the two routes apart.
    Common::Error back_up_files(rio_dir* file_system, da_fs_record* state,
                                const archive_partition_info& info, da_operation_step_callback,
                                bool) override {
        // Only the presence of the object is kept, because the run destroys it once this partition
        // is done.
        objects.push_back(file_system != nullptr);
        file_starts.push_back(state->params.start);
        return Common::Error();
    }
    std::vector<bool> objects;
    std::vector<uint64_t> file_starts;
};

TEST_F(BackupRun, AVolumeWithFileAccessIsPassedFileByFile) {
    // mode is what the volume must be asked for: 5 without locks or 4 with them, plus 2 for file
    // access, so the second row gives 7. object says whether the target should get a file system.
    struct Case {
        const char* name;
        uint8_t locks;
        bool file_access;
        uint32_t refused;
        uint32_t mode;
        bool object;
    } cases[] = {
        {"shared", 0, false, 0, 5, true},
        {"shared with file access", 0, true, 0, 7, true},
        {"while the volumes are locked", 1, false, 0, 4, true},
        {"a mode the volume refuses: no object", 0, false, 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal);
        holder* h = images.Partition(1, 2);
        auto* handler = new FileHandler(images.box.path());
        handler->refused = c.refused;
        // The pointer is read again after the run, so the handler has to stay alive until the
        // checks below are done.
        attach_volume_handler(*h, handler);
        (void)da_set_value(DAC_BACKUP_SET_FILE_ACCESS, c.file_access ? 1 : 0);
        (void)da_set_value(DAC_SELECT_PARTITION, h->id());
        (void)da_set_value(DAC_SET_HOLDER_VALUE_131, 1);
        FilesTarget target(images.box.path());
        target.locks = c.locks;
        (void)da_set_value(DAC_BACKUP_RUN, TargetArgument(target));
        // A refused mode is not an error of the run: the target gets a null object, and its own
        // answer decides.
        EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
        EXPECT_EQ(handler->modes, std::vector<uint32_t>{c.mode});
        EXPECT_EQ(target.objects, std::vector<bool>{c.object});
        EXPECT_EQ(target.file_starts, std::vector<uint64_t>{h->start()});
        EXPECT_TRUE(target.passed.empty());  // not by sectors
        // The run clears the levels but leaves the file-access word alone, so the case sets that
        // back itself right after this check.
        ExpectAllClear();
        (void)da_set_value(DAC_BACKUP_SET_FILE_ACCESS, 0);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
