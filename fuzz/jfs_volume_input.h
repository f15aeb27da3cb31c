// The input form of the JFS fuzz targets: the volume's size in 64 KiB units (2 bytes,
// little-endian, taken between 16 and 32 MiB), then records of a 2-byte page number and the
// 4096 bytes of that page; every other page reads as zeros (a fresh aggregate is mostly zeros).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/util/little_endian.h"
#include "fdisk/ver2/testing/memory_disk.h"

namespace JfsFuzzInput {

inline constexpr uint64_t kUnit = 65536;
inline constexpr uint64_t kPage = 4096;
inline constexpr uint64_t kFewestUnits = 256;
inline constexpr uint64_t kMostUnits = 512;

// The raw size word; the input has 2 bytes at least.
inline uint64_t SizeWord(const uint8_t* data) {
    return little_endian::GetLe16(data);
}

// The volume's bytes.
inline uint64_t VolumeBytes(const uint8_t* data) {
    return std::clamp<uint64_t>(SizeWord(data), kFewestUnits, kMostUnits) * kUnit;
}

// Lays the input's pages into the disk of the volume's bytes.
inline void Fill(Fdisk::Testing::MemoryDisk& disk, const uint8_t* data, size_t size,
                 uint64_t bytes) {
    for (size_t at = 2; at + 2 + kPage <= size; at += 2 + kPage) {
        const uint64_t page = little_endian::GetLe16(data + at);
        if ((page + 1) * kPage <= bytes) {
            std::memcpy(disk.Bytes().data() + page * kPage, data + at + 2, kPage);
        }
    }
}

}  // namespace JfsFuzzInput
