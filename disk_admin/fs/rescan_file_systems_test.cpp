// The file-system rescan: every partition gets a file system and a record from the content
// entries; the read-throughput measurement reads only inside the disk and sets the rate.
#include "disk_admin/fs/rescan_file_systems.h"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <memory>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::SparsePlainDisk;

// A clock that moves 100 ms on every look.
uint64_t now_ms = 0;
uint64_t SteppingClock() {
    return now_ms += 100;
}

struct SteppingMeter {
    SteppingMeter() { da_set_meter_clock(&SteppingClock); }
    ~SteppingMeter() { da_set_meter_clock(nullptr); }
};

TEST(SpeedTest, ReadsStayInsideTheDiskAndSetTheRate) {
    const SteppingMeter meter;
    for (const uint64_t sectors : {300ull, 511ull, 512ull, 1ull << 16}) {
        SCOPED_TRACE(sectors);
        SparsePlainDisk disk(Fdisk::Mbr::Testing::MakeDisk(sectors, {}));
        disk.set_present(true);
        EXPECT_TRUE(da_disk_needs_speed_test(disk, false));
        disk.mark_speed_test_taken();
        EXPECT_FALSE(da_disk_needs_speed_test(disk, false));
        EXPECT_TRUE(da_disk_needs_speed_test(disk, true));
        ASSERT_TRUE(da_measure_disk_speed(disk));
        size_t reads = 0;
        for (const auto& request : disk.Device().Requests()) {
            if (request.operation != Fdisk::SimpleDisk::kRead)
                continue;
            ++reads;
            EXPECT_LE(request.first + request.count, sectors);
            EXPECT_EQ(request.count, std::min<uint64_t>(512, sectors));
        }
        EXPECT_GT(reads, 0u);
        EXPECT_NE(disk.bytes_per_second(), stddisk::kSpeedTestTaken);
        EXPECT_FALSE(disk.measuring());
    }
}

// The rescan measures each disk that has a partition, small ones too, reading nothing past the
// last sector; the disk's property then reads the measured rate.
TEST(RescanFileSystems, MeasuresInsideTheDiskAndTheDiskReadsItsRate) {
    const SteppingMeter meter;
    set_da_fs_codes_enabled(true);
    Fdisk::Testing::ContentStandIn content;
    for (const uint64_t sectors : {300ull, 511ull, 1ull << 16}) {
        SCOPED_TRACE(sectors);
        auto* computer = new DaTesting::TestComputer;
        register_computer(computer);
        auto* disk = new SparsePlainDisk(
            Fdisk::Mbr::Testing::MakeDisk(sectors, {{0, {{{0x06, 63, 200}, {}, {}, {}}}}}));
        disk->set_present(true);
        computer->append_disk(disk);
        ASSERT_TRUE(refresh_holders(computer, 0, nullptr).IsEmpty());
        da_manager().select_disk(disk);
        EXPECT_EQ(da_get_value(DAV_DISK_BYTES_PER_SECOND), 1000u);

        da_rescan_file_systems(false, 0);
        size_t reads = 0;
        for (const auto& request : disk->Device().Requests()) {
            if (request.operation != Fdisk::SimpleDisk::kRead)
                continue;
            ++reads;
            EXPECT_LE(request.first + request.count, sectors) << request.first;
        }
        EXPECT_GT(reads, 1u);
        EXPECT_NE(disk->bytes_per_second(), 1000u);
        EXPECT_NE(disk->bytes_per_second(), stddisk::kSpeedTestTaken);
        EXPECT_EQ(da_get_value(DAV_DISK_BYTES_PER_SECOND), disk->bytes_per_second());

        da_manager().reset(false, 0, false);
        da_volumes().clear();
        da_destroy_computers();
    }
    set_da_fs_codes_enabled(false);
}

// The measurement on a local disk over a device node: every transfer the node's log shows lies
// inside the device, on disks under 512 sectors too, and the disk's property reads the rate.
TEST(SpeedTest, LocalDiskReadsNothingPastTheLastSector) {
    const SteppingMeter meter;
    for (const unsigned long sectors : {300ul, 511ul, 4096ul}) {
        SCOPED_TRACE(sectors);
        TestSupport::Sandbox box;
        const TestSupport::ScopedRoot root(box.path());
        box.MakeImage("dev/sdx", sectors * 512);
        Platform::ScriptedDevices devices;
        devices.Script("/dev/sdx")
            .ReportAs(S_IFBLK, makedev(8, 0))
            .Answer(BLKGETSIZE, sectors)
            .Answer(BLKSSZGET, 512)
            .Refuse(BLKROGET, ENOTTY);
        const Platform::ScopedDeviceSeam seam(devices);
        disk_u* disk = local_disk_open("/dev/sdx");
        ASSERT_NE(disk, nullptr);
        ASSERT_EQ(disk->GetLastSector(), sectors - 1);
        auto* computer = new DaTesting::TestComputer;
        register_computer(computer);
        computer->append_disk(disk);
        devices.ClearLog("/dev/sdx");

        ASSERT_TRUE(da_measure_disk_speed(*disk));
        const std::vector<Platform::DeviceTransfer> log = devices.Transfers("/dev/sdx");
        EXPECT_FALSE(log.empty());
        for (const Platform::DeviceTransfer& t : log) {
            EXPECT_FALSE(t.write);
            EXPECT_LE(t.offset + t.length, uint64_t{sectors} * 512) << t.offset;
            // Each sample reaches the device as one read of its whole length: a buffer the
            // device cannot take directly would be cut into pieces, and the rate would be that
            // of the pieces.
            EXPECT_EQ(t.length, std::min<uint64_t>(512, sectors) * 512) << t.offset;
        }
        da_manager().select_disk(disk);
        EXPECT_NE(da_get_value(DAV_DISK_BYTES_PER_SECOND), 1000u);
        EXPECT_EQ(da_get_value(DAV_DISK_BYTES_PER_SECOND), disk->bytes_per_second());
        da_manager().reset(false, 0, false);
        da_destroy_computers();
    }
}

TEST(RescanFileSystems, EveryPartitionGetsItsFileSystem) {
    const SteppingMeter meter;
    set_da_fs_codes_enabled(true);
    Fdisk::Testing::ContentStandIn content;
    auto* computer = new DaTesting::TestComputer;
    register_computer(computer);
    auto* disk = new SparsePlainDisk(Fdisk::Mbr::Testing::MakeDisk(
        1 << 16, {{0, {{{0x06, 2048, 8192}, {0x83, 10240, 8192}, {}, {}}}}}));
    computer->append_disk(disk);
    ASSERT_TRUE(refresh_holders(computer, 0, nullptr).IsEmpty());

    da_rescan_file_systems(false, 0);
    uint32_t partitions = 0;
    for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_volume())
            continue;
        ++partitions;
        virt_fs* fs = holder_fs(*h);
        ASSERT_NE(fs, nullptr);
        ASSERT_NE(fs->fs_record, nullptr);
        EXPECT_EQ(fs->fs_record->bound_holder, h);
        EXPECT_EQ(fs->params.start, h->start());
        EXPECT_EQ(fs->params.valid, 1);
    }
    EXPECT_EQ(partitions, 2u);
    EXPECT_EQ(da_volumes().count(), 2u);
    EXPECT_NE(disk->bytes_per_second(), 1000u);
    // A second rescan finds nothing to analyse again.
    const size_t jobs = content.jobFlags.size();
    da_rescan_file_systems(false, 0);
    EXPECT_EQ(content.jobFlags.size(), jobs);
    EXPECT_EQ(da_volumes().count(), 2u);

    da_volumes().clear();
    da_destroy_computers();
    set_da_fs_codes_enabled(false);
}

}  // namespace CORVALEN_UNIT
}  // namespace
