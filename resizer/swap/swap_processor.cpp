/*
 * Reads a swap area's header page into the processor's block counts, and writes a new header for a
 * copy or a format. ReadSuperblock accepts both header formats and derives total, bad and free
 * pages. For writing, CalculateParameters must run before Resize or Format, because it sets the
 * page count and takes over the source's identifier and label. Resize simply calls Format, which
 * writes one page.
 */
#include "resizer/swap/swap_processor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "resizer/swap/swap_header.h"

namespace resizer {
namespace {

// The most pages a new swap area gets.
constexpr uint64_t kMostPages = 0xFFFFFF;

// A page must be a whole number of sectors: 512 gives 8 and 4096 gives 1. Zero is ruled out before
// the remainder is taken.
bool DividesPage(uint32_t sectorSize) {
    return sectorSize != 0 && SwapHeader::kBytes % sectorSize == 0;
}

}  // namespace

LinuxSwapProcessor::LinuxSwapProcessor() {
    directoryCount = 0;
    std::memset(volumeId, 0, sizeof volumeId);
}

int32_t LinuxSwapProcessor::GetType() const {
    return kFsLinuxSwap;
}

uint32_t LinuxSwapProcessor::PageSectors() const {
    return SwapHeader::kBytes / sectorSize;
}

void LinuxSwapProcessor::ReadSuperblock() {
    // DividesPage is tested first because PageSectors divides by the sector size.
    if (!DividesPage(sectorSize) || size < PageSectors()) {
        RaiseInvalidFileSystem();
    }
    const uint32_t pageSectors = PageSectors();
    blockSize = pageSectors;
    SectorBuffer page(SwapHeader::kBytes, sectorSize);
    Read(0, pageSectors, page.Data());
    SwapHeader header;
    std::memcpy(header.Data(), page.Data(), SwapHeader::kBytes);

    if (header.HasSignature(SwapHeader::kSignature2)) {
        if (header.Version() >= 2) {
            Raise(kUnsupportedFsVersionRecord);
        }
        // Widened before adding, so that a last page of 0xFFFFFFFF does not wrap to zero pages.
        blockCount = uint64_t{header.LastPage()} + 1;
        // Version 0 ends here. The bad page count is limited before the loop below reads that many
        // entries of the list.
        if (header.Version() != 1 || blockCount < 2 ||
            header.BadPageCount() > SwapHeader::kMaxBadPages) {
            RaiseInvalidFileSystem();
        }
        badBlocks = header.BadPageCount();
        std::vector<uint32_t> listed;
        listed.reserve(badBlocks);
        for (uint32_t i = 0; i < badBlocks; ++i) {
            const uint32_t bad = header.BadPage(i);
            // Page 0 is the header itself and cannot be listed as bad.
            if (bad == 0 || bad >= blockCount) {
                RaiseInvalidFileSystem();
            }
            listed.push_back(bad);
        }
        // Sorting brings duplicates together. A page listed twice would be subtracted twice from
        // the free pages.
        std::sort(listed.begin(), listed.end());
        if (std::adjacent_find(listed.begin(), listed.end()) != listed.end()) {
            RaiseInvalidFileSystem();
        }
        // The identifier and label, so that a copy keeps them.
        std::memcpy(volumeId, header.Identifier(), SwapHeader::kIdentifierBytes);
        std::memset(volumeLabel, 0, sizeof volumeLabel);
        std::memcpy(volumeLabel, header.Label(), SwapHeader::kLabelBytes);
    } else if (header.HasSignature(SwapHeader::kSignatureOld)) {
        // The old format stores no length, so the highest usable page marks the end, and clear
        // bits below it count as bad. With pages 1 to 9 usable except 4 and 6, the area has 10
        // pages, 2 bad and 7 free.
        uint32_t highest = 0;
        uint64_t unusable = 0;
        for (uint32_t p = 1; p <= SwapHeader::kOldLastPage; ++p) {
            if (header.OldPageUsable(p)) {
                highest = p;
            }
        }
        for (uint32_t p = 1; p < highest; ++p) {
            if (!header.OldPageUsable(p)) {
                ++unusable;
            }
        }
        blockCount = uint64_t{highest} + 1;
        badBlocks = unusable;
    } else {
        RaiseInvalidFileSystem();
    }
    // Nothing is left besides the header and bad pages. An old bitmap without a usable page also
    // ends here, with one page and none bad.
    if (blockCount == badBlocks + 1) {
        RaiseInvalidFileSystem();
    }
    freeBlocks = blockCount - badBlocks - 1;
    // The size becomes that of the area itself, which may be smaller than the partition but not
    // larger.
    size = blockCount * pageSectors;
    if (size > sectorCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
}

void LinuxSwapProcessor::ReadControlStructures(uint32_t, const PartitionParameters*) {}

void LinuxSwapProcessor::UpdateBootSector(const FsOptions&) {}

void LinuxSwapProcessor::CalculateParameters(const FsOptions& options, FSProcessor* source) {
    if (source != nullptr && source->GetType() != kFsLinuxSwap) {
        RaiseResizeImpossible();
    }
    if (!DividesPage(sectorSize) ||
        (options.BlockSize != 0 && options.BlockSize != PageSectors())) {
        RaiseFormatImpossible();
    }
    blockSize = PageSectors();
    // A partition of 32768 sectors with 8 per page gives 4096 pages, up to the limit. Minimizing
    // asks for 2, the header and one usable page.
    blockCount = std::min<uint64_t>(size / blockSize, options.MinimizeSize ? 2 : kMostPages);
    if (blockCount <= 1) {
        RaiseFormatImpossible();
    }
    size = blockCount * blockSize;
    badBlocks = 0;
    freeBlocks = blockCount - 1;
    carryIdentity_ = source != nullptr;
    if (carryIdentity_) {
        std::memcpy(volumeId, source->volumeId, sizeof volumeId);
        std::memcpy(volumeLabel, source->volumeLabel, sizeof volumeLabel);
    }
}

// The source is not needed here, as CalculateParameters has already taken its identity.
void LinuxSwapProcessor::Resize(FSProcessor&) {
    Format();
}

void LinuxSwapProcessor::Format() {
    SetProgressTotal(PageSectors());
    SwapHeader header;
    header.SetVersion(1);
    // The header stores the number of the last page, one less than the count.
    header.SetLastPage(static_cast<uint32_t>(blockCount - 1));
    header.SetSignature(SwapHeader::kSignature2);
    if (carryIdentity_) {
        std::memcpy(header.Identifier(), volumeId, SwapHeader::kIdentifierBytes);
        std::memcpy(header.Label(), volumeLabel, SwapHeader::kLabelBytes);
    }
    SectorBuffer page(SwapHeader::kBytes, sectorSize);
    std::memcpy(page.Data(), header.Data(), SwapHeader::kBytes);
    Write(0, PageSectors(), page.Data());
    ReportProgress();
}

// Reports a single block in use, the header page.
void LinuxSwapProcessor::GetBitmap(Bitmap& bitmap) {
    bitmap.Resize(1);
    bitmap.Set(0, true);
}

namespace {

std::unique_ptr<FSProcessor> MakeLinuxSwapProcessor() {
    return std::make_unique<LinuxSwapProcessor>();
}

}  // namespace

void RegisterLinuxSwapProcessor() {
    RegisterProcessor(kFsLinuxSwap, MakeLinuxSwapProcessor);
}

}  // namespace resizer
