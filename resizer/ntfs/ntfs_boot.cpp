// The NTFS processor's volume description: construction and registration, the boot sector
// (read and check, the geometry and hidden-sectors update), the parameters exchanged through
// PartitionParameters, the volume label and the hand-over of the cluster bitmap. The copy is in
// the ntfs_copy_*.cpp files, the format in ntfs_format.cpp.
#include <cstring>
#include <memory>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/registry.h"

namespace resizer {
namespace {

using ntfs::Get;
using ntfs::Put;
namespace boot = ntfs::boot;

std::unique_ptr<FSProcessor> NewNTFSProcessor() {
    return std::make_unique<NTFSProcessor>();
}

}  // namespace

// Answers 512-byte sectors, or 0 for a byte that is not accepted. A negative byte is an exponent:
// -10 means 1024 bytes, so 1 << (10 - 9) = 2 sectors. A positive byte counts clusters: 1 with
// 8-sector clusters gives 8, while 3 gives 24, no power of two, and so 0.
uint32_t NTFSProcessor::SectorsOfSizeByte(int8_t value, uint32_t clusterSectors) {
    if (value >= -16 && value <= -9) {
        return 1u << (-value - 9);
    }
    if (value <= 0) {
        return 0;
    }
    const uint32_t sectors = static_cast<uint32_t>(value) * clusterSectors;
    return sectors <= 128 && (sectors & (sectors - 1)) == 0 ? sectors : 0;
}

namespace {

bool ValidClusterSectors(uint32_t n) {
    return n != 0 && n <= 128 && (n & (n - 1)) == 0;
}

}  // namespace

// A type of its own lets a caller catch this case apart from other errors, as SetLabel does with
// FullCopyingRequired.
NTFSProcessor::NoFileRecordMagic::NoFileRecordMagic() noexcept
    : Error(kFileRecordCorruptedRecord) {}
NTFSProcessor::FullCopyingRequired::FullCopyingRequired() noexcept
    : Error(kResizeImpossibleRecord) {}

NTFSProcessor::NTFSProcessor() {
    std::memset(volumeId + 8, 0, 8);
}

NTFSProcessor::~NTFSProcessor() = default;

int32_t NTFSProcessor::GetType() const {
    return kFsNTFS;
}

void RegisterNTFSProcessor() {
    RegisterProcessor(kFsNTFS, NewNTFSProcessor);
}

// Follows the destinations while ioOnDestination is set on the processor at hand; the answer can
// be this processor itself.
NTFSProcessor& NTFSProcessor::RecordIo() {
    NTFSProcessor* p = this;
    while (p->ioOnDestination && p->destination != nullptr) {
        p = p->destination;
    }
    return *p;
}

// The inverse of SectorsOfSizeByte for the current blockSize, which must not be 0. With 8-sector
// clusters, 16 sectors give 2, and 2 sectors give -10.
int8_t NTFSProcessor::RecordSizeByte(uint32_t sectors) const {
    if (sectors >= blockSize) {
        return static_cast<int8_t>(sectors / blockSize);
    }
    int8_t log = 9;
    while ((1u << (log - 9)) < sectors) {
        ++log;
    }
    return static_cast<int8_t>(-log);
}

// Fields are filled between the checks, so after a raise some may already hold the refused
// volume's values.
void NTFSProcessor::ReadSuperblock() {
    if (sectorSize != 512) {
        RaiseInvalidFileSystem();
    }
    SectorBuffer buffer(512, sectorSize);
    Read(0, 1, buffer.Data());
    const uint8_t* b = buffer.Data();
    const uint32_t clusterSectors = b[boot::kSectorsPerCluster];
    const uint64_t total = Get<uint64_t>(b, boot::kTotalSectors);
    const uint64_t mft = Get<uint64_t>(b, boot::kMftCluster);
    const uint64_t mirr = Get<uint64_t>(b, boot::kMftMirrCluster);
    if (Get<uint16_t>(b, boot::kSignature) != 0xAA55 ||
        std::memcmp(b + boot::kOemId, "NTFS    ", 8) != 0 ||
        Get<uint16_t>(b, boot::kBytesPerSector) != 512 || !ValidClusterSectors(clusterSectors) ||
        (mft >> 32) != 0 || (mirr >> 32) != 0 || mft == 0 || mirr == 0 || mft == mirr) {
        RaiseInvalidFileSystem();
    }
    // Sectors are 64-bit; what must fit 32 bits are the cluster numbers. A volume with more
    // clusters is refused rather than handled with wrapped numbers.
    const uint64_t clusters = total / clusterSectors;
    if (clusters > 0xFFFFFFFFu) {
        RaiseErrorInSuperblock(kUnsupportedFilesystemRecord);
    }
    blockSize = clusterSectors;
    blockCount = clusters;
    recordSectors = SectorsOfSizeByte(static_cast<int8_t>(b[boot::kClustersPerRecord]), blockSize);
    if (recordSectors == 0 ||
        SectorsOfSizeByte(static_cast<int8_t>(b[boot::kClustersPerIndex]), blockSize) == 0) {
        RaiseInvalidFileSystem();
    }
    // The first MFT record must lie whole inside the volume: with 1-sector clusters and 2-sector
    // records, (2 - 1) / 1 = 1, so at least 2 clusters must remain from mft on. Testing mft >=
    // blockCount first keeps the subtraction from wrapping.
    if (mft >= blockCount || blockCount - mft <= (recordSectors - 1) / blockSize ||
        mirr >= blockCount) {
        RaiseInvalidFileSystem();
    }
    mftLcn = static_cast<uint32_t>(mft);
    mftMirrLcn = static_cast<uint32_t>(mirr);
    if (blockCount * blockSize > size) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    std::memcpy(volumeId, b + boot::kSerialNumber, 8);
}

// The backup is written in either case, from the same buffer as sector 0, so the two agree; with
// DoNotFixGeometry sector 0 itself is left alone.
void NTFSProcessor::UpdateBootSector(const FsOptions& options) {
    SectorBuffer buffer(512, sectorSize);
    Read(0, 1, buffer.Data());
    if (!options.DoNotFixGeometry) {
        Put<uint32_t>(buffer.Data(), boot::kSectorsPerTrack, GeometryWord());
        // The field holds 32 bits: a start past them is written as 0, "not known", as for the
        // other boot sectors.
        const uint64_t hidden =
            options.ExtPartitionStart <= start ? start - options.ExtPartitionStart : start;
        Put<uint32_t>(buffer.Data(), boot::kHiddenSectors,
                      NoFSProcessor::HiddenSectorsField(hidden));
        Write(0, 1, buffer.Data());
    }
    // In the middle, the backup starts a cluster: 1001 clusters of 8 sectors put it at 500 * 8 =
    // 4000. Otherwise it takes the partition's last sector.
    const uint64_t backup = midBackupBoot ? (blockCount / 2) * blockSize : size - 1;
    Write(backup, 1, buffer.Data());
}

void NTFSProcessor::GetParameters(PartitionParameters& out) const {
    FSProcessor::GetParameters(out);
    out.fsSize = blockCount * blockSize;
    // The backup boot sector at the end lies outside the clusters and adds one sector where the
    // partition has room.
    if (out.fsSize < size && !midBackupBoot) {
        ++out.fsSize;
    }
    // Stops at clusters of 128 sectors: 8-sector clusters fill entries 0 to 4, and this loop
    // leaves the others untouched.
    for (uint32_t k = 0; k < 8 && (uint64_t{blockSize} << k) <= 128; ++k) {
        out.clustersNeeded[k] = reqClusters[k];
    }
    std::memcpy(out.indexSectors, indexSectors, sizeof indexSectors);
    out.midBackupBoot = midBackupBoot ? 1 : 0;
    out.InodeSize = recordSectors * 512;
    out.InodeCount = recordCount;
    out.FreeInodeCount = freeRecordCount;
    out.HardLinkCount = extraNameCount;
    out.ReservedSectors = bootClusters * blockSize;
    // Carried in clusters, unlike ReservedSectors; SetParameters takes it back in the same unit.
    out.JournalSize = logClusters;
}

void NTFSProcessor::SetParameters(const PartitionParameters& in) {
    FSProcessor::SetParameters(in);
    if (in.sectorSize != 512) {
        RaiseNtfsFault(NtfsFault::kInvalidSectorSize);
    }
    // The new size may not be smaller than the present one, and blockSize is a divisor below.
    if (in.sectorCount < size || in.blockSize == 0) {
        RaiseNtfsFault(NtfsFault::kInvalidPartitionInformation);
    }
    size = in.sectorCount;
    std::memcpy(reqClusters, in.clustersNeeded, sizeof reqClusters);
    std::memcpy(indexSectors, in.indexSectors, sizeof indexSectors);
    midBackupBoot = in.midBackupBoot != 0;
    recordSectors = in.InodeSize / 512;
    recordCount = in.InodeCount;
    freeRecordCount = in.FreeInodeCount;
    extraNameCount = in.HardLinkCount;
    bootClusters = in.ReservedSectors / in.blockSize;
    logClusters = in.JournalSize;
}

// Answers bytes without the trailing zero units: "DATA" gives 8, an all-zero label 0. Zeros
// between characters are counted.
uint32_t NTFSProcessor::LabelLength(const uint8_t* label) {
    uint32_t units = 32;
    while (units > 0 && Get<uint16_t>(label, 2 * (units - 1)) == 0) {
        --units;
    }
    return 2 * units;
}

void NTFSProcessor::SetLabel(const uint8_t* label) {
    FileRecord record(*this);
    record.Read(static_cast<uint32_t>(ntfs::kVolumeRecord));
    uint8_t* a = record.FindAttr(ntfs::kVolumeName, 0, nullptr, 0);
    if (a == nullptr || attribute::NonResident(a)) {
        RaiseUnableToSetVolumeLabel();
    }
    const uint32_t bytes = LabelLength(label);
    const uint32_t valueOffset = Get<uint16_t>(a, ntfs::attr::kValueOffset);
    try {
        // The attribute's address may change with its size, so a is replaced before anything is
        // written through it. The record is saved last, after both the length and the text are in
        // place.
        a = record.ResizeAttr(a, valueOffset + bytes, false);
    } catch (const FullCopyingRequired&) {
        RaiseUnableToSetVolumeLabel();
    }
    Put<uint32_t>(a, ntfs::attr::kValueLength, bytes);
    std::memcpy(a + valueOffset, label, bytes);
    record.Save();
}

// The MFT layout is loaded even when no label is to be set.
void NTFSProcessor::SetVolumeLabel(const FsOptions& options) {
    LoadMftLayout();
    if (!options.SetVolumeLabel) {
        return;
    }
    ResetCancelFlag();
    uint8_t label[PartitionParameters::kLabelSize];
    std::memcpy(label, options.VolumeLabel, sizeof label);
    try {
        SetLabel(label);
    } catch (const Error& error) {
        // These codes pass unchanged; other errors are wrapped in the label error with the
        // original as the cause.
        const uint32_t code = error.GetCode();
        if (code == kUnableToSetLabelCode || code == kReadErrorCode || code == kWriteErrorCode ||
            code == Common::kCanceledCode) {
            throw;
        }
        RaiseWithCause(kUnableToSetVolumeLabelRecord, error);
    }
    // Reached after a successful save, so a failure leaves the old label in the field.
    std::memcpy(volumeLabel, label, sizeof label);
}

void NTFSProcessor::GetBitmap(Bitmap& bitmap) {
    // The processor keeps the caller's former bitmap, so a second call would hand that one back.
    bitmap.Swap(clusterBitmap);
}

}  // namespace resizer
