// resizer::XFSProcessor (type 6): recognises XFS v4 file systems with an internal log and copies
// them without resizing. The used-block bitmap comes from each allocation group's by-block
// free-space tree and free list; the label can be set in the primary superblock.
#pragma once

#include <cstdint>

#include "resizer/base/bitmap.h"
#include "resizer/generic/noresize.h"

namespace resizer {

class XFSProcessor : public NoResizeFSProcessor {
public:
    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

    uint16_t versionNumber = 0;
    uint32_t features2 = 0;
    uint32_t agCount = 0;
    uint32_t agBlocks = 0;
    uint64_t rootInode = 0;
    uint16_t inodeSize = 0;
    uint16_t inodesPerBlock = 0;
    uint64_t freeInodes = 0;
    uint64_t inodeCount = 0;
    uint64_t logStart = 0;  // linear block of the internal log
    uint32_t logBlocks = 0;
    Bitmap usedMap;
    bool controlStructuresRead = false;
    FileTypeCounts fileTypeCounts = {};
    uint64_t safeShrinkWord = 0;  // blocks

private:
    // Fills usedMap: every block used, then the free extents and free lists of each AG freed,
    // then the log marked used.
    void ReadFreeSpace();
    void ReadAllocationGroup(uint32_t ag, uint64_t& lengths);
    void FreeByBlockTree(uint64_t agFirst, uint32_t agLength, uint32_t root, uint32_t levels);
    void FreeBlocks(uint64_t first, uint64_t count);
    bool usedMapFilled_ = false;
};

// Stores the factory under type code 6.
void RegisterXFSProcessor();

}  // namespace resizer
