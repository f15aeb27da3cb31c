/*
 * Recognises an HPFS volume from three sectors and refuses the other operations. ReadSuperblock
 * checks the boot sector first, then the superblock and spare block, and fills in size, label,
 * serial number and block counts as it goes. The remaining overrides raise errors, and the
 * registration function makes the class available under its type code.
 */
#include "resizer/hpfs/hpfs_processor.h"

#include <cstring>

#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/hpfs/hpfs_format.h"
#include "resizer/registry.h"

namespace resizer {
namespace {

constexpr uint64_t kTag = 0x82DB9339B70D0600ull;

// The low digits set the three records apart, as they share one error code.
constinit ErrorRecord kResizeDummy =
    MakeRecord(kInternalErrorCode, kTag | 0x01, "Internal error: HPFSProcessor::Resize is dummy");
constinit ErrorRecord kFormatDummy =
    MakeRecord(kInternalErrorCode, kTag | 0x02, "Internal error: HPFSProcessor::Format is dummy");
constinit ErrorRecord kGetBitmapDummy = MakeRecord(
    kInternalErrorCode, kTag | 0x03, "Internal error: HPFSProcessor::GetBitmap is dummy");

template <typename Record>
void ReadRecord(FSProcessor& processor, uint64_t sector, Record& record) {
    SectorBuffer buffer(Hpfs::kSectorBytes, Hpfs::kSectorBytes);
    processor.Read(sector, 1, buffer.Data());
    std::memcpy(record.Data(), buffer.Data(), Hpfs::kSectorBytes);
}

}  // namespace

int32_t HPFSProcessor::GetType() const {
    return kFsHPFS;
}

void HPFSProcessor::ReadSuperblock() {
    if (sectorSize != Hpfs::kSectorBytes || size < Hpfs::kSmallestSectors) {
        RaiseInvalidFileSystem();
    }
    Hpfs::BootSector boot;
    ReadRecord(*this, 0, boot);
    if (!boot.HasSignature() || !boot.HasType() || boot.TotalSectors() < Hpfs::kSmallestSectors) {
        RaiseInvalidFileSystem();
    }
    // From here on size is the volume's own total and no longer the partition's; the superblock is
    // checked against it.
    size = boot.TotalSectors();
    std::memset(volumeId, 0, sizeof volumeId);
    little_endian::PutLe32(volumeId, boot.SerialNumber());
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, boot.Label(), Hpfs::BootSector::kLabelBytes);

    Hpfs::Superblock super;
    Hpfs::SpareBlock spare;
    ReadRecord(*this, Hpfs::kSuperblockSector, super);
    ReadRecord(*this, Hpfs::kSpareBlockSector, spare);
    // The band includes both ends: 100 to 107 is 8 sectors. The 64-bit arithmetic keeps the + 1
    // from overflowing 32 bits.
    if (!super.HasMagic() || !spare.HasMagic() || super.TotalSectors() < Hpfs::kSmallestSectors ||
        super.TotalSectors() > size ||
        uint64_t{super.DirectoryBandSectors()} !=
            uint64_t{super.BandEnd()} - super.BandStart() + 1) {
        RaiseInvalidFileSystem();
    }
    blockCount = super.TotalSectors();
    badBlocks = super.BadSectors();
    // Checked last, so that a valid volume too large for its partition gets a size error instead
    // of being called unrecognised.
    if (size > sectorCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
}

void HPFSProcessor::ReadControlStructures(uint32_t, const PartitionParameters*) {
    RaiseErrorInSuperblock(kUnsupportedFilesystemRecord);
}

void HPFSProcessor::CalculateParameters(const FsOptions&, FSProcessor*) {
    RaiseFormatImpossible();
}

void HPFSProcessor::Resize(FSProcessor&) {
    Raise(kResizeDummy);
}

void HPFSProcessor::Format() {
    Raise(kFormatDummy);
}

void HPFSProcessor::GetBitmap(Bitmap&) {
    Raise(kGetBitmapDummy);
}

namespace {

std::unique_ptr<FSProcessor> MakeHPFSProcessor() {
    return std::make_unique<HPFSProcessor>();
}

}  // namespace

void RegisterHPFSProcessor() {
    RegisterProcessor(kFsHPFS, MakeHPFSProcessor);
}

}  // namespace resizer
