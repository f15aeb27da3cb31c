// Fuzz target: the resizer's FAT processors over a volume in memory.
//
// Input: the leading part of a volume image, zero-filled after it up to the size the boot
// sector names (at most 8 MiB are held; reads beyond fail as a short device would). Each kind
// opens the volume or refuses it; an opened one is checked at levels 0, 1 and 3, hands out its
// used-cluster bitmap and area bounds, and lays out a copy of itself; a new volume of the
// input's size is laid out as well. Every failure is an error record; nothing may crash, hang
// or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/error.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fat_volume_input.h"
#include "fuzz/resizer_fat_open.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/number_array.h"
#include "resizer/fat/fat_processor.h"

namespace {

// Volumes with more clusters cost more memory per run than a fuzzer's input is worth.
constexpr uint64_t kMostClusters = 1 << 22;

using ResizerFatFuzz::Make;

// Opens the volume as one kind; null when it is refused.
std::unique_ptr<resizer::FATProcessor> Open(bool fat32, Fdisk::SimpleDisk& disk, uint64_t sectors) {
    return ResizerFatFuzz::Open(fat32, disk, sectors, kMostClusters);
}

void Exercise(bool fat32, Fdisk::SimpleDisk& disk, uint64_t sectors) {
    for (const uint32_t level : {0u, 1u, 3u}) {
        std::unique_ptr<resizer::FATProcessor> processor = Open(fat32, disk, sectors);
        if (processor == nullptr) {
            return;
        }
        try {
            processor->ReadControlStructures(level, nullptr);
            resizer::Bitmap bitmap;
            resizer::NumberArray bounds;
            processor->GetAreaBounds(bounds);
            if (level == 0) {
                // A copy's layout on a calculation-only destination of either kind.
                for (const bool other : {false, true}) {
                    std::unique_ptr<resizer::FATProcessor> destination = Make(other);
                    destination->SetPlacement(nullptr, 512, 0, processor->size * 2, nullptr,
                                              nullptr, nullptr);
                    FsOptions options;
                    options.FS = destination->GetType();
                    try {
                        destination->CalculateParameters(options, processor.get());
                    } catch (const Common::Error&) {
                    }
                }
            }
            processor->GetBitmap(bitmap);
        } catch (const Common::Error&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 512) {
        return 0;
    }
    uint32_t total = FatFuzzInput::TotalSectors(data);
    if (total == 0) {
        total = static_cast<uint32_t>(size / 512);
    }
    const std::unique_ptr<Fdisk::Testing::MemoryDisk> disk = FatFuzzInput::Hold(data, size, total);
    Exercise(false, *disk, total);
    Exercise(true, *disk, total);

    // A new volume of the input's size, as a calculation.
    for (const bool fat32 : {false, true}) {
        std::unique_ptr<resizer::FATProcessor> processor = Make(fat32);
        processor->SetPlacement(nullptr, 512, 0, total, nullptr, nullptr, nullptr);
        FsOptions options;
        options.FS = processor->GetType();
        options.BlockSize = data[13];
        options.ReservedSectors = static_cast<uint16_t>(FuzzLittle(data + 14, 2));
        options.FATCount = data[16];
        options.RootSize = static_cast<uint16_t>(FuzzLittle(data + 17, 2) / 16);
        options.MinimizeSize = (data[21] & 1) != 0;
        try {
            processor->CalculateParameters(options, nullptr);
        } catch (const Common::Error&) {
        }
    }
    return 0;
}
