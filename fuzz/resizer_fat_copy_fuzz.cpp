// Fuzz target: copies and merges of a fuzzed FAT volume by the resizer's FAT processors.
//
// Input: the leading part of a volume image, zero-filled after it up to the size the boot
// sector names (at most 8 MiB are held). A volume that one kind opens and whose check passes is
// copied into a disk in memory of another size (the kind, size, cluster size and minimizing taken
// from the input's last byte), then merged with a small volume this target formats itself into
// a third disk. Every failure is an error record; nothing may crash, hang or leak; a copy that
// succeeds must open and pass the check again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/error.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fat_volume_input.h"
#include "fuzz/resizer_fat_open.h"
#include "resizer/fat/fat_processor.h"

namespace {

constexpr uint64_t kMostClusters = 1 << 20;
constexpr uint64_t kSmallSectors = 8192;
// 65525 one-sector clusters, 32 reserved sectors and two FATs of 512 sectors, with some room.
constexpr uint64_t kLeastFat32Sectors = 67000;

using ResizerFatFuzz::Make;

// The volume opened and checked as one kind; null when it is refused.
std::unique_ptr<resizer::FATProcessor> Open(bool fat32, Fdisk::SimpleDisk& disk, uint64_t sectors) {
    std::unique_ptr<resizer::FATProcessor> processor =
        ResizerFatFuzz::Open(fat32, disk, sectors, kMostClusters);
    if (processor == nullptr) {
        return nullptr;
    }
    try {
        processor->ReadControlStructures(0, nullptr);
    } catch (const Common::Error&) {
        return nullptr;
    }
    return processor;
}

// The small second volume of every merge, formatted once by the processors themselves.
Fdisk::Testing::MemoryDisk& SmallVolume() {
    static Fdisk::Testing::MemoryDisk disk(kSmallSectors);
    static bool made = false;
    if (!made) {
        made = true;
        resizer::FAT16Processor processor;
        processor.SetPlacement(&disk, 512, 0, kSmallSectors, nullptr, nullptr, nullptr);
        FsOptions options;
        options.FS = processor.GetType();
        processor.CalculateParameters(options, nullptr);
        processor.Format();
    }
    return disk;
}

// Lays out a destination for the source and fills it.
void CopyInto(resizer::FSProcessor& source, bool fat32, uint64_t sectors, uint8_t choice) {
    Fdisk::Testing::MemoryDisk target(sectors);
    std::unique_ptr<resizer::FATProcessor> destination = Make(fat32);
    destination->SetPlacement(&target, 512, 0, sectors, nullptr, nullptr, nullptr);
    FsOptions options;
    options.FS = destination->GetType();
    options.BlockSize = static_cast<uint8_t>((choice & 0x10) != 0 ? 1u << (choice >> 5) : 0);
    options.MinimizeSize = (choice & 2) != 0;
    try {
        destination->CalculateParameters(options, &source);
        destination->Resize(source);
    } catch (const Common::Error&) {
        return;
    }
    // A finished copy is a sound volume of its kind: it opens, passes the check, and being on
    // another disk it has no bad cluster.
    std::unique_ptr<resizer::FATProcessor> copy = Open(fat32, target, sectors);
    if (copy == nullptr || copy->badBlocks != 0 ||
        copy->blockCount - copy->freeBlocks != destination->usedCount) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 512) {
        return 0;
    }
    const uint32_t total = FatFuzzInput::TotalSectors(data);
    if (total == 0) {
        return 0;
    }
    const std::unique_ptr<Fdisk::Testing::MemoryDisk> disk = FatFuzzInput::Hold(data, size, total);
    const uint8_t choice = data[size - 1];
    const bool fat32 = (choice & 1) != 0;
    // Another size: from a half to twice the source, within what a run may hold; a FAT32 copy
    // needs 65525 clusters, so it gets a little more than the least that holds them.
    const uint64_t sectors =
        fat32 ? kLeastFat32Sectors + uint64_t{choice & 0x0Cu} * 2048
              : std::clamp<uint64_t>(uint64_t{total} * (2 + (choice & 0x0C) / 4) / 4, 2048,
                                     2 * FatFuzzInput::kHeldBytes / 512);
    for (const bool kind : {false, true}) {
        std::unique_ptr<resizer::FATProcessor> source = Open(kind, *disk, total);
        if (source == nullptr) {
            continue;
        }
        CopyInto(*source, fat32, sectors, choice);

        source = Open(kind, *disk, total);
        std::unique_ptr<resizer::FATProcessor> second = Open(false, SmallVolume(), kSmallSectors);
        if (source == nullptr || second == nullptr) {
            continue;
        }
        try {
            std::unique_ptr<resizer::FSProcessor> merged = source->Merge(*second, u"Merged");
            CopyInto(*merged, fat32, sectors + kSmallSectors, choice);
        } catch (const Common::Error&) {
        }
    }
    return 0;
}
