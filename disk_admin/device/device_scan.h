// The steps of the discovery scan over "/proc/partitions", for the scan itself, its tests and
// the fuzz targets of its text readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "disk_admin/device/device_table.h"
#include "fdisk/ver2/proc_partitions.h"

// The extent of a partition on its whole disk from the snapshot driver (first sector and
// length); false without one.
[[nodiscard]] bool query_extent(uint32_t major, uint32_t minor, uint64_t& start, uint64_t& size);

// Whole disk or partition. Where sysfs knows the device ("/sys/class/block/NAME"), its
// "partition" entry decides; otherwise the rules by major and name.
[[nodiscard]] bool is_whole_disk(uint32_t major, const std::string& name);
[[nodiscard]] bool is_whole_disk_by_name(uint32_t major, const std::string& name);

[[nodiscard]] bool is_ide_major(uint32_t major);
[[nodiscard]] bool is_scsi_disk_major(uint32_t major);
[[nodiscard]] bool is_mdp_major(uint32_t major);
[[nodiscard]] bool is_dm_major(uint32_t major);
[[nodiscard]] bool is_md_or_dm_major(uint32_t major);

[[nodiscard]] uint32_t ide_letter_index(uint32_t major, uint32_t minor);
// Numbers separated by letters, blanks and "/": four give host, channel, target, lun; three
// channel, target, lun; two target, lun; one target.
void devfs_address_from_path(const std::string& path, device_record& record);
// Up to 127 bytes of "/proc/ide/ide<bus>/hd<letter>/media"; false when it cannot be read.
[[nodiscard]] bool read_ide_media(uint32_t bus, char letter, std::string& out);

// The first output line of "/bin/dmraid" run with the arguments (an argument vector, no shell);
// empty when it cannot run or prints nothing.
[[nodiscard]] std::string run_dmraid(const std::vector<std::string>& arguments);

// BIOS numbers from "/etc/Quelmar/device.map", or "/boot/grub/device.map" and "/etc/lilo.conf".
void assign_bios_numbers(device_map& disks);
// Marks the members of the RAID sets of the first map (ataraid, MD, device-mapper).
void mark_raid_members(device_map& first, device_map& second);
// The merges of a new scan into the table's map of its mode (true; a change posts a message).
[[nodiscard]] bool merge_disk_scan(device_table& table, device_map& current, device_map& fresh);
[[nodiscard]] bool merge_partition_scan(device_table& table, device_map& current,
                                        device_map& fresh);
