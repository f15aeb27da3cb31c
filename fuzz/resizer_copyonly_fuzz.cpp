// Fuzz target: the copy-only processors (Reiser4, XFS, HPFS, Linux swap) over a sparse volume
// that the input expands into.
//
// Each type lays the input out where its structures live, the rest of the volume reading as
// zeros: swap its header page, HPFS its first 18 sectors, Reiser4 the master superblock and the
// five blocks after it and then the data blocks from the first one on (where the journal's
// transactions go), XFS the first three blocks of each allocation group in order. Each type then
// opens the volume or refuses it; an opened one is checked (levels 0 and 1), hands out its
// used-block bitmap and, for Reiser4, checks its journal. Every failure is an error record;
// nothing may crash, hang or leak.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "common/error.h"
#include "fdisk/ver2/simple_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/hpfs/hpfs_processor.h"
#include "resizer/reiser4/reiser4_processor.h"
#include "resizer/swap/swap_processor.h"
#include "resizer/xfs/xfs_processor.h"

namespace {

constexpr uint32_t kSector = 512;
// Volumes larger than this cost more bitmap memory and reads per run than an input is worth.
constexpr uint64_t kMostBlocks = 1 << 22;
constexpr uint32_t kMostAgs = 64;

// A sector device of any size whose unwritten sectors read as zeros.
class SparseDisk : public Fdisk::SimpleDisk {
public:
    explicit SparseDisk(uint64_t sectors) {
        SetSectorSize(kSector);
        SetLastSector(sectors - 1);
    }
    void Place(uint64_t byteOffset, const uint8_t* data, size_t length) {
        for (size_t done = 0; done < length;) {
            const uint64_t at = byteOffset + done;
            auto& sector = sectors_[at / kSector];
            const size_t piece = std::min<size_t>(length - done, kSector - at % kSector);
            std::memcpy(sector.data() + at % kSector, data + done, piece);
            done += piece;
        }
    }
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        if (first > GetLastSector() || count > GetLastSector() + 1 - first) {
            return Fdisk::Error(0x7E57000000000002ull, 0x70003);
        }
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < count; ++i, bytes += kSector) {
            if (operation == kRead) {
                const auto found = sectors_.find(first + i);
                if (found == sectors_.end()) {
                    std::memset(bytes, 0, kSector);
                } else {
                    std::memcpy(bytes, found->second.data(), kSector);
                }
            } else if (operation == kWrite) {
                std::memcpy(sectors_[first + i].data(), bytes, kSector);
            }
        }
        return Fdisk::Error();
    }

private:
    std::map<uint64_t, std::array<uint8_t, kSector>> sectors_{};
};

uint64_t Little(const uint8_t* data, size_t size, size_t at, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count && at + i < size; ++i) {
        value |= uint64_t{data[at + i]} << (8 * i);
    }
    return value;
}

uint64_t Big(const uint8_t* data, size_t size, size_t at, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value = value << 8 | (at + i < size ? data[at + i] : 0);
    }
    return value;
}

void Exercise(resizer::FSProcessor& processor, SparseDisk& disk, uint64_t sectors) {
    for (const uint32_t level : {0u, 1u}) {
        try {
            processor.SetPlacement(&disk, kSector, 0, sectors, nullptr, nullptr, nullptr);
            processor.ReadSuperblock();
            if (processor.blockCount > kMostBlocks) {
                return;
            }
            processor.ReadControlStructures(level, nullptr);
            resizer::Bitmap bitmap;
            processor.GetBitmap(bitmap);
            if (auto* reiser4 = dynamic_cast<resizer::Reiser4Processor*>(&processor)) {
                if (reiser4->lastCommitted != reiser4->lastFlushed) {
                    (void)reiser4->CheckJournal();
                }
            }
        } catch (const Common::Error&) {
        }
    }
}

void Swap(const uint8_t* data, size_t size) {
    const uint64_t pages = std::min<uint64_t>(Little(data, size, 1028, 4) + 1, kMostBlocks);
    const uint64_t sectors = std::max<uint64_t>(pages, 1) * 8;
    SparseDisk disk(sectors);
    disk.Place(0, data, std::min<size_t>(size, 4096));
    resizer::LinuxSwapProcessor processor;
    Exercise(processor, disk, sectors);
}

void Hpfs(const uint8_t* data, size_t size) {
    uint64_t sectors = Little(data, size, 19, 2);
    if (sectors == 0) {
        sectors = Little(data, size, 32, 4);
    }
    sectors = std::clamp<uint64_t>(sectors, 18, kMostBlocks);
    SparseDisk disk(sectors);
    disk.Place(0, data, std::min<size_t>(size, 18 * kSector));
    resizer::HPFSProcessor processor;
    Exercise(processor, disk, sectors);
}

void Reiser4(const uint8_t* data, size_t size) {
    constexpr size_t kArea = 6 * 4096;
    const uint64_t blocks = Little(data, size, 4096, 8);  // the format superblock's count
    if (blocks < 23 || blocks > kMostBlocks) {
        return;
    }
    SparseDisk disk(blocks * 8);
    disk.Place(65536, data, std::min(size, kArea));
    if (size > kArea) {
        disk.Place(22 * 4096, data + kArea, std::min<size_t>(size - kArea, 64 * 4096));
    }
    resizer::Reiser4Processor processor;
    Exercise(processor, disk, blocks * 8);
}

void Xfs(const uint8_t* data, size_t size) {
    const uint64_t blockBytes = Big(data, size, 4, 4);
    const uint64_t blocks = Big(data, size, 8, 8);
    const uint64_t agBlocks = Big(data, size, 84, 4);
    const uint64_t agCount = Big(data, size, 88, 4);
    if (blockBytes < 512 || blockBytes > 4096 || blockBytes % kSector != 0 || blocks == 0 ||
        blocks > kMostBlocks || agBlocks == 0 || agCount == 0 || agCount > kMostAgs) {
        return;
    }
    const uint64_t sectors = blocks * (blockBytes / kSector);
    SparseDisk disk(sectors);
    const size_t chunk = 3 * blockBytes;
    for (uint64_t ag = 0; ag < agCount && ag * chunk < size; ++ag) {
        const uint64_t at = ag * agBlocks * blockBytes;
        if (at >= sectors * kSector) {
            break;
        }
        disk.Place(at, data + ag * chunk, std::min<size_t>(chunk, size - ag * chunk));
    }
    resizer::XFSProcessor processor;
    Exercise(processor, disk, sectors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 512) {
        return 0;
    }
    Swap(data, size);
    Hpfs(data, size);
    Reiser4(data, size);
    Xfs(data, size);
    return 0;
}
