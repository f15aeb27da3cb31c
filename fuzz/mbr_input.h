// The input form of the MBR fuzz targets: a disk in memory described by a header of 8 bytes and
// 512-byte records, each the first 512 bytes of one sector (the rest of a larger sector is zero).
//   byte 0     bit 0: 4096-byte sectors (else 512); bit 1: a sparse list of sectors (else an
//   image);
//              the other bits are the target's own
//   bytes 1-5  the disk's sectors, 40 bits little-endian (at least what the records need)
//   byte 6     sectors per track; byte 7: highest head
//   records    image: sectors 0, 1, 2, ...; sparse list: a 4-byte little-endian sector number
//              before each record
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/fuzz_report.h"

namespace MbrFuzzInput {

using Fdisk::Testing::SparseDisk;

inline constexpr size_t kHeader = 8;
inline constexpr size_t kRecord = 512;

inline uint64_t Little(const uint8_t* bytes, size_t count) {
    return FuzzLittle(bytes, count);
}

// The disk of an input of at least kHeader bytes.
inline std::unique_ptr<SparseDisk> MakeDisk(const uint8_t* data, size_t size) {
    const bool large = (data[0] & 1) != 0;
    const bool sparse = (data[0] & 2) != 0;
    const size_t step = sparse ? kRecord + 4 : kRecord;
    const size_t records = (size - kHeader + step - 1) / step;
    uint64_t sectors = Little(data + 1, 5);
    if (!sparse && sectors < records)
        sectors = records;
    if (sectors == 0)
        sectors = 1;
    const uint8_t perTrack = data[6];
    const uint8_t maxHead = data[7];
    const uint64_t maxCylinder =
        perTrack == 0 ? 0 : ((sectors - 1) / (uint64_t{maxHead} + 1)) / perTrack;
    auto disk = std::make_unique<SparseDisk>(sectors, large ? 4096 : 512,
                                             Fdisk::Geometry{perTrack, maxHead, maxCylinder});
    const uint8_t* at = data + kHeader;
    const uint8_t* end = data + size;
    for (uint64_t index = 0; at < end; ++index) {
        uint64_t sector = index;
        if (sparse) {
            if (end - at < 4)
                break;
            sector = Little(at, 4);
            at += 4;
        }
        const size_t length = std::min<size_t>(kRecord, end - at);
        if (sector < sectors)
            disk->Put(sector, std::vector<uint8_t>(at, at + length));
        at += length;
    }
    return disk;
}

}  // namespace MbrFuzzInput
