// Fuzz target: the ext2 and ext3 processors of the resizer over an image in memory: the
// superblock, the full check with the journal replayed in memory, the quick check from the
// parameters the full check stored, and the used-block bitmap.
//
// Input: the image itself, 512-byte sectors (a tail shorter than a sector is dropped). Every
// failure must be a Common::Error; a damaged volume never crashes, hangs or overruns, and
// nothing is written to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"

namespace {

using resizer::Ext2fsProcessor;
using resizer::Ext3fsProcessor;

// The processor that takes the superblock, ext2 first; null when neither does.
std::unique_ptr<Ext2fsProcessor> Open(Fdisk::Testing::MemoryDisk& disk, uint64_t sectors) {
    for (int ext3 = 0; ext3 < 2; ++ext3) {
        std::unique_ptr<Ext2fsProcessor> processor =
            ext3 != 0 ? std::make_unique<Ext3fsProcessor>() : std::make_unique<Ext2fsProcessor>();
        processor->SetPlacement(&disk, 512, 0, sectors, nullptr, nullptr, nullptr);
        try {
            processor->ReadSuperblock();
            return processor;
        } catch (const Common::Error&) {
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t sectors = size / 512;
    if (sectors < 4) {
        return 0;
    }
    Fdisk::Testing::MemoryDisk disk(sectors);
    std::memcpy(disk.Bytes().data(), data, sectors * 512);
    std::unique_ptr<Ext2fsProcessor> full = Open(disk, sectors);
    if (!full) {
        return 0;
    }
    PartitionParameters record;
    try {
        full->ReadControlStructures(0, nullptr);
        full->GetParameters(record);
    } catch (const Common::Error&) {
        return 0;
    }
    std::unique_ptr<Ext2fsProcessor> quick = Open(disk, sectors);
    if (!quick) {
        abort();  // the same superblock was taken a moment ago
    }
    try {
        quick->ReadControlStructures(0, &record);
    } catch (const Common::Error&) {
    }
    try {
        resizer::Bitmap bitmap;
        full->GetBitmap(bitmap);
    } catch (const Common::Error&) {
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // a check never writes
        }
    }
    return 0;
}
