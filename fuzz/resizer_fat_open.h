// The resizer's FAT processors over a volume in memory, as the resizer's FAT fuzz targets open
// them.
#pragma once

#include <cstdint>
#include <memory>

#include "common/error.h"
#include "fdisk/ver2/simple_disk.h"
#include "resizer/fat/fat_processor.h"

namespace ResizerFatFuzz {

inline std::unique_ptr<resizer::FATProcessor> Make(bool fat32) {
    if (fat32) {
        return std::make_unique<resizer::FAT32Processor>();
    }
    return std::make_unique<resizer::FAT16Processor>();
}

// The volume's boot sector read by one kind; null when that kind refuses it or it has more
// clusters than a run is worth.
inline std::unique_ptr<resizer::FATProcessor> Open(bool fat32, Fdisk::SimpleDisk& disk,
                                                   uint64_t sectors, uint64_t mostClusters) {
    std::unique_ptr<resizer::FATProcessor> processor = Make(fat32);
    try {
        processor->SetPlacement(&disk, 512, 0, sectors, nullptr, nullptr, nullptr);
        processor->ReadSuperblock();
    } catch (const Common::Error&) {
        return nullptr;
    }
    if (processor->blockCount > mostClusters) {
        return nullptr;
    }
    return processor;
}

}  // namespace ResizerFatFuzz
