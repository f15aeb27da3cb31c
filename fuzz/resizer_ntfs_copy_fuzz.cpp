// Fuzz target: the NTFS copy. The input is the leading part of a 2 MiB volume (the rest reads as
// zeros), as for resizer_ntfs. A volume the analysis accepts is copied into a smaller, a larger
// and a half-cluster memory disk, and into larger disks at 2, 4 and 16 times its clusters; every
// copy that succeeds must pass the analysis again with the same files, directories and data bytes.
// Every failure must be a Common::Error, and the source is never written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace {

constexpr uint64_t kSectors = 4096;

struct Target {
    uint64_t sectors;
    bool halfClusters;
    uint32_t merge = 1;  // the copy's clusters in the source's
};

void CopyInto(resizer::NTFSProcessor& source, const Target& target) {
    Fdisk::Testing::MemoryDisk disk(target.sectors);
    resizer::NTFSProcessor to;
    to.SetPlacement(&disk, 512, 0, target.sectors, nullptr, nullptr, nullptr);
    FsOptions options;
    if (target.halfClusters) {
        if (source.blockSize < 2) {
            return;
        }
        options.BlockSize = static_cast<uint8_t>(source.blockSize / 2);
    }
    if (target.merge != 1) {
        if (uint64_t{source.blockSize} * target.merge > 128) {
            return;
        }
        options.BlockSize = static_cast<uint8_t>(source.blockSize * target.merge);
    }
    try {
        to.CalculateParameters(options, &source);
        to.Resize(source);
    } catch (const Common::Error&) {
        return;
    }
    resizer::NTFSProcessor again;
    again.SetPlacement(&disk, 512, 0, target.sectors, nullptr, nullptr, nullptr);
    try {
        again.ReadSuperblock();
        again.ReadControlStructures(0, nullptr);
    } catch (const Common::Error&) {
        abort();  // a copy that succeeded must be a sound volume
    }
    if (again.fileCount != source.fileCount || again.directoryCount != source.directoryCount ||
        again.fileBytes != source.fileBytes) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fdisk::Testing::MemoryDisk disk(kSectors);
    std::memcpy(disk.Bytes().data(), data, std::min<size_t>(size, kSectors * 512));
    // A copy uses up the analysis it runs on: each target gets a source analysed afresh.
    for (const Target& target : {Target{kSectors * 3 / 4, false}, Target{kSectors * 2, false},
                                 Target{kSectors, true}, Target{kSectors * 2, false, 2},
                                 Target{kSectors * 2, false, 4}, Target{kSectors * 2, false, 16}}) {
        resizer::NTFSProcessor source;
        source.SetPlacement(&disk, 512, 0, kSectors, nullptr, nullptr, nullptr);
        try {
            source.ReadSuperblock();
            source.ReadControlStructures(0, nullptr);
        } catch (const Common::Error&) {
            return 0;
        }
        CopyInto(source, target);
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // the source is never written
        }
    }
    return 0;
}
