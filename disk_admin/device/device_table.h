// device_table: the discovered Linux block devices, in two maps from device id (a positive
// number that a device keeps from one scan to the next) to its record: the disk map (scan mode
// 1: whole disks and virtual devices) and the partition map (scan mode 0). The process has one
// table; the scan settings say where device nodes are and how they are named.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk_admin/device/device_record.h"

using device_map = std::map<uint32_t, device_record>;

// Where the scan finds device nodes: the device directory ("/dev/" or "/devfs/"), whether devfs
// naming is in force (set until the local computer's preparation decides), and the descriptor of
// the snapshot channel (-1 while closed).
struct scan_settings {
    std::string device_dir = "/dev/";
    bool devfs = true;
    int snapshot_fd = -1;
};
[[nodiscard]] scan_settings& device_scan_settings();

class device_table {
public:
    static constexpr int kPartitionMode = 0;
    static constexpr int kDiskMode = 1;

    [[nodiscard]] device_map& disks() { return disks_; }
    [[nodiscard]] device_map& partitions() { return partitions_; }
    [[nodiscard]] device_map& map(int mode) { return mode == kDiskMode ? disks_ : partitions_; }
    [[nodiscard]] const device_map& map(int mode) const {
        return mode == kDiskMode ? disks_ : partitions_;
    }

private:
    device_map disks_;
    device_map partitions_;
};

// The process's table.
[[nodiscard]] device_table& the_device_table();

// A copy of the record of the id; false when there is none.
[[nodiscard]] bool device_table_find(const device_table& table, int mode, uint32_t id,
                                     device_record& out);
void device_table_store(device_table& table, int mode, uint32_t id, const device_record& record);
void device_table_erase(device_table& table, int mode, uint32_t id);
// The id of the record with the major and minor, 0 when none.
[[nodiscard]] uint32_t find_device_id(const device_map& map, uint32_t major, uint32_t minor);
// The largest id of the map, 0 when it is empty.
[[nodiscard]] uint32_t highest_device_id(const device_map& map);
// The id of the first disk (in id order) the partition belongs to; 0 when none.
[[nodiscard]] uint32_t find_partition_disk(const device_table& table,
                                           const device_record& partition);
// Appends the path of every disk record flagged removable.
void list_removable_disks(const device_table& table, std::vector<std::string>& list);

// Scans "/proc/partitions" in the mode and merges what it found into the table; false only when
// "/proc/partitions" cannot be read (the table is then unchanged). A caller that only brings the
// table up to date before reading it drops that answer: the table then keeps its last scan.
[[nodiscard]] bool device_table_scan(device_table& table, int mode);
