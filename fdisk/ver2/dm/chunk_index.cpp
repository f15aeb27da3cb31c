/*
 * Computes stripe, parity member and data member by division and remainder, leaving the result in
 * the object and returning a copy.
 */
#include "fdisk/ver2/dm/chunk_index.h"

namespace Fdisk::DM {

ChunkResult ChunkIndex4::Compute(LayoutType, uint64_t chunk, uint32_t dataMembers,
                                 uint32_t members) {
    stripe = chunk / dataMembers;
    parityIndex = dataMembers;
    dataIndex = static_cast<uint32_t>(chunk % dataMembers);
    return *this;
}

ChunkResult ChunkIndex5::Compute(LayoutType layout, uint64_t chunk, uint32_t dataMembers,
                                 uint32_t members) {
    stripe = chunk / dataMembers;
    const auto d = static_cast<uint32_t>(chunk % dataMembers);
    const auto rotation = static_cast<uint32_t>(stripe % members);
    const bool left = layout == LayoutType::kLeftAsymmetric || layout == LayoutType::kLeftSymmetric;
    const bool symmetric =
        layout == LayoutType::kLeftSymmetric || layout == LayoutType::kRightSymmetric;
    // With four members, stripe 2 gives 3 - 2 = 1 for left and 2 for right.
    parityIndex = left ? dataMembers - rotation : rotation;
    if (symmetric) {
        // The sum is widened to 64 bits so that it cannot wrap before the remainder.
        dataIndex = static_cast<uint32_t>((uint64_t{parityIndex} + d + 1) % members);
    } else {
        // Chunks at or past the parity member move up one.
        dataIndex = d >= parityIndex ? d + 1 : d;
    }
    return *this;
}

}  // namespace Fdisk::DM
