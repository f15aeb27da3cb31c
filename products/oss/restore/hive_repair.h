// The repair of a Windows SYSTEM hive after its partition or others were copied or moved: the
// volume instances under "Enum\STORAGE\Volume" of the current control set get keys named after
// the disks and partitions as they are now (each with a new volume class instance), and the
// 12-byte "MountedDevices" entries name the new disk signatures and offsets.
#pragma once

#include <cstdint>

#include "products/oss/restore/partition_mapping.h"

namespace Fdisk {
class RegKey;
}

namespace oss {

class computer_info;
class disk_info;
class partition_info;

inline constexpr const char16_t* kVolumeClass = u"{71A27CDD-812A-11D0-BEC7-08002BE2092F}";

struct hive_repair_target {
    computer_info& live;     // the computer as it is now
    computer_info& old;      // its snapshot from before the operations
    partition_info& system;  // the system's partition now
    disk_info& system_disk;  // its disk
    mapping_mode mode;       // how system relates to its snapshot
    int kind;                // the system's kind (22: Vista)
};

// Repairs the hive whose root key is given. With apply false nothing is written: the answer says
// whether the renamed volume keys or the "MountedDevices" entries would change, which is what
// decides whether a hive is written at all.
bool repair_hive(Fdisk::RegKey& root, const hive_repair_target& target, bool apply);

}  // namespace oss
