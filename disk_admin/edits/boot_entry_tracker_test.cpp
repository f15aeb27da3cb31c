// The boot-entry tracker: which partition holds a disk's stored boot entry (on the boot disk for
// the partition's drive, or on the disk itself for drive 0x80), erasing it when that partition
// goes, and the check for the layer's boot program in sector 0.
#include "disk_admin/edits/boot_entry_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/mbr_boot_program.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::SparsePlainDisk;

class BootEntryTracker : public ::testing::Test {
protected:
    BootEntryTracker() {
        computer_ = new DaTesting::TestComputer;
        register_computer(computer_);
        boot_ = Add(0x80);
        second_ = Add(0x81);
        EXPECT_TRUE(refresh_holders(computer_, 0, nullptr).IsEmpty());
    }
    ~BootEntryTracker() override { computer_->destroy(); }

    SparsePlainDisk* Add(uint8_t bios) {
        auto* disk = new SparsePlainDisk(Fdisk::Mbr::Testing::MakeDisk(
            1 << 16, {{0, {{{0x07, 2048, 8192}, {0x83, 10240, 8192}, {}, {}}}}}));
        disk->set_present(true);
        disk->set_detected_bios(bios, true);
        computer_->append_disk(disk);
        return disk;
    }
    static std::vector<holder*> Partitions(stddisk& disk) {
        std::vector<holder*> found;
        for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder)
            if (h->is_volume())
                found.push_back(h);
        return found;
    }
    static size_t Writes(SparsePlainDisk& disk) {
        size_t n = 0;
        for (const auto& r : disk.Device().Requests())
            n += r.operation == Fdisk::SimpleDisk::kWrite && r.first == 0 ? 1 : 0;
        return n;
    }

    DaTesting::TestComputer* computer_ = nullptr;
    SparsePlainDisk* boot_ = nullptr;
    SparsePlainDisk* second_ = nullptr;
};

// The boot disk's entry names a sector of the second disk's second partition: only that
// partition holds it, in mode 0; the boot disk's own partitions do not.
TEST_F(BootEntryTracker, ModeZeroLooksAtTheBootDisksEntryForThePartitionsDrive) {
    *boot_->boot_entry() = da_boot_entry{10240 + 63, 0x81, {0, 0}, 0};
    const std::vector<holder*> second = Partitions(*second_);
    const std::vector<holder*> first = Partitions(*boot_);
    ASSERT_EQ(second.size(), 2u);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(boot_entry_tracker::holder_is_boot(*second[0]));
    EXPECT_TRUE(boot_entry_tracker::holder_is_boot(*second[1]));
    EXPECT_FALSE(boot_entry_tracker::holder_is_boot(*first[1]));  // same range, other drive

    // The sector just past the partition is not inside it.
    *boot_->boot_entry() = da_boot_entry{10240 + 8192, 0x81, {0, 0}, 0};
    EXPECT_FALSE(boot_entry_tracker::holder_is_boot(*second[1]));
}

TEST_F(BootEntryTracker, ModeOneLooksAtTheDiskItselfForDriveZeroX80) {
    *second_->boot_entry() = da_boot_entry{2048 + 1, 0x80, {0, 0}, 0};
    boot_entry_tracker tracker(boot_entry_tracker::kModeOwnDisk);
    tracker.find(second_, 2048, 8192, false);
    EXPECT_TRUE(tracker.found());
    EXPECT_EQ(tracker.disk(), second_);
    tracker.find(second_, 10240, 8192, false);
    EXPECT_FALSE(tracker.found());
    // The flag leaves out a disk that is itself the boot disk.
    *boot_->boot_entry() = da_boot_entry{2048 + 1, 0x80, {0, 0}, 0};
    tracker.find(boot_, 2048, 8192, true);
    EXPECT_FALSE(tracker.found());
    tracker.find(boot_, 2048, 8192, false);
    EXPECT_TRUE(tracker.found());
}

// Erasing for the partition that holds the entry clears it, marks it changed and writes the boot
// disk's root table; erasing for another partition changes nothing.
TEST_F(BootEntryTracker, ErasingForTheHolderClearsAndWritesTheEntry) {
    *boot_->boot_entry() = da_boot_entry{10240 + 63, 0x81, {0, 0}, 0};
    const std::vector<holder*> second = Partitions(*second_);
    const size_t writes = Writes(*boot_);
    EXPECT_TRUE(boot_entry_tracker::erase_for_holder(*second[0], false).IsEmpty());
    EXPECT_EQ(boot_->boot_entry()->sector, 10240u + 63);
    EXPECT_EQ(Writes(*boot_), writes);

    EXPECT_TRUE(boot_entry_tracker::erase_for_holder(*second[1], false).IsEmpty());
    EXPECT_EQ(boot_->boot_entry()->sector, 0u);
    EXPECT_EQ(boot_->boot_entry()->drive, 0u);
    EXPECT_EQ(boot_->boot_entry()->changed, 1u);
    EXPECT_GT(Writes(*boot_), writes);
}

// Removing the partition that holds the boot entry writes the boot disk's root table as well as
// its own disk's: when that write fails, the removal answers the failure rather than success.
TEST_F(BootEntryTracker, RemovalAnswersAFailedWriteOfTheErasedEntry) {
    *boot_->boot_entry() = da_boot_entry{10240 + 63, 0x81, {0, 0}, 0};
    boot_->failingWrites = {0};
    auto* partition = dynamic_cast<partition_holder*>(Partitions(*second_)[1]);
    ASSERT_NE(partition, nullptr);
    EXPECT_FALSE(remove_partition(partition, true, false, nullptr, false).IsEmpty());
    boot_->failingWrites.clear();
}

TEST_F(BootEntryTracker, BootProgramInSectorZero) {
    EXPECT_FALSE(disk_has_boot_program(*second_));
    std::vector<uint8_t> sector = second_->Device().Get(0);
    std::copy(kMbrBootProgram.begin(), kMbrBootProgram.end(), sector.begin());
    second_->Device().Put(0, sector);
    EXPECT_TRUE(disk_has_boot_program(*second_));
    sector[425] ^= 1;
    second_->Device().Put(0, sector);
    EXPECT_FALSE(disk_has_boot_program(*second_));
}

}  // namespace CORVALEN_UNIT
}  // namespace
