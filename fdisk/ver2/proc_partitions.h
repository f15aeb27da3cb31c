// The kernel's list of block devices, "/proc/partitions", as the device discovery of the disk
// administration layer and the MD driver's view of the kernel's arrays read it: one line, the
// device names that may become paths, and the whole-disk minor numbers of the disk majors that
// number their partitions in the minor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One line of "/proc/partitions": major, minor, count of 1 KiB blocks and the name; false for
// the header and any line without three numbers and a name.
struct partitions_line {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint64_t blocks = 0;
    std::string name;
    bool has_nd = false;
};
[[nodiscard]] bool parse_partitions_line(std::string_view line, partitions_line& out);

// A name that may become a device path: not empty, not absolute, no "." or ".." component, and a
// single path component unless devfs naming is in force.
[[nodiscard]] bool safe_device_name(const std::string& name, bool devfs);

// The minor number of the whole disk a device belongs to by the numbering of its major: IDE
// majors 3 and 22 keep 64 minors per disk, SCSI disks (major 8) 16; other majors keep the minor.
[[nodiscard]] uint32_t numbered_disk_minor(uint32_t major, uint32_t minor);
