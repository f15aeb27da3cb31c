// Bulk reads past the cache: blocks that cached runs hold come from the runs (they may be newer
// than the device), the gaps between them straight from the device into the caller's buffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/file/file_object.h"
#include "file/device_transfer.h"
#include "file/file_system_driver.h"

namespace {

// Every call site below passes its own tag, so the same check made by the two readers can be told
// apart.
constexpr uint64_t kGranuleTag = 0x4653440200000001ull;
constexpr uint64_t kRangeTag = 0x4653440200000002ull;
constexpr uint64_t kReadTag = 0x4653440200000003ull;
constexpr uint64_t kUnalignedGranuleTag = 0x4653440200000004ull;
constexpr uint64_t kUnalignedRangeTag = 0x4653440200000005ull;
constexpr uint64_t kBounceTag = 0x4653440200000006ull;

// Accepts powers of two: 8 & 7 is 0, while 12 & 11 is 8 and throws. Zero needs its own test
// because 0 & anything is 0.
void CheckGranule(uint64_t granule, uint64_t tag) {
    if (granule == 0 || (granule & (granule - 1)) != 0) {
        throw Common::Error(tag, file_error::not_supported);
    }
}

// Pairs std::aligned_alloc with std::free, on the exceptional path too.
struct FreeMemory {
    void operator()(void* memory) const noexcept { std::free(memory); }
};

}  // namespace

void FileSystemDriver::ReadSectors(void* buffer, uint64_t first, uint64_t count, uint64_t granule) {
    CheckGranule(granule, kGranuleTag);
    if (count == 0) {
        return;
    }
    CheckRange(first, count, kRangeTag);
    auto* out = static_cast<uint8_t*>(buffer);
    while (count != 0) {
        uint64_t gapEnd = UINT64_MAX;
        {
            Common::MutexLock lock(cacheLock_);
            // The run before the first one starting past `first` is the candidate to cover it.
            // With a run of 8 blocks at 100, first 104 and count 10, runEnd is 108: 4 sectors are
            // copied from offset 4, and the loop goes on at 108 with 6 left.
            const auto next = blocks_.upper_bound(first);
            if (next != blocks_.begin()) {
                const CacheEntry& run = *std::prev(next)->second;
                const uint64_t runEnd = run.block() + run.block_count();
                if (runEnd > first) {
                    const uint64_t n = std::min(count, runEnd - first);
                    std::memcpy(out, run.data() + (first - run.block()) * sectorSize_,
                                n * sectorSize_);
                    out += n * sectorSize_;
                    first += n;
                    count -= n;
                    continue;
                }
            }
            if (next != blocks_.end()) {
                gapEnd = next->first;
            }
        }
        // upper_bound is strict, so gapEnd lies above `first` and n is at least 1. With 6 sectors
        // wanted at 108 and the next run at 110, the device supplies 2.
        const uint64_t n = std::min(count, gapEnd - first);
        const Common::Error failure =
            DeviceTransfer(device_, Fdisk::SimpleDisk::kRead, firstSector_ + first, out, n);
        if (failure) {
            Common::Error error(kReadTag, file_error::read);
            error.SetCause(failure);
            throw error;
        }
        out += n * sectorSize_;
        first += n;
        count -= n;
    }
}

void FileSystemDriver::ReadSectorsUnaligned(void* buffer, uint64_t first, uint64_t count,
                                            uint64_t granule) {
    if (count == 0) {
        return;
    }
    if (reinterpret_cast<uintptr_t>(buffer) % sectorSize_ == 0) {
        ReadSectors(buffer, first, count, granule);
        return;
    }
    CheckGranule(granule, kUnalignedGranuleTag);
    CheckRange(first, count, kUnalignedRangeTag);
    auto* out = static_cast<uint8_t*>(buffer);
    // Rounds the last block down to a granule boundary, but not below `first`; the mask needs the
    // power of two checked above. First 5, count 20, granule 8 give tailStart 24: 19 sectors go
    // through the caller's buffer and 1 through the bounce buffer.
    const uint64_t tailStart = std::max(first, (first + count - 1) & ~(granule - 1));
    if (tailStart > first) {
        // These end at least one sector before the buffer does, so they fit from its first
        // aligned address on.
        const uint64_t n = tailStart - first;
        const uintptr_t address = reinterpret_cast<uintptr_t>(out);
        auto* aligned = out + (sectorSize_ - address % sectorSize_);
        ReadSectors(aligned, first, n, granule);
        // The shift is less than a sector, so source and destination overlap. The shifted read
        // also spilled into the tail's place, which is why the tail is copied in last.
        std::memmove(out, aligned, n * sectorSize_);
    }
    const uint64_t tail = first + count - tailStart;
    std::unique_ptr<void, FreeMemory> bounce(std::aligned_alloc(sectorSize_, tail * sectorSize_));
    if (bounce == nullptr) {
        throw Common::Error(kBounceTag, file_error::out_of_memory);
    }
    ReadSectors(bounce.get(), tailStart, tail, granule);
    std::memcpy(out + (tailStart - first) * sectorSize_, bounce.get(), tail * sectorSize_);
}
