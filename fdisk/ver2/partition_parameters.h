// PartitionParameters: the content layer's record of one partition, which that layer's entries
// take in and hand back (content_service.h). The content layer stands above the disk model in the
// link order, so the record is declared here, where the file-system model needs it; that layer
// adds the fields of its own file-system data. Start and size are 64-bit like every sector number
// of the model, so a partition beyond 2 TiB keeps its true place.
//
// The disk administration layer reads the same record by its numeric property ids and names its
// fields differently; each field's comment gives the layer's name after the content layer's, so
// that one field serves both (the layer's own `param_<id>` words are the content layer's named
// words in record order; its `name` block is the tail from clustersNeeded[1] on).
#pragma once

#include <atomic>
#include <cstdint>

#include "common/error.h"

namespace Fdisk {
class SimpleDisk;
}

// The content layer's file-system type codes, as the type of the "FS" and "FSType" properties.
enum fs_type : int32_t {
    FS_TYPE_REISER4 = 1,
    FS_TYPE_REISERFS = 2,
    FS_TYPE_JFS = 3,
    FS_TYPE_EXT3 = 4,
    FS_TYPE_EXT2 = 5,
    FS_TYPE_XFS = 6,
    FS_TYPE_NTFS = 7,
    FS_TYPE_HPFS = 8,
    FS_TYPE_FAT16 = 9,  // FAT12 and FAT16
    FS_TYPE_FAT32 = 10,
    FS_TYPE_SWAP = 11,
};

struct PartitionParameters {
    static constexpr int kLabelSize = 64;
    static constexpr int kTrackedSectors = 4;

    // disk: the sector device the partition lies on; not owned.
    Fdisk::SimpleDisk* disk = nullptr;
    uint32_t sectorSize = 0;   // sector_bytes
    uint64_t start = 0;        // start
    uint64_t sectorCount = 0;  // size
    // link: absolute sector numbers that a copy carries over to the destination; a copy of the
    // layer's (CopyFrom) leaves them as they are.
    uint64_t trackedSectors[kTrackedSectors] = {};
    // param_32: nonzero once the user cancels; written by the user interface while a job reads
    // it.
    std::atomic<uint8_t>* cancelFlag = nullptr;
    // fs_type: the detected file-system type code; 0 until a parameter read fills it, -1 while
    // the layer's detection is pending.
    int32_t fsType = 0;
    // param_40: bit n set: detection may try type code n; all bits (-1) before the type is known.
    int32_t candidateTypes = 0;
    // error: the outcome of the content layer's last look at the partition.
    Common::Error error;
    uint32_t fsFlags = 0;  // param_258
    // fs_sectors: sectors the file system occupies.
    uint64_t fsSize = 0;
    uint32_t blockSize = 0;   // cluster_sectors: sectors per block or cluster
    uint64_t blockCount = 0;  // total_clusters
    uint64_t freeBlocks = 0;  // free_clusters
    // The words from here to BytesPerInode are each file system's own.
    uint32_t ReservedSectors = 0;          // reserved_sectors
    uint32_t FSOptions = 0;                // option_flags (bit value 1: a 12-bit FAT)
    uint32_t FATSize = 0;                  // fat_sectors
    uint8_t FATCount = 0;                  // fat_count
    uint32_t RootSize = 0;                 // root_sectors
    uint32_t UsedRootEntries = 0;          // param_305
    uint32_t InodeSize = 0;                // param_262
    uint32_t InodeCount = 0;               // param_263
    uint32_t BytesPerInode = 0;            // param_106
    uint8_t volumeLabel[kLabelSize] = {};  // label (16-bit units for the layer)
    uint8_t volumeId[16] = {};             // serial
    // The two words a volume snapshot gives. The layer keeps its write_count (the volume's write
    // count when the file system was last analysed) in the same place: both names stand for these
    // eight bytes, read and set as one 64-bit word through writeCount (low word first).
    uint32_t snapshotInfo[2] = {};
    // analysed: the record comes from a successful analysis.
    uint8_t valid = 0;
    uint64_t fileBytes = 0;       // param_315
    uint64_t badBlocks = 0;       // param_314
    uint32_t FreeInodeCount = 0;  // param_188
    uint32_t fileCount = 0;       // param_264
    uint32_t directoryCount = 0;  // param_248
    // The words from here to the end are each file system's own.
    uint32_t HardLinkCount = 0;     // param_212
    uint32_t SymLinkCount = 0;      // param_282
    uint32_t BlockDeviceCount = 0;  // param_283
    uint32_t CharDeviceCount = 0;   // param_210
    uint32_t SocketCount = 0;       // param_211
    uint32_t FifoCount = 0;         // param_309
    uint32_t JournalSize = 0;       // param_247
    uint64_t SafeShrinkSize = 0;    // param_279, sectors
    // param_306 is the first of these words.
    uint32_t clustersNeeded[8] = {};
    uint32_t indexSectors[7] = {};
    uint8_t midBackupBoot = 0;

    PartitionParameters() = default;
    PartitionParameters(const PartitionParameters&) = default;
    PartitionParameters& operator=(const PartitionParameters&) = default;

    // write_count, over snapshotInfo.
    [[nodiscard]] uint64_t writeCount() const {
        return uint64_t{snapshotInfo[0]} | (uint64_t{snapshotInfo[1]} << 32);
    }
    void setWriteCount(uint64_t count) {
        snapshotInfo[0] = static_cast<uint32_t>(count);
        snapshotInfo[1] = static_cast<uint32_t>(count >> 32);
    }
    // The layer's copy: every field, the error by counted reference, except the tracked sectors
    // (link), which stay the destination's.
    void CopyFrom(const PartitionParameters& other) {
        uint64_t kept[kTrackedSectors];
        for (int i = 0; i < kTrackedSectors; ++i)
            kept[i] = trackedSectors[i];
        *this = other;
        for (int i = 0; i < kTrackedSectors; ++i)
            trackedSectors[i] = kept[i];
    }
};
