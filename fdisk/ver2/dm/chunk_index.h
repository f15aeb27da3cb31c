// Where a parity plex keeps each chunk: Fdisk::DM::ChunkIndex turns a chunk number of the plex
// into its stripe, the member that holds it and the member that holds the stripe's parity.
// RAID 4 keeps parity on the last member; RAID 5 rotates it by one of four layouts.
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/types.h"

namespace Fdisk::DM {

struct ChunkResult {
    uint32_t parityIndex = 0;  // the member with the stripe's parity
    uint32_t dataIndex = 0;    // the member with the chunk
    uint64_t stripe = 0;       // the stripe, which is the row of chunks on every member
};

// Keeps its last result in its ChunkResult part.
class ChunkIndex : public ChunkResult {
public:
    virtual ~ChunkIndex() = default;

    // Chunk number chunk of a plex with dataMembers data chunks per stripe over members members
    // (dataMembers = members - 1). The layout must be one this index defines.
    virtual ChunkResult Compute(LayoutType layout, uint64_t chunk, uint32_t dataMembers,
                                uint32_t members) = 0;
    // Whether the index places parity for the layout at all.
    virtual bool Defines(LayoutType layout) const = 0;
};

// RAID 4: parity on the last member whatever the layout; data chunks in member order.
class ChunkIndex4 : public ChunkIndex {
public:
    ChunkResult Compute(LayoutType layout, uint64_t chunk, uint32_t dataMembers,
                        uint32_t members) override;
    bool Defines(LayoutType) const override { return true; }
};

// RAID 5: parity moves one member per stripe, from the last member down (left) or from the
// first up (right); asymmetric layouts fill the data members in order around it, symmetric
// ones start behind the parity member and wrap.
class ChunkIndex5 : public ChunkIndex {
public:
    ChunkResult Compute(LayoutType layout, uint64_t chunk, uint32_t dataMembers,
                        uint32_t members) override;
    bool Defines(LayoutType layout) const override {
        return static_cast<uint32_t>(layout) <= static_cast<uint32_t>(LayoutType::kRightSymmetric);
    }
};

}  // namespace Fdisk::DM
