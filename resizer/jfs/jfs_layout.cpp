// The layout of a destination aggregate: block size, journal and fsck area for the partition's
// size, room for the source's content, the window of blocks that keep their place when source
// and destination overlap, and the smallest size that still holds the content.
#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {
namespace {

// Turns a placement and an optional source into the block geometry of a JFS destination, raising
// an error where no layout works. CalculateParameters settles the block size and the source's
// counters, then its plan step calls SizeAggregate for the bare layout and deducts the content
// from freeBlocks. Results stay in the processor's fields; for an overlapping copy the source's
// keepStart and keepEnd are written too.
constexpr uint64_t kSmallestBytes = 0x1000000;

uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// Tree pages an xtree over j data extents needs.
uint64_t DataTreePages(uint64_t j) {
    // The limits are 8 * 254^k + 1: the root takes 8 entries without costing a page, and a page
    // takes 254. For 5000 extents t1 is 20 and t2 is 1, so 21 pages.
    if (j < 9) {
        return 0;
    }
    const uint64_t t1 = (j + 253) / 254;
    const uint64_t t2 = (j / 254 + 253) / 254;
    const uint64_t t3 = (j / 64516 + 253) / 254;
    const uint64_t t4 = (j / 16387064 + 253) / 254;
    if (j < 2033) {
        return t1;
    }
    if (j < 516129) {
        return t1 + t2;
    }
    if (j < 131096513) {
        return t1 + t2 + t3;
    }
    return t1 + t2 + t3 + t4;
}

// Tree pages the inode map's xtree over p pages needs.
uint64_t MapTreePages(uint64_t p) {
    // Here the root takes 16 entries, so the limits are 16 * 254^k + 1 and p = 17 is the first to
    // cost a page.
    if (p < 17) {
        return 0;
    }
    const uint64_t first = (p + 253) / 254;
    const uint64_t next = (p + 252) / 254;
    if (p < 4065) {
        return first;
    }
    if (p < 1032257) {
        return first + next;
    }
    if (p < 262193025) {
        return first + 2 * next;
    }
    return first + 3 * next;
}

// Smallest k with 2^k >= n, and 0 for n of 0 or 1. n must not exceed 2^63, or the shift would
// reach the width of the type.
uint32_t CeilLog2(uint64_t n) {
    uint32_t k = 0;
    while ((uint64_t{1} << k) < n) {
        ++k;
    }
    return k;
}

}  // namespace

void JFSProcessor::SizeAggregate(uint64_t n) {
    if (n * blockSize > sectorCount) {
        jfs::RaiseText(0x557CFD1F00000007ull, "JFS parameters are incorrectly calculated");
    }
    size = n * blockSize;
    const uint64_t megabyte = 0x100000 / BlockBytes();
    // A 256th of the aggregate, rounded up to whole megabytes and capped at 32. With 4096-byte
    // blocks, 4200 MB is 1075200 blocks: a 256th is 4200, which rounds up to 17 * 256 = 4352.
    const uint64_t journal = std::min(CeilDiv(n / 256, megabyte) * megabyte, 32 * megabyte);
    if (journal >= n / 10) {
        RaiseFormatImpossible();
    }
    journalBlocks = static_cast<uint32_t>(journal);
    journalBlock = static_cast<uint32_t>(n - journal);
    // One page per 32768 blocks, plus 51. The area lies between blockCount and the journal, so the
    // three parts add up to n.
    const uint64_t fsck = (CeilDiv(n - journal, 32768) + 51) * BlocksPerPage();
    fsckBlocks = static_cast<uint32_t>(fsck);
    blockCount = n - journal - fsck;
    fsckBlock = static_cast<uint32_t>(blockCount);
    SetTablePositions(blockCount);
    freeBlocks = blockCount - 0x6000 / BlockBytes() - inodeTableBlock;
    // Rounding the logarithm up keeps the groups at 128 or fewer: 2^20 blocks give 8192 per group,
    // one block more gives 16384.
    agSize = blockCount < 0x100000 ? 8192u : 1u << (CeilLog2(blockCount) - 7);
    blockUnits = BlockBytes() / 512;
}

void JFSProcessor::CalculateParameters(const FsOptions& options, FSProcessor* sourceBase) {
    pageSectors = 4096 / sectorSize;
    // The type has to be tested before the static_cast below, which checks nothing itself.
    if ((sourceBase != nullptr && sourceBase->GetType() != kFsJFS) ||
        sectorCount * sectorSize < kSmallestBytes) {
        RaiseResizeImpossible();
    }
    auto* source = static_cast<JFSProcessor*>(sourceBase);
    if (source != nullptr) {
        if (options.BlockSize != 0 && options.BlockSize != source->blockSize) {
            RaiseResizeImpossible();
        }
        blockSize = source->blockSize;
        // The counters copied next must describe the real content, so an unchecked source is
        // checked first. One without a disk is taken with the counters it holds.
        if (source->checked == 0 && source->disk != nullptr) {
            source->FullCheck();
        }
        dataBlocks = source->dataBlocks;
        directoryPages = source->directoryPages;
        fileBytes = source->fileBytes;
        inodeCount = source->inodeCount;
        freeInodes = source->freeInodes;
        regularFiles = source->regularFiles;
        directories = source->directories;
        linkSum = source->linkSum;
        symlinks = source->symlinks;
        blockDevices = source->blockDevices;
        charDevices = source->charDevices;
        sockets = source->sockets;
        fifos = source->fifos;
        std::memcpy(volumeLabel, source->volumeLabel, sizeof volumeLabel);
        if (!options.NewSerialNumber) {
            std::memcpy(volumeId, source->volumeId, sizeof volumeId);
        }
        // Aligning can move the start and shorten the partition, so it has to happen before n is
        // derived from the size.
        if (Overlaps(*source)) {
            AlignStartWith(*source, options.DisableFitting);
        }
    } else {
        blockSize = options.BlockSize != 0 ? options.BlockSize : 4096 / sectorSize;
        const uint32_t bytes = blockSize * sectorSize;
        if (bytes != 512 && bytes != 1024 && bytes != 2048 && bytes != 4096) {
            RaiseFormatImpossible();
        }
    }
    superblockBlock = 0x8000 / BlockBytes();
    uint64_t n = size / blockSize;

    // Sizes the aggregate for n blocks and takes off what the source's content needs.
    const auto plan = [&](uint64_t blocks) {
        SizeAggregate(blocks);
        if (source == nullptr) {
            return;
        }
        const uint64_t used = source->inodeCount - source->freeInodes;
        const uint64_t extents = CeilDiv(used, 32);
        const uint64_t inodeBytes = extents * 16384 + CeilDiv(used, 4096) * 4096;
        // The first inode extent and map page (16384 + 4096 bytes) are not charged again. 1000
        // used inodes take 32 extents and one map page, which leaves 124 blocks of 4096 bytes.
        const uint64_t inodeBlocks = inodeBytes > 20480 ? (inodeBytes - 20480) / BlockBytes() : 0;
        // The block count stands in for the extent count below, the worst case where no two data
        // blocks share an extent.
        const uint64_t j = source->dataBlocks;
        const uint64_t mapPages = CeilDiv(extents, 128);
        const uint64_t need =
            inodeBlocks + j +
            (MapTreePages(mapPages) + DataTreePages(j) + source->directoryPages) * BlocksPerPage();
        if (need > freeBlocks) {
            RaiseResizeImpossible();
        }
        freeBlocks -= need;
        if (!Overlaps(*source)) {
            return;
        }
        // Both bounds are in disk sectors: the window is where the two data areas intersect, and
        // its end is exclusive.
        const uint64_t windowStart =
            std::max(source->start + uint64_t{source->blockSize} * source->firstFreeBlock,
                     start + uint64_t{blockSize} * firstFreeBlock);
        const uint64_t windowEnd =
            std::min(source->start + uint64_t{source->blockSize} * source->blockCount,
                     start + uint64_t{blockSize} * blockCount);
        if (windowStart >= windowEnd) {
            RaiseResizeImpossible();
        }
        keepStart = static_cast<uint32_t>((windowStart - start) / blockSize);
        keepEnd = static_cast<uint32_t>((windowEnd - start) / blockSize);
        source->keepStart = static_cast<uint32_t>((windowStart - source->start) / blockSize);
        source->keepEnd = static_cast<uint32_t>((windowEnd - source->start) / blockSize);
    };
    plan(n);

    if (!options.MinimizeSize || sectorCount * sectorSize == kSmallestBytes) {
        return;
    }
    // Each round gives back the free blocks of the last; it ends when the size no longer
    // falls (at the 16 MB floor, or when the overhead of the smaller size eats the gain).
    const uint64_t floor = kSmallestBytes / BlockBytes();
    while (freeBlocks != 0) {
        const uint64_t next = std::max(blockCount + journalBlocks + fsckBlocks - freeBlocks, floor);
        if (next >= n) {
            break;
        }
        n = next;
        // SizeAggregate sets freeBlocks anew each round, so the content is deducted once per
        // layout and not cumulatively.
        plan(n);
    }
}

}  // namespace resizer
