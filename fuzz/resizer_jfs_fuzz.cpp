// Fuzz target: the JFS processor of the resizer over an aggregate in memory: the superblock,
// the full check (with the check-mode replay of a journal left with changes), the used-block
// bitmap, and the layout of a copy of the checked aggregate into a volume of the same size.
//
// Input: the volume's size in 64 KiB units (2 bytes, little-endian, taken between 16 and 32
// MiB), then records of a 2-byte page number and the 4096 bytes of that page; every other page
// reads as zeros (a fresh aggregate is mostly zeros). Every failure must be a Common::Error;
// a damaged aggregate never crashes, hangs or overruns, and nothing is written to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/jfs_volume_input.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/jfs/jfs_processor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint64_t bytes = JfsFuzzInput::VolumeBytes(data);
    Fdisk::Testing::MemoryDisk disk(bytes / 512);
    JfsFuzzInput::Fill(disk, data, size, bytes);
    resizer::JFSProcessor source;
    source.SetPlacement(&disk, 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    try {
        source.ReadSuperblock();
        source.ReadControlStructures(0, nullptr);
    } catch (const Common::Error&) {
        return 0;
    }
    try {
        resizer::JFSProcessor copy;
        copy.SetPlacement(nullptr, 512, 0, bytes / 512, nullptr, nullptr, nullptr);
        copy.CalculateParameters(FsOptions{}, &source);
    } catch (const Common::Error&) {
    }
    try {
        resizer::Bitmap bitmap;
        source.GetBitmap(bitmap);
    } catch (const Common::Error&) {
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // a check never writes
        }
    }
    return 0;
}
