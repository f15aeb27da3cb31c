// What the discovery scan and the local disks report on real block devices, run by hand inside
// the Linux guest (disk_admin/testing/guest/discovery_check.sh): the script prints what the guest
// kernel says of the same devices and compares. Disabled by name: never part of a normal run.
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "disk_admin/device/device_scan.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/local/local_disk.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ScopedRoot;

// The devices of the machine itself: the root "/", no devfs naming, no change channel.
class MachineDevices {
public:
    MachineDevices() : root_("/"), saved_(device_scan_settings()) {
        device_scan_settings() = scan_settings{"/dev/", false, -1};
    }
    ~MachineDevices() { device_scan_settings() = saved_; }

private:
    ScopedRoot root_;
    scan_settings saved_;
};

std::string Number(const device_record& record) {
    return std::to_string(record.major) + ":" + std::to_string(record.minor);
}

// One line per whole disk or virtual device ("disk MAJ:MIN SECTORS"), per bus address of a SCSI
// disk with the model its disk_u reports ("hctl NAME H:C:T:L MODEL"), per partition ("part
// MAJ:MIN") and per RAID member of either map ("member MAJ:MIN").
TEST(DaGuest, DISABLED_ReportScan) {
    MachineDevices machine;
    device_table& table = the_device_table();
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_TRUE(device_table_scan(table, device_table::kPartitionMode));
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    // Copies: a disk_u that closes takes its record out of the table.
    const device_map disks = table.disks();
    const device_map partitions = table.partitions();
    for (const device_map* map : {&disks, &partitions}) {
        for (const auto& [id, record] : *map) {
            if (map == &disks) {
                std::printf("ours disk %s %llu\n", Number(record).c_str(),
                            static_cast<unsigned long long>(record.size));
            } else {
                std::printf("ours part %s\n", Number(record).c_str());
            }
            if (record.has(device_record::kRaidMember)) {
                std::printf("ours member %s\n", Number(record).c_str());
            }
        }
    }
    for (auto [id, record] : disks) {
        if (record.bus_kind != device_record::kBusScsi) {
            continue;
        }
        std::unique_ptr<disk_u> disk(local_disk_open(record.path));
        ASSERT_TRUE(disk) << record.path;
        disk->attach_record(id, record);
        const char* model = disk->display_name();
        std::printf("ours hctl %s %u:%u:%u:%u %s\n",
                    record.path.substr(record.path.rfind('/') + 1).c_str(), record.host,
                    record.channel, record.target, record.lun, model == nullptr ? "-" : model);
    }
    table.disks().clear();
    table.partitions().clear();
}

// Re-reads the partition table of CORVALEN_GUEST_REREAD through its disk_u.
TEST(DaGuest, DISABLED_Reread) {
    const char* path = std::getenv("CORVALEN_GUEST_REREAD");
    ASSERT_NE(path, nullptr);
    MachineDevices machine;
    std::unique_ptr<disk_u> disk(local_disk_open(path));
    ASSERT_TRUE(disk) << path;
    EXPECT_TRUE(disk->IoOp(6, 0, nullptr, 0).IsEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
