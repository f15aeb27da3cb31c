// PartitionParameters: the content layer's record of one partition, which that layer's entries
// take in and hand back (content_service.h). The content layer stands above the disk model in the
// link order, so the record is declared here, where the file-system model needs it; that layer
// adds the fields of its own file-system data. Start and size are 64-bit like every sector number
// of the model, so a partition beyond 2 TiB keeps its true place.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace Fdisk {
class SimpleDisk;
}

// The content layer's file-system type codes, as the type of the "FS" and "FSType" properties.
enum fs_type : int32_t {
    FS_TYPE_FAT16 = 9,  // FAT12 and FAT16
    FS_TYPE_FAT32 = 10,
};

struct PartitionParameters {
    // The sector device the partition lies on; not owned.
    Fdisk::SimpleDisk* disk = nullptr;
    uint32_t sectorSize = 0;
    uint64_t start = 0;
    uint64_t sectorCount = 0;
    // The detected file-system type code; 0 until a parameter read fills it.
    int32_t fsType = 0;
    // Bit n set: detection may try type code n; all bits (-1) before the type is known.
    int32_t candidateTypes = 0;
    // The outcome of the content layer's last look at the partition.
    Common::Error error;
};
