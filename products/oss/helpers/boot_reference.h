// Which partition a boot entry's device reference names.
#pragma once

#include <cstdint>
#include <memory>

namespace oss {

class nt_boot_entry;
class disk_info;
class partition_info;

inline constexpr int kOsDevice = 0;
inline constexpr int kAppDevice = 1;

// The partition that reference (kOsDevice or kAppDevice) of entry names, starting from disk
// (the disk the configuration was read from): the disk by signature, else by BIOS number (0x80
// meaning the starting disk itself), else the starting disk; on it the partition by start
// sector, else by number in the numbering scheme. Null when there is none.
[[nodiscard]] std::unique_ptr<partition_info> resolve_boot_reference(nt_boot_entry& entry,
                                                                     int reference, disk_info& disk,
                                                                     uint32_t scheme);

}  // namespace oss
