// Fuzz target: the ReiserFS processor of the resizer over an image in memory: the superblock,
// the journal replayed in memory, the bitmaps, the tree scan and the used-block bitmap, then a
// copy into a smaller partition on a disk of its own.
//
// Input: the image itself, 512-byte sectors (a tail shorter than a sector is dropped). Every
// failure must be a Common::Error; a damaged volume never crashes, hangs or overruns, and nothing
// is written to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/reiserfs/reiserfs_processor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t sectors = size / 512;
    if (sectors < 4) {
        return 0;
    }
    Fdisk::Testing::MemoryDisk disk(sectors);
    std::memcpy(disk.Bytes().data(), data, sectors * 512);
    resizer::ReiserFSProcessor source;
    source.SetPlacement(&disk, 512, 0, sectors, nullptr, nullptr, nullptr);
    try {
        source.ReadSuperblock();
        source.ReplayReiserJournal();
        source.ReadReiserBitmaps();
        source.ScanTree();
        resizer::Bitmap bitmap;
        source.GetBitmap(bitmap);
    } catch (const Common::Error&) {
        return 0;
    }
    // A copy into a partition of three quarters of the size, when the used blocks fit.
    const uint64_t targetSectors = sectors / 4 * 3;
    Fdisk::Testing::MemoryDisk other(targetSectors);
    resizer::ReiserFSProcessor target;
    target.SetPlacement(&other, 512, 0, targetSectors, nullptr, nullptr, nullptr);
    FsOptions options;
    options.FS = resizer::kFsReiserFS;
    try {
        target.CalculateParameters(options, &source);
        target.Resize(source);
    } catch (const Common::Error&) {
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // the source is never written
        }
    }
    return 0;
}
