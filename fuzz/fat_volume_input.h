// The input form of the FAT fuzz targets: the leading part of a volume image. The volume is as
// large as its boot sector says (the 32-bit sector count, else the 16-bit one); the disk in
// memory holds the input and zeros after it up to that size, at most 8 MiB, so that reads and
// writes beyond what is held fail as a short device would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fuzz_report.h"

namespace FatFuzzInput {

inline constexpr uint64_t kHeldBytes = 8 << 20;

// The sectors the boot sector names; 0 when neither count is set. The input has 512 bytes at
// least.
inline uint32_t TotalSectors(const uint8_t* data) {
    const auto total = static_cast<uint32_t>(FuzzLittle(data + 32, 4));
    return total != 0 ? total : static_cast<uint32_t>(FuzzLittle(data + 19, 2));
}

// The disk in memory for a volume of total sectors.
inline std::unique_ptr<Fdisk::Testing::MemoryDisk> Hold(const uint8_t* data, size_t size,
                                                        uint64_t total) {
    const uint64_t held = std::max<uint64_t>(size, std::min<uint64_t>(total * 512, kHeldBytes));
    auto disk = std::make_unique<Fdisk::Testing::MemoryDisk>((held + 511) / 512);
    std::memcpy(disk->Bytes().data(), data, size);
    return disk;
}

}  // namespace FatFuzzInput
