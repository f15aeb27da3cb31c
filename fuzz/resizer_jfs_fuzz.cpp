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
#include "resizer/bitmap.h"
#include "resizer/error.h"
#include "resizer/jfs/jfs_processor.h"

namespace {

constexpr uint64_t kUnit = 65536;
constexpr uint64_t kPage = 4096;
constexpr uint64_t kFewestUnits = 256;
constexpr uint64_t kMostUnits = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint64_t units = std::clamp<uint64_t>(data[0] | data[1] << 8, kFewestUnits, kMostUnits);
    const uint64_t bytes = units * kUnit;
    Fdisk::Testing::MemoryDisk disk(bytes / 512);
    for (size_t at = 2; at + 2 + kPage <= size; at += 2 + kPage) {
        const uint64_t page = data[at] | data[at + 1] << 8;
        if ((page + 1) * kPage <= bytes) {
            std::memcpy(disk.Bytes().data() + page * kPage, data + at + 2, kPage);
        }
    }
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
