// The parts of the FAT processors that both kinds share: construction, the parameter record,
// the label text and the time stamp of new entries, the boot-sector update after a move, the
// area bounds, and the small source operations over the loaded model.
#include "resizer/fat/fat_processor.h"

#include <cstring>
#include <ctime>
#include <memory>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/registry.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

// Sectors moved per transfer when UpdateBootSector copies a FAT, a 4 MiB buffer: 20000 FAT sectors
// go as 8192, 8192 and 3616.
constexpr uint32_t kUpdatePiece = 8192;

std::unique_ptr<FSProcessor> NewFAT16Processor() {
    return std::make_unique<FAT16Processor>();
}

std::unique_ptr<FSProcessor> NewFAT32Processor() {
    return std::make_unique<FAT32Processor>();
}

}  // namespace

FATSourceProcessor::FATSourceProcessor() {
    for (uint32_t& element : clustersNeeded) {
        element = 1;
    }
}

FATProcessor::FATProcessor() {
    // Eight name and three extension places without a dot. The size of the field bounds the copy,
    // so the literal's closing zero is left out.
    std::memcpy(loaderFileName, "TORVLAN SYS", sizeof loaderFileName);
}

FATProcessor::~FATProcessor() = default;

FAT16Processor::FAT16Processor() {
    // With this code GetRootFirstBlock answers -2 instead of a block number; a FAT32 processor
    // starts with kRootUnknown.
    rootCluster = kFixedRoot;
}

FAT32Processor::FAT32Processor() = default;

void RegisterFAT16Processor() {
    RegisterProcessor(kFsFAT16, NewFAT16Processor);
}

void RegisterFAT32Processor() {
    RegisterProcessor(kFsFAT32, NewFAT32Processor);
}

void FATProcessor::CheckClusterSize(uint32_t sectors) const {
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 12 & 11 is 8. Zero would
    // pass that test, so it is refused first.
    if (sectors == 0 || sectors > 128 || (sectors & (sectors - 1)) != 0) {
        RaiseFatFault(FatFault::kInvalidClusterSize);
    }
}

int64_t FATProcessor::Next(uint32_t compacted) const {
    // The array holds values raised by 3 so that the negative codes fit: stored 0 reads as kFree,
    // 1 as kBad, 2 as kEndOfChain and 5 as index 2.
    return int64_t{nextCluster.Get(compacted)} - 3;
}

uint32_t FATProcessor::Compacted(uint32_t cluster) const {
    // The rank is the number of used clusters below this one: with 0, 1 and 5 in use, cluster 5
    // gets 2. An unused cluster 3 would also get 2, so only used clusters survive the way back
    // through ClusterOf.
    return usedRank.Count(0, cluster);
}

uint32_t FATProcessor::ClusterOf(uint32_t compacted) const {
    return usedRank.FindNth(0, compacted, Bitmap::kNone);
}

void FATProcessor::SetLabelText(const uint8_t* text) {
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    for (size_t i = 0; i < 11; ++i) {
        volumeLabel[i] = text[i] == 0 ? ' ' : text[i];
    }
}

void FATProcessor::LabelFromOptions(const FsOptions& options, uint8_t* text) {
    bool ended = false;
    for (size_t i = 0; i < 11; ++i) {
        const auto byte = static_cast<uint8_t>(options.VolumeLabel[i]);
        // Once set, the flag stays set, so bytes behind the first zero cannot return: "AB", zero,
        // "CD" gives "AB" and nine blanks. SetLabelText, in contrast, replaces each zero singly
        // and keeps what follows.
        ended = ended || byte == 0;
        text[i] = ended ? ' ' : byte;
    }
    if (text[0] == 0xE5) {
        text[0] = 'x';
    }
}

void FATProcessor::ZeroedBuffer(SectorBuffer& buffer, uint64_t bytes) const {
    // A request for no bytes still gets one sector. The clearing below goes by the buffer's own
    // size, not by the request.
    buffer.Allocate(bytes == 0 ? sectorSize : bytes, sectorSize);
    std::memset(buffer.Data(), 0, buffer.Size());
}

bool FATProcessor::LabelIsBlank() const {
    for (size_t i = 0; i < 11; ++i) {
        if (volumeLabel[i] != ' ' && volumeLabel[i] != 0) {
            return false;
        }
    }
    return true;
}

uint32_t FATProcessor::EntryTimestamp() {
    // The first stamp is kept, so all entries made by one processor agree. Zero can mean "not
    // taken yet" because month and day are at least 1 in a real stamp.
    if (entryTimestamp != 0) {
        return entryTimestamp;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The year field counts from 1980 and cannot go below it; an earlier or unreadable clock gives
    // midnight of the first day of 1980, stamp 0x00210000.
    if (localtime_r(&now, &local) == nullptr || local.tm_year < 80) {
        local = std::tm{};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    const uint32_t date = static_cast<uint32_t>(local.tm_year - 80) << 9 |
                          static_cast<uint32_t>(local.tm_mon + 1) << 5 |
                          static_cast<uint32_t>(local.tm_mday);
    // Seconds are halved to fit five bits: 13:45:30 becomes 13 << 11 | 45 << 5 | 15, which is
    // 0x6DAF.
    const uint32_t time = static_cast<uint32_t>(local.tm_hour) << 11 |
                          static_cast<uint32_t>(local.tm_min) << 5 |
                          static_cast<uint32_t>(local.tm_sec / 2);
    entryTimestamp = date << 16 | time;
    return entryTimestamp;
}

void FATProcessor::GetParameters(PartitionParameters& out) const {
    FSProcessor::GetParameters(out);
    std::memcpy(out.clustersNeeded, clustersNeeded, sizeof out.clustersNeeded);
    out.ReservedSectors = reservedSectors;
    out.FATSize = fatSectors;
    out.FATCount = fatCount;
    out.UsedRootEntries = rootEntryCount;
    // The active FAT's number travels in the first byte of indexSectors; SetParameters reads it
    // from the same place, so the two must change together.
    reinterpret_cast<uint8_t*>(out.indexSectors)[0] = activeFat;
}

void FATProcessor::SetParameters(const PartitionParameters& in) {
    FSProcessor::SetParameters(in);
    if (sectorSize != 512) {
        RaiseFatFault(FatFault::kInvalidSectorSize);
    }
    std::memcpy(clustersNeeded, in.clustersNeeded, sizeof clustersNeeded);
    reservedSectors = in.ReservedSectors;
    fatSectors = in.FATSize;
    fatCount = in.FATCount;
    rootEntryCount = in.UsedRootEntries;
    activeFat = reinterpret_cast<const uint8_t*>(in.indexSectors)[0];
    CheckClusterSize(blockSize);
    firstDataSector = GetFirstDataSector();
    // The areas must fill the volume exactly. With 1 reserved sector, two FATs of 128 and a root
    // of 32, data starts at 289, and 16000 clusters of 4 sectors require a size of 64289. A FAT
    // longer than its clusters need is accepted.
    if (reservedSectors == 0 || fatCount == 0 || fatCount > 127 || activeFat >= fatCount ||
        fatSectors < GetFATSectorCount() || blockCount * blockSize + firstDataSector != size) {
        RaiseFatFault(FatFault::kInvalidPartitionInformation);
    }
}

void FAT16Processor::GetParameters(PartitionParameters& out) const {
    FATProcessor::GetParameters(out);
    out.RootSize = rootSectors;
    if (IsFat12()) {
        out.FSOptions |= 1;
    }
}

void FAT16Processor::SetParameters(const PartitionParameters& in) {
    // The root area enters the first data sector, so it is taken before the common checks.
    rootSectors = in.RootSize;
    FATProcessor::SetParameters(in);
    // A sector holds 16 entries, rounded up: 512 entries need 32 sectors, 513 need 33. The sum is
    // taken in 64 bits so that a huge entry count cannot wrap.
    if (rootSectors > 4095 || rootSectors < (uint64_t{rootEntryCount} + 15) / 16) {
        RaiseFatFault(FatFault::kInvalidFat16PartitionInformation);
    }
}

void FATProcessor::UpdateBootSector(const FsOptions& options) {
    SectorBuffer sector(512, sectorSize);
    // The option holds back only the boot sector changes; the FAT copies below are renewed either
    // way.
    if (!options.DoNotFixGeometry) {
        Read(0, 1, sector.Data());
        little_endian::PutLe32(sector.Data() + 24, GeometryWord());
        // Counted from the extended partition when that starts at or before the volume: 10063
        // within one at 10000 gives 63. Otherwise the absolute start is used.
        const uint64_t hidden =
            options.ExtPartitionStart <= start ? start - options.ExtPartitionStart : start;
        little_endian::PutLe32(sector.Data() + 28, NoFSProcessor::HiddenSectorsField(hidden));
        Write(0, 1, sector.Data());
        WriteBackupBootSector(sector.Data());
    }
    if (fatCount < 2) {
        return;
    }
    SectorBuffer piece(uint64_t{kUpdatePiece} * 512, sectorSize);
    // The active FAT is the model for all others, so it is read once per piece and skipped as a
    // target.
    const uint64_t active = reservedSectors + uint64_t{activeFat} * fatSectors;
    for (uint32_t done = 0; done < fatSectors; done += kUpdatePiece) {
        const uint32_t n = std::min(kUpdatePiece, fatSectors - done);
        Read(active + done, n, piece.Data());
        for (uint32_t copy = 0; copy < fatCount; ++copy) {
            if (copy != activeFat) {
                Write(reservedSectors + uint64_t{copy} * fatSectors + done, n, piece.Data());
            }
        }
    }
}

void FATProcessor::GetAreaBounds(NumberArray& bounds) {
    const uint64_t active = reservedSectors + uint64_t{activeFat} * fatSectors;
    const uint64_t values[6] = {0,
                                reservedSectors,
                                active,
                                active + fatSectors,
                                reservedSectors + uint64_t{fatCount} * fatSectors,
                                firstDataSector};
    uint64_t kept[6] = {values[0]};
    uint32_t n = 1;
    for (uint32_t i = 1; i < 6; ++i) {
        // With 1 reserved sector, two FATs of 128, the first active, and a root of 32, the values
        // are 0, 1, 1, 129, 257, 289. The repeated 1 is taken back, leaving 0, 129, 257, 289:
        // content, the idle FAT, the root, then data. A repeat at the last value is just not
        // added, as the data start must remain.
        if (values[i] != kept[n - 1]) {
            kept[n++] = values[i];
        } else if (i < 5 && n > 1) {
            // An empty area: its start goes again, so that content and gaps keep alternating.
            --n;
        }
    }
    bounds.Resize(n, static_cast<uint32_t>(kept[n - 1]));
    for (uint32_t i = 0; i < n; ++i) {
        bounds.Put(i, static_cast<uint32_t>(kept[i]));
    }
}

bool FATProcessor::ClusterSizeTooSmall() const {
    return false;
}

void FATProcessor::SetRootSize(const FsOptions&) {}

uint64_t FATProcessor::GetMinClusterCount() const {
    // Cluster sizes 1 to 128 map to elements 0 to 7, so blockSize must have passed
    // CheckClusterSize; 8 sectors reads element 3.
    return clustersNeeded[FloorLog2(blockSize)];
}

uint64_t FATProcessor::GetFirstDataSector() const {
    return reservedSectors + uint64_t{fatCount} * fatSectors;
}

void FATProcessor::WriteBackupBootSector(const uint8_t*) {}

uint32_t FATProcessor::GetDataStarts(std::vector<uint64_t>& starts) {
    starts.assign(1, start + firstDataSector);
    return 1;
}

uint64_t FATProcessor::GetRootBlockCount() {
    // One source cluster is cut into splitFactor blocks, and joinFactor blocks make a destination
    // cluster. Clusters of 4 sectors joined by 2 give 8 sectors or 128 entries, so 512 root
    // entries take 4 clusters, that is 8 blocks.
    const uint64_t destinationCluster = uint64_t{blockSize} * joinFactor / splitFactor;
    const uint64_t perCluster = 16 * destinationCluster;
    return joinFactor * ((rootEntryCount + perCluster - 1) / perCluster);
}

int64_t FATProcessor::GetRootFirstBlock() {
    if (rootCluster == kFixedRoot) {
        return -2;
    }
    return int64_t{splitFactor} * rootIndex;
}

uint64_t FATProcessor::GetBlockCount() {
    // Only used clusters count: 100 of them split by 4 are 400 blocks. A fixed root is outside
    // this number.
    return uint64_t{splitFactor} * usedCount;
}

}  // namespace resizer
