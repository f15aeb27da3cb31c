#include "disk_admin/device/device_table.h"

#include <string_view>

// Neither is ever destroyed: the computers still there at exit are destroyed after the statics
// of functions are, and their disks still read and update the table then.
scan_settings& device_scan_settings() {
    static scan_settings& settings = *new scan_settings;
    return settings;
}

device_table& the_device_table() {
    static device_table& table = *new device_table;
    return table;
}

bool device_table_find(const device_table& table, int mode, uint32_t id, device_record& out) {
    const device_map& map = table.map(mode);
    auto found = map.find(id);
    if (found == map.end()) {
        return false;
    }
    out = found->second;
    return true;
}

void device_table_store(device_table& table, int mode, uint32_t id, const device_record& record) {
    table.map(mode)[id] = record;
}

void device_table_erase(device_table& table, int mode, uint32_t id) {
    table.map(mode).erase(id);
}

uint32_t find_device_id(const device_map& map, uint32_t major, uint32_t minor) {
    for (const auto& [id, record] : map) {
        if (record.major == major && record.minor == minor) {
            return id;
        }
    }
    return 0;
}

uint32_t highest_device_id(const device_map& map) {
    return map.empty() ? 0 : map.rbegin()->first;
}

namespace {

// Whether the partition's path is the disk's followed by a partition number, with the "p" the
// kernel puts between a disk name that ends in a digit and the number: "/dev/sda" holds
// "/dev/sda1" but not "/dev/sdaa1", "/dev/loop1" holds "/dev/loop1p1" but not "/dev/loop10p1".
bool names_partition_of(std::string_view partition, std::string_view disk) {
    if (partition.size() <= disk.size() || partition.substr(0, disk.size()) != disk) {
        return false;
    }
    std::string_view number = partition.substr(disk.size());
    if (number.front() == 'p') {
        number.remove_prefix(1);
    }
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

uint32_t find_partition_disk(const device_table& table, const device_record& partition) {
    const device_map& disks = table.map(device_table::kDiskMode);
    if (disks.empty() || partition.path.empty()) {
        return 0;
    }
    std::string wanted;
    const bool devfs = device_scan_settings().devfs;
    if (devfs && !partition.has(device_record::kVirtualDevice)) {
        const size_t part = partition.path.find("/part");
        if (part == std::string::npos) {
            return 0;
        }
        wanted = partition.path.substr(0, part) + "/disc";
    } else if (devfs) {
        wanted = partition.path;
    }
    for (const auto& [id, disk] : disks) {
        if (disk.path.empty()) {
            continue;
        }
        const bool match =
            devfs ? disk.path == wanted : names_partition_of(partition.path, disk.path);
        if (match) {
            return id;
        }
    }
    return 0;
}

void list_removable_disks(const device_table& table, std::vector<std::string>& list) {
    for (const auto& [id, record] : table.map(device_table::kDiskMode)) {
        if (record.has(device_record::kRemovable)) {
            list.push_back(record.path);
        }
    }
}
