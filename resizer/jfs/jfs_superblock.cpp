// The JFS superblock as a source: what is accepted and the processor's description filled from
// it; the processor's type and registration, its stored parameters, the label, the journal
// check and the used-block bitmap handed to a copy.
#include <algorithm>
#include <cstring>
#include <memory>

#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/jfs/jfs_copy.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_log_replay.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/registry.h"

namespace resizer {
namespace {

using jfs::RaiseText;

// The largest number of allocation groups an aggregate may have.
constexpr uint64_t kMaxGroups = 128;

std::unique_ptr<FSProcessor> NewJFSProcessor() {
    return std::make_unique<JFSProcessor>();
}

bool ValidSectorSize(uint32_t bytes) {
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

}  // namespace

JFSProcessor::JFSProcessor() = default;
JFSProcessor::~JFSProcessor() = default;

int32_t JFSProcessor::GetType() const {
    return kFsJFS;
}

void RegisterJFSProcessor() {
    RegisterProcessor(kFsJFS, NewJFSProcessor);
}

// The table's place follows from the size of the block map before it, so the block size must be
// known first. For 4096 blocks of 4096 bytes there is one dmap and level0 is 0: the table starts
// at byte 0x1C000, block 28, and firstFreeBlock is 34.
void JFSProcessor::SetTablePositions(uint64_t blocks) {
    const uint64_t dmaps = (blocks + 8191) >> 13;
    const uint64_t level0 = (blocks + 8191) >> 23;
    const uint64_t tableByte = (level0 + dmaps) * jfs::kPageBytes + 0x1B000;
    inodeTableBlock = static_cast<uint32_t>(tableByte / BlockBytes());
    firstFreeBlock = inodeTableBlock + 0x6000 / BlockBytes();
}

// pageSectors must be set before the first call, and byteOffset must be a multiple of the sector
// size, since the division drops any remainder.
void JFSProcessor::ReadPage(uint64_t byteOffset, uint8_t* page) {
    Read(byteOffset / sectorSize, pageSectors, page);
}

// Fields are filled while the checks go on, so after a refusal the processor holds a partial
// description that must not be used. The sector size comes first because the next steps divide by
// it.
void JFSProcessor::ReadSuperblock() {
    if (!ValidSectorSize(sectorSize)) {
        RaiseInvalidFileSystem();
    }
    pageSectors = jfs::kPageBytes / sectorSize;
    // The whole partition is the limit until the superblock is read; the end of this method
    // replaces it with the extent the volume really takes.
    size = sectorCount;
    if (sectorCount < (jfs::kSuperblockOffset + jfs::kPageBytes) / sectorSize) {
        RaiseInvalidFileSystem();
    }
    SectorBuffer buffer(jfs::kPageBytes, sectorSize);
    ReadPage(jfs::kSuperblockOffset, buffer.Data());
    const jfs::SuperblockView sb{buffer.Data()};
    if (!sb.HasMagic()) {
        RaiseInvalidFileSystem();
    }
    if (sb.version() > 2 || (sb.flags() & jfs::kFlagInlineLog) == 0) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
    if (sb.sectorBytes() != sectorSize) {
        RaiseText(0x557CFD1F00000001ull, "invalid sector size in JFS superblock");
    }
    const uint32_t blockBytes = sb.blockBytes();
    // A block of at least one sector also keeps blockSize from being 0, which would break the
    // division that gives blockCount.
    if (!ValidSectorSize(blockBytes) || blockBytes < sectorSize) {
        RaiseText(0x557CFD1F00000002ull, "invalid block size in JFS superblock");
    }
    blockSize = blockBytes / sectorSize;
    const uint64_t sizeInSectors = sb.sizeInSectors();
    if ((sizeInSectors >> 32) != 0 || sizeInSectors == 0xFFFFFFFFu) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
    blockCount = sizeInSectors / blockSize;
    SetTablePositions(blockCount);

    // The group size is a power-of-two multiple of 8192 blocks, and the aggregate has at most
    // 128 groups: mkfs.jfs gives an aggregate of 2^k blocks groups of 2^(k-7) blocks, exactly
    // 128 of them.
    agSize = sb.groupSize();
    // The shift drops the low 13 bits, so they are tested on their own: 12288 gives one unit, a
    // power of two, yet is no multiple of 8192. The test for 0 units comes first and keeps the
    // last term from dividing by zero.
    const uint32_t groupUnits = agSize >> 13;
    if (groupUnits == 0 || (groupUnits & (groupUnits - 1)) != 0 || (agSize & 8191) != 0 ||
        (blockCount + agSize - 1) / agSize > kMaxGroups) {
        RaiseText(0x557CFD1F00000003ull, "invalid alloc-group size in JFS superblock");
    }

    version = sb.version();
    updateTime = sb.time();
    compression = sb.compression();
    sbFlags = sb.flags();
    sbState = sb.state();
    superblockBlock = static_cast<uint32_t>(jfs::kSuperblockOffset / blockBytes);
    const jfs::Extent journal = sb.journal();
    const jfs::Extent fsck = sb.fsck();
    journalBlocks = journal.length;
    fsckBlocks = fsck.length;
    journalSerial = sb.journalSerial();

    const uint64_t totalBlocks = blockCount + journalBlocks + fsckBlocks;
    if (uint64_t{blockSize} * totalBlocks > sectorCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    // The layout is fixed: the aggregate, then the fsck area, then the journal, with no gap
    // between them.
    if (fsck.address != blockCount || journal.address != blockCount + fsckBlocks) {
        RaiseText(0x557CFD1F00000004ull, "invalid journal or fsck position");
    }
    journalBlock = static_cast<uint32_t>(journal.address);
    fsckBlock = static_cast<uint32_t>(fsck.address);
    // Transfers reach the fsck area and the journal behind the aggregate.
    size = uint64_t{blockSize} * totalBlocks;

    blockUnits = blockBytes / 512;
    sectorsPer512 = static_cast<uint16_t>(512 / sectorSize);
    std::memcpy(volumeId, buffer.Data() + jfs::SuperblockView::kVolumeId, sizeof volumeId);
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, buffer.Data() + jfs::SuperblockView::kLabel,
                jfs::SuperblockView::kLabelBytes);
}

// There are three ways to fill the counts. Bit 0 of level takes the disk's own maps and wins even
// when known is given; otherwise known is copied without reading the volume; otherwise the full
// check counts everything. The copying branch leaves checked as it was, so GetBitmap and Resize
// may still run the full check later.
void JFSProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    if ((level & 1) != 0) {
        ReadDiskMap();
        SectorBuffer page(jfs::kPageBytes, sectorSize);
        // This is the control page of the aggregate's inode map, with the number of inodes at byte
        // 8 and of free ones at byte 12.
        ReadPage(0x9000, page.Data());
        inodeCount = jfs::GetLe32(page.Data() + 8);
        freeInodes = jfs::GetLe32(page.Data() + 12);
        return;
    }
    if (known != nullptr) {
        freeBlocks = known->freeBlocks;
        fileBytes = known->fileBytes;
        inodeCount = known->InodeCount;
        freeInodes = known->FreeInodeCount;
        regularFiles = known->fileCount;
        directories = known->directoryCount;
        linkSum = known->HardLinkCount;
        symlinks = known->SymLinkCount;
        blockDevices = known->BlockDeviceCount;
        charDevices = known->CharDeviceCount;
        sockets = known->SocketCount;
        fifos = known->FifoCount;
        journalBlocks = known->JournalSize;
        // The two clustersNeeded slots carry JFS's own counts here, in the same order as
        // GetParameters stores them.
        dataBlocks = known->clustersNeeded[0];
        directoryPages = known->clustersNeeded[1];
        return;
    }
    FullCheck();
}

// Runs the journal replay in repair mode. The answer is dropped, so a caller learns of a failure
// only through the error raised.
void JFSProcessor::UpdateBootSector(const FsOptions&) {
    MapPages.clear();
    (void)CheckJournal(true);
}

// Reads the superblock again, so the state and the journal's position are those on disk now.
// Answers false when no replay is needed, otherwise what the replay answers; in check mode the
// replayed lines are kept in memory only.
bool JFSProcessor::CheckJournal(bool repair) {
    ReadSuperblock();
    SectorBuffer page(jfs::kPageBytes, sectorSize);
    ReadPage(uint64_t{journalBlock} * BlockBytes() + jfs::kPageBytes, page.Data());
    const jfs::JournalSuperblockView log{page.Data()};
    if (log.magic() != jfs::kJournalMagic) {
        RaiseInvalidFileSystem();
    }
    if (log.version() >= 2) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
    // The magic and version are tested before this, so a bad journal superblock is refused even on
    // a volume that was unmounted properly.
    if ((log.state() & 1) != 0 || (sbState & jfs::kStateMounted) == 0) {
        return false;
    }
    JFSLogReplay replay(*this, repair ? JFSLogReplay::Mode::kRepair : JFSLogReplay::Mode::kCheck);
    return replay.Run();
}

// SetParameters is the counterpart and must read the same slots: a count added to one has to be
// added to the other. BytesPerInode is constant and is not read back.
void JFSProcessor::GetParameters(PartitionParameters& out) const {
    FSProcessor::GetParameters(out);
    out.InodeSize = sectorsPer512;
    out.InodeCount = inodeCount;
    out.BytesPerInode = 512;
    out.FreeInodeCount = freeInodes;
    out.fileCount = regularFiles;
    out.directoryCount = directories;
    out.HardLinkCount = linkSum;
    out.SymLinkCount = symlinks;
    out.BlockDeviceCount = blockDevices;
    out.CharDeviceCount = charDevices;
    out.SocketCount = sockets;
    out.FifoCount = fifos;
    out.JournalSize = journalBlocks;
    out.clustersNeeded[0] = dataBlocks;
    out.clustersNeeded[1] = directoryPages;
}

void JFSProcessor::SetParameters(const PartitionParameters& in) {
    FSProcessor::SetParameters(in);
    sectorsPer512 = static_cast<uint16_t>(in.InodeSize);
    inodeCount = in.InodeCount;
    freeInodes = in.FreeInodeCount;
    regularFiles = in.fileCount;
    directories = in.directoryCount;
    linkSum = in.HardLinkCount;
    symlinks = in.SymLinkCount;
    blockDevices = in.BlockDeviceCount;
    charDevices = in.CharDeviceCount;
    sockets = in.SocketCount;
    fifos = in.FifoCount;
    journalBlocks = in.JournalSize;
    dataBlocks = in.clustersNeeded[0];
    directoryPages = in.clustersNeeded[1];
}

void JFSProcessor::SetVolumeLabel(const FsOptions& options) {
    if (!options.SetVolumeLabel) {
        return;
    }
    ResetCancelFlag();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    // The copy takes kLabelBytes bytes whatever the text's length, so the caller's buffer must be
    // at least that long.
    std::memcpy(volumeLabel, options.VolumeLabel, jfs::SuperblockView::kLabelBytes);
    // Set here as well because ReadPage needs it and this method does not read the superblock
    // through ReadSuperblock.
    pageSectors = jfs::kPageBytes / sectorSize;
    SectorBuffer page(jfs::kPageBytes, sectorSize);
    // Both superblocks are read, changed and written back whole, so their other fields survive.
    // The label is stored in two fields, the volume name taking its first kVolumeNameBytes bytes.
    for (const uint64_t at : {jfs::kSuperblockOffset, jfs::kSecondarySuperblockOffset}) {
        ReadPage(at, page.Data());
        std::memcpy(page.Data() + jfs::SuperblockView::kVolumeName, volumeLabel,
                    jfs::SuperblockView::kVolumeNameBytes);
        std::memcpy(page.Data() + jfs::SuperblockView::kLabel, volumeLabel,
                    jfs::SuperblockView::kLabelBytes);
        Write(at / sectorSize, pageSectors, page.Data());
    }
}

void JFSProcessor::GetBitmap(Bitmap& bitmap) {
    if (checked == 0) {
        FullCheck();
    }
    // The smaller word count keeps the merge inside both bitmaps. A block is used if either marks
    // it, so metadata pages are copied along with file data.
    const uint32_t words = std::min(BlockBitmap.WordCount(), MetaPageBitmap.WordCount());
    auto* into = reinterpret_cast<uint32_t*>(BlockBitmap.Bytes());
    const auto* from = reinterpret_cast<const uint32_t*>(MetaPageBitmap.Bytes());
    for (uint32_t i = 0; i < words; ++i) {
        into[i] |= from[i];
    }
    // The bits are handed over, not copied: afterwards BlockBitmap holds what the caller passed in
    // and no longer describes this volume.
    bitmap.Swap(BlockBitmap);
}

void JFSProcessor::Resize(FSProcessor& source) {
    if (source.GetType() != kFsJFS) {
        RaiseResizeImpossible();
    }
    auto& jfsSource = static_cast<JFSProcessor&>(source);
    // The check must come before the copy, which relies on its results; a damaged source raises
    // here, before anything is written to the target.
    if (jfsSource.checked == 0) {
        jfsSource.FullCheck();
    }
    JfsCopy copy(jfsSource, *this);
    copy.Run();
}

}  // namespace resizer
