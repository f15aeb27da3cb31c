// PartitionParameters: the content layer's record of one partition, which that layer's entries
// take in and hand back (content_service.h). The content layer stands above the disk model in the
// link order, so the record is declared here, where the file-system model needs it; that layer
// adds the fields of its own file-system data. Start and size are 64-bit like every sector number
// of the model, so a partition beyond 2 TiB keeps its true place.
#pragma once

#include <atomic>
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
    static constexpr int kLabelSize = 64;
    static constexpr int kTrackedSectors = 4;

    // The sector device the partition lies on; not owned.
    Fdisk::SimpleDisk* disk = nullptr;
    uint32_t sectorSize = 0;
    uint64_t start = 0;
    uint64_t sectorCount = 0;
    // Absolute sector numbers that a copy carries over to the destination.
    uint64_t trackedSectors[kTrackedSectors] = {};
    // Nonzero once the user cancels; written by the user interface while a job reads it.
    std::atomic<uint8_t>* cancelFlag = nullptr;
    // The detected file-system type code; 0 until a parameter read fills it.
    int32_t fsType = 0;
    // Bit n set: detection may try type code n; all bits (-1) before the type is known.
    int32_t candidateTypes = 0;
    // The outcome of the content layer's last look at the partition.
    Common::Error error;
    uint32_t fsFlags = 0;
    // Sectors the file system occupies.
    uint64_t fsSize = 0;
    uint32_t blockSize = 0;  // sectors per block or cluster
    uint64_t blockCount = 0;
    uint64_t freeBlocks = 0;
    // The words from here to BytesPerInode are each file system's own.
    uint32_t ReservedSectors = 0;
    uint32_t FSOptions = 0;
    uint32_t FATSize = 0;
    uint8_t FATCount = 0;
    uint32_t RootSize = 0;
    uint32_t UsedRootEntries = 0;
    uint32_t InodeSize = 0;
    uint32_t InodeCount = 0;
    uint32_t BytesPerInode = 0;
    uint8_t volumeLabel[kLabelSize] = {};
    uint8_t volumeId[16] = {};
    // The two words a volume snapshot gives.
    uint32_t snapshotInfo[2] = {};
    // The record comes from a successful analysis.
    uint8_t valid = 0;
    uint64_t fileBytes = 0;
    uint64_t badBlocks = 0;
    uint32_t FreeInodeCount = 0;
    uint32_t fileCount = 0;
    uint32_t directoryCount = 0;
    // The words from here to the end are each file system's own.
    uint32_t HardLinkCount = 0;
    uint32_t SymLinkCount = 0;
    uint32_t BlockDeviceCount = 0;
    uint32_t CharDeviceCount = 0;
    uint32_t SocketCount = 0;
    uint32_t FifoCount = 0;
    uint32_t JournalSize = 0;
    uint64_t SafeShrinkSize = 0;  // sectors
    uint32_t clustersNeeded[8] = {};
    uint32_t indexSectors[7] = {};
    uint8_t midBackupBoot = 0;

    PartitionParameters() = default;
    PartitionParameters(const PartitionParameters&) = default;
    PartitionParameters& operator=(const PartitionParameters&) = default;
};
