// Helpers that the files of the NTFS copy at the same or smaller clusters share: cluster and
// bitmap arithmetic and the size of a write batch.
#pragma once

#include <cstdint>

namespace resizer::ntfscopy {

// Bytes a batch of the data move or of the zone streams holds.
inline constexpr uint32_t kBatchBytes = 0x400000;

inline uint32_t Log2(uint32_t n) {
    uint32_t k = 0;
    while ((1u << k) < n) {
        ++k;
    }
    return k;
}

// Clusters of a bitmap of `bits` bits at `clusterSectors` sectors per cluster.
inline uint64_t BitmapClusters(uint64_t bits, uint32_t clusterSectors) {
    return bits == 0 ? 0 : (bits - 1) / (uint64_t{clusterSectors} * 4096) + 1;
}

// The block-number unit of an index block of `bytes` at `clusterSectors` sectors per cluster.
inline uint32_t IndexUnit(uint32_t bytes, uint32_t clusterSectors) {
    const uint32_t sectors = bytes / 512;
    return sectors < clusterSectors ? sectors : sectors / clusterSectors;
}

}  // namespace resizer::ntfscopy
