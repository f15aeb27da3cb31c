/*
 * Gives file-system processors their common base: sector access within one volume, progress and
 * cancellation, and defaults for some operations. SetPlacement ties the object to a disk and a
 * sector range and has to come before transfers. Read, Write and the block-list calls all end in
 * Transfer, which checks range and buffer, adds start to reach disk sectors, counts written
 * sectors and raises when canceled. VerifyCopiedCount compares that count with the total announced
 * through SetProgressTotal.
 */
#include "resizer/fs_processor.h"

#include <cstring>

#include "common/util/random.h"
#include "disk_admin/disk/snapshot_facet.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

constexpr uint64_t kBase = 0x82DB9339B70D0100ull;

constinit ErrorRecord kReadOutside = MakeRecord(
    kInternalErrorCode, kBase | 0x01, "Internal error: attempt to read outside partition");
constinit ErrorRecord kWriteOutside = MakeRecord(
    kInternalErrorCode, kBase | 0x02, "Internal error: attempt to write outside partition");
constinit ErrorRecord kUnalignedRead =
    MakeRecord(kInternalErrorCode, kBase | 0x03, "Internal error: unaligned read");
constinit ErrorRecord kUnalignedWrite =
    MakeRecord(kInternalErrorCode, kBase | 0x04, "Internal error: unaligned write");
constinit ErrorRecord kSectorSizeMismatch = MakeRecord(
    kInternalErrorCode, kBase | 0x05, "Internal error: sector size does not match in SetPlacement");
constinit ErrorRecord kSectorSizeMissing =
    MakeRecord(kInternalErrorCode, kBase | 0x06, "Internal error: sector size not specified");
constinit ErrorRecord kCountDiffers =
    MakeRecord(kInternalErrorCode, kBase | 0x07,
               "Internal error: number of copied sectors differs from counted");
constinit ErrorRecord kInvalidGeneric = MakeRecord(
    kInternalErrorCode, kBase | 0x08, "Internal error: invalid generic partition information");
constinit ErrorRecord kWriteWithoutBuffer =
    MakeRecord(kInternalErrorCode, kBase | 0x09, "Internal error: write without buffer");
constinit ErrorRecord kNoDisk =
    MakeRecord(kInternalErrorCode, kBase | 0x0A, "Internal error: transfer without a disk");

// The cancel byte of a processor placed without one: never set.
std::atomic<uint8_t> gNeverCanceled{0};

void NoProgress(unsigned long, unsigned long) {}

// Runs of consecutive numbers from the list, one call each: (first number, run length, index of
// the run's first element).
template <typename F>
void ForEachRun(const uint32_t* numbers, uint64_t n, F&& f) {
    // For 5, 6, 7, 12 the calls are f(5, 3, 0) and f(12, 1, 3). A repeated or smaller number
    // starts a new run, and the 64-bit sum cannot wrap at the largest 32-bit number.
    uint64_t i = 0;
    while (i < n) {
        uint64_t k = 1;
        while (i + k < n && numbers[i + k] == numbers[i] + k) {
            ++k;
        }
        f(numbers[i], k, i);
        i += k;
    }
}

}  // namespace

SectorBuffer::SectorBuffer(uint64_t bytes, uint32_t alignment) {
    Allocate(bytes, alignment);
}

void SectorBuffer::Allocate(uint64_t bytes, uint32_t alignment) {
    // The old buffer goes first, so a failure leaves none. Sizes past 32 bits are reported as lack
    // of memory, since the narrowing cast below would cut them.
    buffer_.reset();
    if (bytes > UINT32_MAX) {
        RaiseNotEnoughMemory();
    }
    if (alignment < 4) {
        alignment = 4;
    }
    try {
        buffer_ = std::make_unique<Fdisk::AlignedBuffer>(static_cast<uint32_t>(bytes),
                                                         Fdisk::SectorAlignment(alignment));
    } catch (const Fdisk::Error&) {
        RaiseNotEnoughMemory();
    } catch (const std::bad_alloc&) {
        RaiseNotEnoughMemory();
    }
}

// Cancel flag and callback start out non-null, so a processor can work without being given either.
FSProcessor::FSProcessor() : cancelFlag(&gNeverCanceled), progress(NoProgress) {
    Common::random_bytes(volumeId, sizeof volumeId);
}

FSProcessor::~FSProcessor() = default;

// A refused snapshot raises in RequestSnapshot, so the control structures are read only once it is
// granted.
void FSProcessor::PrepareSnapshot() {
    RequestSnapshot(false, 0, blockSize, blockCount, 0);
    ReadControlStructures(0, nullptr);
}

void FSProcessor::UpdateBootSector(const FsOptions&) {}

void FSProcessor::GetParameters(PartitionParameters& out) const {
    out = PartitionParameters();
    out.disk = disk;
    out.sectorSize = sectorSize;
    out.start = start;
    out.sectorCount = sectorCount;
    std::memcpy(out.trackedSectors, trackedSectors, sizeof trackedSectors);
    // Hands out the pointer as SetPlacement got it, null included, and not the internal flag that
    // may have replaced it.
    out.cancelFlag = cancelFlagArg;
    out.fsType = GetType();
    out.fsFlags = flags;
    out.fsSize = size;
    out.blockSize = blockSize;
    out.blockCount = blockCount;
    out.freeBlocks = freeBlocks;
    std::memcpy(out.volumeLabel, volumeLabel, sizeof volumeLabel);
    std::memcpy(out.volumeId, volumeId, sizeof volumeId);
    out.badBlocks = badBlocks;
    out.fileCount = fileCount;
    out.directoryCount = directoryCount;
    out.fileBytes = fileBytes;
}

void FSProcessor::SetParameters(const PartitionParameters& in) {
    size = in.fsSize;
    sectorSize = in.sectorSize;
    freeBlocks = in.freeBlocks;
    badBlocks = in.badBlocks;
    blockSize = in.blockSize;
    blockCount = in.blockCount;
    flags = in.fsFlags;
    fileCount = in.fileCount;
    directoryCount = in.directoryCount;
    fileBytes = in.fileBytes;
    std::memcpy(volumeLabel, in.volumeLabel, sizeof volumeLabel);
    std::memcpy(volumeId, in.volumeId, sizeof volumeId);
    // Bad blocks are compared first so that the subtraction cannot wrap: with 100 blocks and 10
    // bad ones at most 90 may be free. The fields are already assigned, so after a raise the
    // object holds the rejected values.
    if (sectorSize == 0 || size == 0 || blockCount == 0 || blockCount < badBlocks ||
        blockCount - badBlocks < freeBlocks) {
        Raise(kInvalidGeneric);
    }
}

void FSProcessor::SetVolumeLabel(const FsOptions&) {
    RaiseUnableToSetVolumeLabel();
}

void FSProcessor::GetDigests(Bitmap& records, DigestList& digests, Bitmap& unchanged) {
    records.Resize(0);
    digests.clear();
    unchanged.Resize(0);
}

void FSProcessor::GetAreaBounds(NumberArray& bounds) {
    bounds.Resize(1, 0);
}

std::unique_ptr<FSProcessor> FSProcessor::Merge(FSProcessor&, const char16_t*) {
    RaiseMergeImpossible();
}

void FSProcessor::SetPlacement(Fdisk::SimpleDisk* newDisk, uint32_t newSectorSize,
                               uint64_t newStart, uint64_t newSectorCount,
                               std::atomic<uint8_t>* newCancelFlag, ProgressFunction newProgress,
                               const uint64_t* newTrackedSectors) {
    start = newStart;
    cancelFlagArg = newCancelFlag;
    disk = newDisk;
    sectorCount = newSectorCount;
    size = newSectorCount;
    cancelFlag = newCancelFlag != nullptr ? newCancelFlag : &gNeverCanceled;
    progress = newProgress != nullptr ? newProgress : NoProgress;
    if (newTrackedSectors != nullptr) {
        std::memcpy(trackedSectors, newTrackedSectors, sizeof trackedSectors);
    }
    // A given size must equal that of the disk if there is one; 0 takes the size from the disk,
    // which must then exist. The rest of the placement is already stored when a check raises.
    if (newSectorSize != 0) {
        if (disk != nullptr && disk->GetSectorSize() != newSectorSize) {
            Raise(kSectorSizeMismatch);
        }
        sectorSize = newSectorSize;
        return;
    }
    if (disk == nullptr) {
        Raise(kSectorSizeMissing);
    }
    sectorSize = disk->GetSectorSize();
}

void FSProcessor::Transfer(int32_t operation, uint64_t first, uint64_t count, void* buffer) {
    const bool reading = operation == Fdisk::SimpleDisk::kRead;
    // first + count <= size, written so that it cannot wrap.
    if (first > size || count > size - first) {
        Raise(reading ? kReadOutside : kWriteOutside);
    }
    // The mask tests alignment only for sector sizes that are powers of two. A null buffer passes
    // and is dealt with below.
    if ((reinterpret_cast<uintptr_t>(buffer) & (sectorSize - 1)) != 0) {
        Raise(reading ? kUnalignedRead : kUnalignedWrite);
    }
    if (disk == nullptr) {
        Raise(kNoDisk);
    }
    Common::Error error;
    // On a disk without the snapshot facet such a read does nothing and counts as success.
    if (buffer == nullptr) {
        if (!reading) {
            Raise(kWriteWithoutBuffer);
        }
        // A read without a buffer only tells a snapshot-capable disk what will be wanted.
        if (disk_snapshot_facet* facet = snapshot_facet_of(disk)) {
            error = facet->read_without_buffer(start + first, count);
        }
    } else {
        error = disk->IoOp(operation, start + first, buffer, count);
    }
    if (error) {
        if (reading) {
            RaiseReadError(error);
        }
        RaiseWriteError(error);
    }
    // Counted before the cancel check, so sectors already written are included when the
    // cancellation raises.
    if (!reading) {
        writtenSectors += count;
    }
    if (Canceled()) {
        RaiseCanceled();
    }
}

void FSProcessor::Read(uint64_t first, uint64_t count, void* buffer) {
    Transfer(Fdisk::SimpleDisk::kRead, first, count, buffer);
}

void FSProcessor::Write(uint64_t first, uint64_t count, const void* buffer) {
    Transfer(Fdisk::SimpleDisk::kWrite, first, count, const_cast<void*>(buffer));
}

void FSProcessor::ReadBlockList(const uint32_t* numbers, uint64_t n, void* buffer) {
    const uint64_t blockBytes = uint64_t{blockSize} * sectorSize;
    // With blocks of 8 sectors of 512 bytes, the list 5, 6, 7, 12 gives one read of 24 sectors at
    // 40 and one of 8 at 96, which lands at byte 12288: the buffer holds the blocks in list order.
    ForEachRun(numbers, n, [&](uint64_t block, uint64_t k, uint64_t index) {
        Read(block * blockSize, k * blockSize, static_cast<uint8_t*>(buffer) + index * blockBytes);
    });
}

void FSProcessor::WriteBlocks(const uint32_t* numbers, uint64_t n, const void* buffer) {
    const uint64_t blockBytes = uint64_t{blockSize} * sectorSize;
    ForEachRun(numbers, n, [&](uint64_t block, uint64_t k, uint64_t index) {
        Write(block * blockSize, k * blockSize,
              static_cast<const uint8_t*>(buffer) + index * blockBytes);
    });
    ReportProgress();
}

void FSProcessor::SetProgressTotal(uint64_t total) {
    countedSectors = total;
    progress(0, total);
}

void FSProcessor::ReportProgress() {
    progress(writtenSectors, countedSectors);
}

void FSProcessor::VerifyCopiedCount() const {
    // Equality is exact, so a sector written twice counts twice and the announced total has to
    // allow for it.
    if (countedSectors != writtenSectors) {
        Raise(kCountDiffers);
    }
}

void FSProcessor::ResetCancelFlag() {
    // Later transfers ignore the caller's flag until SetPlacement is called again, while
    // GetParameters still reports it.
    cancelFlag = &gNeverCanceled;
}

bool FSProcessor::Overlaps(const FSProcessor& other) const {
    if (!SameDevice(disk, other.disk)) {
        return false;
    }
    // The ranges are half-open: one at 100 with size 50 and one starting at 150 only touch and do
    // not overlap.
    return start < other.start + other.size && other.start < start + size;
}

void FSProcessor::AlignStartWith(const FSProcessor& source, bool disableFitting) {
    // Sectors to skip until both starts have the same remainder by blockSize. Adding blockSize
    // keeps the difference from going below zero: source 63 and start 2048 with blocks of 8 give
    // (7 + 8 - 0) % 8 = 7, so the start becomes 2055.
    const uint64_t shift = (source.start % blockSize + blockSize - start % blockSize) % blockSize;
    if (shift == 0) {
        return;
    }
    if (disableFitting) {
        RaiseResizeImpossible();
    }
    // The end stays where it was, so both lengths shrink by the shift.
    start += shift;
    sectorCount -= shift;
    size -= shift;
}

void FSProcessor::RequestSnapshot(bool requireSupport, uint64_t first, uint64_t snapshotBlockSize,
                                  uint64_t snapshotBlockCount, uint64_t extra) {
    disk_snapshot_facet* facet = snapshot_facet_of(disk);
    // The flag only adds the question whether snapshots are supported; without the facet the call
    // raises either way.
    if (requireSupport && (facet == nullptr || !facet->snapshot_supported())) {
        RaiseUnableToCreateSnapshot();
    }
    if (facet == nullptr ||
        !facet->request_snapshot(first, snapshotBlockSize, snapshotBlockCount, extra)) {
        RaiseUnableToCreateSnapshot();
    }
}

int64_t FSProcessor::SnapshotOwner() {
    disk_snapshot_facet* facet = snapshot_facet_of(disk);
    Fdisk::SimpleDisk* owner = nullptr;
    uint64_t value = 0;
    if (facet == nullptr || !facet->snapshot_owner(owner, value)) {
        RaiseUnableToCreateSnapshot();
    }
    // No owner is an answer, not a failure, and comes back as -1; an owner on another device
    // raises.
    if (owner == nullptr) {
        return -1;
    }
    if (!SameDevice(owner, disk)) {
        RaiseUnableToCreateSnapshot();
    }
    return static_cast<int64_t>(value);
}

void FSProcessor::DiskBlockList(const da_block_record*& records, uint64_t& count) {
    records = nullptr;
    count = 0;
    disk_snapshot_facet* facet = snapshot_facet_of(disk);
    // Both outputs are cleared again because a failed call may have changed them; callers see an
    // empty list and no error.
    if (facet == nullptr || !facet->block_records(records, count)) {
        records = nullptr;
        count = 0;
    }
}

uint32_t FSProcessor::GeometryWord() const {
    // The head count goes into the upper half and sectors per track into the lower: a highest head
    // of 254 with 63 sectors gives 0x00FF003F. A disk must be set.
    const uint32_t heads = uint32_t{disk->GetMaxHead()} + 1;
    return heads << 16 | disk->GetSectorsPerTrack();
}

}  // namespace resizer
