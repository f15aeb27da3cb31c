// Fuzz target: the NTFS processor of the resizer over a small volume in memory. The input is
// the leading part of a 2 MiB image (the rest reads as zeros): detection through the boot
// sector, the analysis at levels 0, 1 and 2, and a label change. Every failure must be a
// Common::Error; a damaged volume never crashes, hangs or overruns, and the analysis never
// writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace {

constexpr uint64_t kSectors = 4096;

void Analyse(Fdisk::Testing::MemoryDisk& disk, uint32_t level) {
    resizer::NTFSProcessor processor;
    processor.SetPlacement(&disk, 512, 0, kSectors, nullptr, nullptr, nullptr);
    try {
        processor.ReadSuperblock();
        processor.ReadControlStructures(level, nullptr);
        resizer::Bitmap bitmap;
        processor.GetBitmap(bitmap);
    } catch (const Common::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fdisk::Testing::MemoryDisk disk(kSectors);
    std::memcpy(disk.Bytes().data(), data, std::min<size_t>(size, kSectors * 512));
    for (const uint32_t level : {0u, 1u, 2u}) {
        Analyse(disk, level);
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // the analysis never writes
        }
    }
    resizer::NTFSProcessor processor;
    processor.SetPlacement(&disk, 512, 0, kSectors, nullptr, nullptr, nullptr);
    FsOptions options;
    options.SetVolumeLabel = true;
    const char16_t label[] = u"fuzzed label";
    std::memcpy(options.VolumeLabel, label, sizeof label);
    try {
        processor.ReadSuperblock();
        processor.SetVolumeLabel(options);
    } catch (const Common::Error&) {
    }
    return 0;
}
