/*
 * Carries the content of a partition over sector by sector without interpreting it, so blockCount
 * simply follows size. CalculateParameters must run before Resize: it settles the final size, the
 * hidden-sector count and fixBootSector, the flag that decides whether geometry fields in the
 * first sector are patched. Resize then patches in place, copies backwards or streams through a
 * SectorWriter, and finally carries the tracked sectors to their new positions. Format only clears
 * the start and the end of the area.
 */
#include "resizer/fsnone/fs_none.h"

#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/registry.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

constexpr uint64_t kTag = 0x82DB9339B70D0300ull;

constinit ErrorRecord kInvalidInformation = MakeRecord(
    kInternalErrorCode, kTag | 0x01, "Internal error: invalid FS NONE partition information");

// At 512-byte sectors this gives batches of 8192 sectors, at 4096 bytes 1024. The minimum of 64
// takes effect only for sectors larger than 64 KiB.
constexpr uint64_t kBatchBytes = 4u << 20;
constexpr uint64_t kSmallestBatch = 64;

void Put32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

bool IsBootSectorType(int32_t type) {
    return type == kFsNTFS || type == kFsHPFS || type == kFsFAT16 || type == kFsFAT32;
}

// Hidden sectors are counted from the extended partition's start: 10063 with a start of 10000
// gives 63. A start behind the partition would make the unsigned subtraction wrap, so the absolute
// position is used then.
uint64_t HiddenFor(uint64_t start, const FsOptions& options) {
    return options.ExtPartitionStart <= start ? start - options.ExtPartitionStart : start;
}

}  // namespace

NoFSProcessor::NoFSProcessor() {
    directoryCount = 0;
}

int32_t NoFSProcessor::GetType() const {
    return 0;
}

void NoFSProcessor::ReadSuperblock() {
    blockCount = size;
}

void NoFSProcessor::ReadControlStructures(uint32_t, const PartitionParameters*) {}

void NoFSProcessor::PrepareSnapshot() {}

void NoFSProcessor::GetBitmap(Bitmap&) {}

void NoFSProcessor::SetParameters(const PartitionParameters& in) {
    size = in.sectorCount;
    sectorSize = in.sectorSize;
    if (size == 0 || sectorSize == 0) {
        Raise(kInvalidInformation);
    }
    if (IsBootSectorType(in.fsType)) {
        fixBootSector = true;
    }
    blockCount = size;
}

// The boot sector field has 32 bits. A larger count is stored as 0, because cutting it would leave
// a believable wrong number: 2^32 + 63 would read as 63.
uint32_t NoFSProcessor::HiddenSectorsField(uint64_t sectors) {
    return sectors > UINT32_MAX ? 0 : static_cast<uint32_t>(sectors);
}

void NoFSProcessor::CalculateParameters(const FsOptions& options, FSProcessor* source) {
    if (options.BlockSize > 1) {
        RaiseFormatImpossible();
    }
    if (source != nullptr) {
        const uint32_t from = source->sectorSize;
        const uint32_t to = sectorSize;
        if (from == 0 || to == 0) {
            RaiseResizeImpossible();
        }
        uint64_t newSize = 0;
        if (to > from) {
            if (to % from != 0) {
                RaiseResizeImpossible();
            }
            const uint64_t r = to / from;
            // A partly filled last sector needs a whole one: 17 sectors of 512 bytes become 17 / 8
            // = 2, plus 1, so 3 sectors of 4096.
            newSize = source->size / r + (source->size % r != 0 ? 1 : 0);
        } else if (to < from) {
            if (from % to != 0) {
                RaiseResizeImpossible();
            }
            const uint64_t r = from / to;
            // Dividing the destination size, not multiplying the source size, rules out overflow
            // in the product below. With r = 8 and 100 sectors available, at most 12 source
            // sectors fit.
            if (size / r < source->size) {
                RaiseResizeImpossible();
            }
            newSize = source->size * r;
        } else {
            newSize = source->size;
        }
        // A destination too small for the source is refused before anything is written.
        if (newSize > size) {
            RaiseResizeImpossible();
        }
        size = newSize;
        // Content copied earlier as type none may still hold a boot sector of a known type, so the
        // flag is inherited from the source processor.
        if (source->GetType() == kFsNone) {
            if (auto* plain = dynamic_cast<NoFSProcessor*>(source)) {
                fixBootSector = plain->fixBootSector;
            }
        } else if (IsBootSectorType(source->GetType())) {
            fixBootSector = true;
        }
    } else {
        if (options.MinimizeSize) {
            size = 1;
        }
        freeBlocks = size;
    }
    blockCount = size;
    hiddenSectors = HiddenFor(start, options);
}

void NoFSProcessor::FixBootSector(uint8_t* sector) const {
    if (!fixBootSector) {
        return;
    }
    // Stored little-endian, the geometry word puts sectors per track at offset 24 and the head
    // count at 26; the hidden sectors follow at 28.
    Put32(sector + 24, GeometryWord());
    Put32(sector + 28, HiddenSectorsField(hiddenSectors));
}

void NoFSProcessor::FixBootSectorInPlace() {
    if (!fixBootSector) {
        return;
    }
    SectorBuffer buffer(sectorSize, sectorSize);
    Read(0, 1, buffer.Data());
    FixBootSector(buffer.Data());
    Write(0, 1, buffer.Data());
}

void NoFSProcessor::UpdateBootSector(const FsOptions& options) {
    hiddenSectors = HiddenFor(start, options);
    if (!options.DoNotFixGeometry) {
        FixBootSectorInPlace();
    }
}

void NoFSProcessor::CarryTrackedSectors(const FSProcessor& source) {
    if (source.sectorSize != 512 || sectorSize != 512) {
        return;
    }
    // 0 names no sector.
    for (int i = 0; i < kTrackedSectors; ++i) {
        const uint64_t tracked = source.trackedSectors[i];
        if (tracked != 0 && tracked >= source.start && tracked - source.start < size) {
            trackedSectors[i] = tracked - source.start + start;
        }
    }
    // A first entry of 0 or at the partition's own start needs nothing more here; the first sector
    // is patched by FixBootSector.
    if (trackedSectors[0] <= start) {
        return;
    }
    SectorBuffer buffer(512, 512);
    uint8_t* sector = buffer.Data();
    Read(trackedSectors[0] - start, 1, sector);
    const bool bootSector =
        sector[510] == 0x55 && sector[511] == 0xAA && (sector[0] == 0xE9 || sector[0] == 0xEB);
    if (!bootSector) {
        trackedSectors[0] = 0;
        return;
    }
    if (fixBootSector) {
        Put32(sector + 24, GeometryWord());
        Put32(sector + 28, HiddenSectorsField(start));
        Write(trackedSectors[0] - start, 1, sector);
    }
}

void NoFSProcessor::Resize(FSProcessor& source) {
    const bool sameDisk = SameDevice(disk, source.disk);
    // The data is already in place, so only the boot sector and the tracked sectors need work.
    if (sameDisk && start == source.start) {
        FixBootSectorInPlace();
        CarryTrackedSectors(source);
        return;
    }
    const uint64_t unit = std::max(source.sectorSize, sectorSize);
    const uint64_t batch = std::max(kSmallestBatch, kBatchBytes / unit);
    SectorBuffer buffer(batch * unit, static_cast<uint32_t>(unit));
    SetProgressTotal(size);

    if (sameDisk && source.start < start && start - source.start < size) {
        // A move towards the end over its own sectors: copy from the end backwards, so that no
        // sector is overwritten before it was read.
        uint64_t remaining = size;
        while (remaining > 0) {
            const uint64_t k = std::min(batch, remaining);
            // Lowered before the read, remaining is the offset of the batch. For 20000 sectors in
            // batches of 8192 the offsets are 11808, 3616 and 0, so the boot sector arrives in the
            // last batch.
            remaining -= k;
            source.Read(remaining, k, buffer.Data());
            if (remaining == 0) {
                FixBootSector(buffer.Data());
            }
            Write(remaining, k, buffer.Data());
            ReportProgress();
        }
    } else {
        SectorWriter writer(batch, unit, buffer.Data(), *this, sameDisk);
        if (source.sectorSize >= sectorSize) {
            // Here t counts source sectors, and Submit takes destination sectors: from 4096 to 512
            // bytes, u is 8.
            const uint64_t u = source.sectorSize / sectorSize;
            for (uint64_t t = 0; t < source.size;) {
                SectorWriter::Slice& slice = writer.Current();
                const uint64_t a = std::min(slice.capacity, source.size - t);
                source.Read(t, a, slice.buffer);
                if (t == 0) {
                    FixBootSector(slice.buffer);
                }
                writer.Submit(t * u, a * u);
                t += a;
            }
        } else {
            const uint64_t v = sectorSize / source.sectorSize;
            for (uint64_t t = 0; t < size;) {
                SectorWriter::Slice& slice = writer.Current();
                const uint64_t a = std::min(slice.capacity, size - t);
                // With 17 source sectors, v = 8 and size 3, the batch t = 0, a = 3 exceeds 17 / 8
                // = 2. It reads the 17 sectors that exist and clears the other 24 - 17 = 7.
                if (t + a > source.size / v) {
                    // The last destination sector is only partly covered: pad it with zeros.
                    const uint64_t rest = source.size - t * v;
                    source.Read(t * v, rest, slice.buffer);
                    std::memset(slice.buffer + rest * source.sectorSize, 0,
                                (a * v - rest) * source.sectorSize);
                } else {
                    source.Read(t * v, a * v, slice.buffer);
                }
                if (t == 0) {
                    FixBootSector(slice.buffer);
                }
                writer.Submit(t, a);
                t += a;
            }
        }
        writer.Wait();
    }
    // The count is verified before CarryTrackedSectors, whose own Write would add to
    // writtenSectors.
    VerifyCopiedCount();
    CarryTrackedSectors(source);
}

void NoFSProcessor::Format() {
    // Rounds 68 KiB up to whole sectors: 136 of 512 bytes or 17 of 4096. When the head covers the
    // whole area, the tail is 0 and the second write is skipped.
    const uint64_t head = std::min<uint64_t>(size, 69631 / sectorSize + 1);
    const uint64_t tail = std::min<uint64_t>(size - head, 511 / sectorSize + 1);
    SectorBuffer zeros(head * sectorSize, sectorSize);
    std::memset(zeros.Data(), 0, head * sectorSize);
    Write(0, head, zeros.Data());
    if (tail > 0) {
        Write(size - tail, tail, zeros.Data());
    }
}

namespace {

std::unique_ptr<FSProcessor> NewNoFSProcessor() {
    return std::make_unique<NoFSProcessor>();
}

}  // namespace

void RegisterNoFSProcessor() {
    RegisterProcessor(kFsNone, NewNoFSProcessor);
}

}  // namespace resizer
