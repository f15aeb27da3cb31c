// Opening a FAT volume: the boot-sector checks, the FAT type and the geometry; the driver-level
// operations (space, label, identifiers, requests) and the end of a mount.
#include "file/filesys/fat/fat_driver.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "common/file/file_object.h"
#include "file/device_transfer.h"
#include "file/driver_requests.h"
#include "file/filesys/fat/fat_codepage.h"
#include "file/filesys/fat/fat_format.h"
#include "file/filesys/fat/fat_objects.h"
#include "file/open_file_system_driver.h"
#include "file/write_back_trace.h"

namespace {

constexpr uint64_t kSectorSizeTag = 0x4641540100000001ull;
constexpr uint64_t kSignatureTag = kFatSignatureTag;
constexpr uint64_t kJumpTag = kFatJumpTag;
constexpr uint64_t kClusterSizeTag = kFatClusterSizeTag;
constexpr uint64_t kReservedTag = 0x4641540100000005ull;
constexpr uint64_t kRootEntriesTag = 0x4641540100000006ull;
constexpr uint64_t kDataStartTag = 0x4641540100000007ull;
constexpr uint64_t kClusterCountTag = 0x4641540100000008ull;
constexpr uint64_t kTypeChangeTag = 0x4641540100000009ull;
constexpr uint64_t kPartitionTag = 0x464154010000000Aull;
constexpr uint64_t kVersionTag = 0x464154010000000Bull;
constexpr uint64_t kFatSizeTag = 0x464154010000000Cull;
constexpr uint64_t kClusterCount32Tag = 0x464154010000000Dull;
constexpr uint64_t kPartition32Tag = 0x464154010000000Eull;
constexpr uint64_t kRootClusterTag = 0x464154010000000Full;
constexpr uint64_t kActiveFatTag = 0x4641540100000010ull;
constexpr uint64_t kFsInfoTag = 0x4641540100000011ull;
constexpr uint64_t kDirectoryIdTag = 0x4641540100000012ull;
constexpr uint64_t kLoopTag = 0x4641540100000013ull;
constexpr uint64_t kFullTag = 0x4641540100000014ull;
constexpr uint64_t kBytesPerSectorTag = 0x4641540100000015ull;
constexpr uint64_t kSmallSectorTag = 0x4641540100000016ull;
constexpr uint64_t kScaledTag = 0x4641540100000017ull;

// The cluster count alone decides between FAT12 and FAT16, whatever the boot sector calls itself.
// The first limit is exclusive, the smallest count taken as FAT16; the other two are the largest
// counts accepted.
constexpr uint32_t kFat12Limit = 4086;
constexpr uint32_t kFat16Limit = 65525;
constexpr uint32_t kFat32Limit = 268435438;
constexpr uint32_t kLargestSector = 32768;

bool ValidClusterSize(uint8_t sectors) {
    // A power of two has one bit set, so 8 & 7 is 0 while 6 & 5 is 4. Zero would pass that test
    // and needs its own; it would later be a divisor.
    return sectors != 0 && (sectors & (sectors - 1)) == 0;
}

// Whether a boot sector that the checks refused still calls itself FAT: the boot signature, a
// jump, and "FAT" at the start of the file-system type of the FAT12/16 layout (byte 54) or of
// the FAT32 one (byte 82), as every formatter writes. NTFS and exFAT boot sectors have the
// signature and the jump too, but not the name.
bool NamesItselfFat(const uint8_t* boot) {
    const FatFormat::BootSector sector{boot};
    if (sector.Signature() != FatFormat::kSectorSignature ||
        (sector.Jump() != 0xE9 && sector.Jump() != 0xEB)) {
        return false;
    }
    return std::memcmp(boot + 54, "FAT", 3) == 0 || std::memcmp(boot + 82, "FAT", 3) == 0;
}

// The refusal of a mount: a volume that calls itself FAT and fails a check is a damaged FAT
// volume; any other is no FAT volume.
Common::Error RefusalOf(const Common::Error& failure, Fdisk::SimpleDisk* device,
                        uint64_t firstSector, const void* bootSector) {
    // Only a failed check is examined further. Other failures, such as read errors, go back
    // unchanged, and so does the original failure whenever the sector cannot be read here: this
    // function must not hide the first cause.
    if (failure.GetCode() != file_error::corrupted || device == nullptr) {
        return failure;
    }
    std::vector<uint8_t> own;
    // Without a sector from the caller it is read again straight from the device, since the block
    // the constructor used belonged to the driver that failed to open.
    if (bootSector == nullptr) {
        const uint32_t size = device->GetSectorSize();
        if (size < FatFormat::BootSector::kSize) {
            return failure;
        }
        own.resize(size);
        if (DeviceTransfer(device, Fdisk::SimpleDisk::kRead, firstSector, own.data(), 1)) {
            return failure;
        }
        bootSector = own.data();
    }
    if (!NamesItselfFat(static_cast<const uint8_t*>(bootSector))) {
        return failure;
    }
    UString message = failure.GetMessage();
    if (!message.empty()) {
        return MarkRefusal(failure, RefusalKind::kDamaged);
    }
    Common::Error named(failure.GetTag(), failure.GetCode(),
                        "The FAT boot sector fails a check: the volume is damaged");
    return MarkRefusal(named, RefusalKind::kDamaged);
}

}  // namespace

FileNotFound::FileNotFound(uint64_t tag) : Common::Error(tag, file_error::not_found) {}

FATDriver::FATHandler::~FATHandler() = default;

// Turns the constructor's exceptions into a null result. Only Common::Error is caught; anything
// else passes through. The refusal is optional and is cleared on success, so a caller may reuse
// the same object for several attempts.
FATDriver* FATDriver::TryOpen(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount,
                              const void* bootSector, Common::Error* refusal) {
    try {
        FATDriver* driver = new FATDriver(device, firstSector, sectorCount, bootSector);
        if (refusal != nullptr) {
            *refusal = Common::Error();
        }
        return driver;
    } catch (const Common::Error& failure) {
        if (refusal != nullptr) {
            *refusal = RefusalOf(failure, device, firstSector, bootSector);
        }
        return nullptr;
    }
}

// Checks the boot sector and derives the geometry in volume sectors, then converts it to device
// sectors, and only then makes the handler for the FAT type. Any failed check throws. A boot
// sector passed in must hold at least 512 bytes; otherwise sector 0 is read through the cache.
FATDriver::FATDriver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount,
                     const void* bootSector)
    : FileSystemDriverWindows(device, firstSector, sectorCount) {
    const uint32_t deviceSectorSize = sector_size();
    if (deviceSectorSize < FatFormat::BootSector::kSize) {
        throw Common::Error(kSectorSizeTag, file_error::corrupted);
    }
    // Declared at this level so that the block stays referenced to the end of the constructor, as
    // boot points into its data.
    BlockRef bootBlock;
    if (bootSector == nullptr) {
        bootBlock = GetBlock(0, 1);
        bootSector = bootBlock.Data();
    }
    const FatFormat::BootSector boot{static_cast<const uint8_t*>(bootSector)};
    if (boot.Signature() != FatFormat::kSectorSignature) {
        throw Common::Error(kSignatureTag, file_error::corrupted);
    }
    if (boot.Jump() != 0xE9 && boot.Jump() != 0xEB) {
        throw Common::Error(kJumpTag, file_error::corrupted);
    }
    if (!ValidClusterSize(boot.SectorsPerCluster())) {
        throw Common::Error(kClusterSizeTag, file_error::corrupted);
    }
    if (boot.ReservedSectors() == 0 || boot.FatCount() < 1) {
        throw Common::Error(kReservedTag, file_error::corrupted);
    }
    // The volume's own sector size lays out every structure on it; the device's only says how
    // it is addressed. A volume made with larger sectors (a 4096-byte volume copied to a disk
    // of 512-byte sectors) is read in whole volume sectors of several device sectors each. One
    // with smaller sectors cannot be: its FATs, root directory and clusters may begin inside a
    // device sector, and it is refused rather than laid out with the wrong geometry.
    const uint32_t sectorSize = boot.BytesPerSector();
    if (sectorSize < FatFormat::BootSector::kSize || sectorSize > kLargestSector ||
        (sectorSize & (sectorSize - 1)) != 0) {
        throw Common::Error(kBytesPerSectorTag, file_error::corrupted);
    }
    if (sectorSize < deviceSectorSize) {
        throw Common::Error(kSmallSectorTag, file_error::corrupted);
    }
    // Device sectors per volume sector: 4096 / 512 = 8. Until ScaleToDevice runs, the geometry
    // fields count volume sectors, so comparisons with sectorCount multiply by this.
    const uint32_t scale = sectorSize / deviceSectorSize;
    sectorsPerCluster_ = boot.SectorsPerCluster();
    reservedSectors_ = boot.ReservedSectors();
    fatCount_ = static_cast<uint8_t>(boot.FatCount());
    const uint32_t totalSectors =
        boot.TotalSectors32() != 0 ? boot.TotalSectors32() : boot.TotalSectors16();

    // A nonzero 16-bit FAT size marks the FAT12/16 layout; FAT32 leaves it zero and uses a 32-bit
    // field.
    if (boot.SectorsPerFat16() != 0) {
        sectorsPerFat_ = boot.SectorsPerFat16();
        const uint32_t entriesPerSector = sectorSize / FatFormat::kEntrySize;
        // The fixed root must fill whole sectors, because the data area starts right after it.
        // With 512-byte sectors there are 16 entries each, so 512 entries make 32 sectors.
        if (boot.RootEntries() == 0 || boot.RootEntries() % entriesPerSector != 0) {
            throw Common::Error(kRootEntriesTag, file_error::corrupted);
        }
        rootDirSectors_ = boot.RootEntries() / entriesPerSector;
        firstDataSector_ = reservedSectors_ + rootDirSectors_ + fatCount_ * sectorsPerFat_;
        if (firstDataSector_ >= totalSectors) {
            throw Common::Error(kDataStartTag, file_error::corrupted);
        }
        clusterCount_ = (totalSectors - firstDataSector_) / sectorsPerCluster_;
        if (clusterCount_ == 0 || clusterCount_ > kFat16Limit) {
            throw Common::Error(kClusterCountTag, file_error::corrupted);
        }
        type_ = clusterCount_ < kFat12Limit ? FatType::kFat12 : FatType::kFat16;
        // An entry takes 3 half-bytes on FAT12 and 4 on FAT16, which avoids fractions. If the last
        // cluster's entry would lie behind the FAT, the count is cut to what the FAT can hold,
        // less its two reserved entries: a FAT12 table of 9 sectors of 512 bytes gives 9 * 1024 /
        // 3 - 2 = 3070 clusters.
        const uint64_t halfBytes = type_ == FatType::kFat12 ? 3 : 4;
        if ((uint64_t{clusterCount_ + 2} * halfBytes - 1) / (2 * uint64_t{sectorSize}) >=
            sectorsPerFat_) {
            clusterCount_ =
                static_cast<uint32_t>(uint64_t{sectorsPerFat_} * 2 * sectorSize / halfBytes - 2);
            const bool fat12 = clusterCount_ < kFat12Limit;
            // The entry width was chosen from the larger count. If the reduced count would mean
            // the other type, the table cannot be read reliably either way, so the volume is
            // refused.
            if (fat12 != (type_ == FatType::kFat12)) {
                throw Common::Error(kTypeChangeTag, file_error::corrupted);
            }
        }
        if ((uint64_t{clusterCount_} * sectorsPerCluster_ + firstDataSector_) * scale >
            sectorCount) {
            throw Common::Error(kPartitionTag, file_error::corrupted);
        }
        rootCluster_ = 0;
        mirrorFats_ = fatCount_ > 1;
        activeFatStart_ = reservedSectors_;
        fsInfoSector_ = 0;
        ScaleToDevice(scale);
        handler_ = type_ == FatType::kFat12 ? MakeFat12Handler(*this) : MakeFat16Handler(*this);
        return;
    }

    type_ = FatType::kFat32;
    if (boot.Version() != 0) {
        throw Common::Error(kVersionTag, file_error::corrupted);
    }
    sectorsPerFat_ = boot.SectorsPerFat32();
    // Computed in 64 bits because the FAT size is a full 32-bit field and the product could wrap
    // to a small, plausible start.
    const uint64_t dataStart = uint64_t{reservedSectors_} + uint64_t{fatCount_} * sectorsPerFat_;
    if (sectorsPerFat_ == 0 || dataStart > 0xFFFFFFFFu || dataStart >= totalSectors) {
        throw Common::Error(kFatSizeTag, file_error::corrupted);
    }
    firstDataSector_ = static_cast<uint32_t>(dataStart);
    clusterCount_ = (totalSectors - firstDataSector_) / sectorsPerCluster_;
    if (clusterCount_ == 0 || clusterCount_ > kFat32Limit) {
        throw Common::Error(kClusterCount32Tag, file_error::corrupted);
    }
    const uint32_t entriesPerFatSector = sectorSize / 4;
    // The highest cluster number is clusterCount_ + 1, and its entry must lie inside the FAT. If
    // not, the count is reduced: 1000 FAT sectors of 128 entries leave 128000 - 2 = 127998
    // clusters.
    if ((clusterCount_ + 1) / entriesPerFatSector >= sectorsPerFat_) {
        clusterCount_ = sectorsPerFat_ * entriesPerFatSector - 2;
    }
    if ((uint64_t{clusterCount_} * sectorsPerCluster_ + firstDataSector_) * scale > sectorCount) {
        throw Common::Error(kPartition32Tag, file_error::corrupted);
    }
    rootCluster_ = boot.RootCluster();
    // Valid clusters run from 2 to clusterCount_ + 1. The subtraction is unsigned, so 0 and 1 wrap
    // to huge values and fail the same test.
    if (rootCluster_ - 2 >= clusterCount_) {
        throw Common::Error(kRootClusterTag, file_error::corrupted);
    }
    const uint32_t activeFat = boot.ExtendedFlags() & 0xF;
    if (activeFat >= fatCount_) {
        throw Common::Error(kActiveFatTag, file_error::corrupted);
    }
    activeFatStart_ = reservedSectors_ + activeFat * sectorsPerFat_;
    // An FSInfo sector outside the reserved area is treated as absent. Zero means there is none,
    // and then the free clusters are counted and no count is stored.
    fsInfoSector_ = boot.FsInfoSector() < reservedSectors_ ? boot.FsInfoSector() : 0;
    // The backup boot area holds a second FSInfo at the same distance from its start.
    const uint32_t backupBoot = boot.BackupBootSector();
    if (fsInfoSector_ != 0 && backupBoot != 0 && backupBoot != 0xFFFF &&
        backupBoot + fsInfoSector_ < reservedSectors_) {
        // With FSInfo in sector 1 and the backup area at sector 6, the copy is in sector 7.
        backupFsInfoSector_ = backupBoot + fsInfoSector_;
    }
    // Bit 7 of the flags switches mirroring off. WriteDirtyBlocks then writes cached FAT runs only
    // where they were read, in the active FAT.
    mirrorFats_ = fatCount_ >= 2 && (boot.ExtendedFlags() & 0x80) == 0;
    rootDirSectors_ = 0;
    ScaleToDevice(scale);
    handler_ = MakeFat32Handler(*this);
}

// Runs once, after all checks that count in volume sectors. At a scale of 8, a cluster of 8 volume
// sectors becomes 64 device sectors. Cluster counts and cluster numbers do not depend on the
// sector size and stay as they are.
void FATDriver::ScaleToDevice(uint32_t scale) {
    if (uint64_t{firstDataSector_} * scale > 0xFFFFFFFFu) {
        throw Common::Error(kScaledTag, file_error::corrupted);
    }
    // The data area lies after every other structure, so nothing below overflows either.
    sectorsPerCluster_ *= scale;
    reservedSectors_ *= scale;
    fsInfoSector_ *= scale;
    backupFsInfoSector_ *= scale;
    sectorsPerFat_ *= scale;
    activeFatStart_ *= scale;
    rootDirSectors_ *= scale;
    firstDataSector_ *= scale;
}

// The order matters. The cached directories go first; StoreFreeCount may need the handler to count
// and may dirty FSInfo blocks, so it comes before the flush; the handler goes last. Failures are
// traced, not thrown, because an exception must not leave a destructor.
FATDriver::~FATDriver() {
    ClearDirectoryCache();
    StoreFreeCount();
    try {
        Flush();
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(first_sector(), failure,
                              u"The FAT volume's changes could not all be written at its "
                              u"unmount");
    }
    handler_.reset();
}

void FATDriver::StoreFreeCount() {
    // Only a mount that changed the volume passed the write test. One that only read it may
    // still have counted the free clusters (FSInfo holding 0xFFFFFFFF, as older systems leave
    // it), but the volume stays exactly as it was found.
    if (fsInfoSector_ == 0 || !write_tested() || freeClusterCount_ == fsInfoFreeCount_) {
        return;
    }
    try {
        // This may read FSInfo for the first time. A primary sector that proves invalid throws
        // here, and then neither copy is written.
        const uint32_t count = GetFreeClusterCount(true);
        for (const uint32_t sector : {fsInfoSector_, backupFsInfoSector_}) {
            if (sector == 0) {
                continue;
            }
            BlockRef block = GetBlock(sector, 1);
            FatFormat::FsInfo info{block.Data()};
            // The primary was checked when the count was read; a backup that is no FSInfo
            // sector is left alone.
            if (!info.Valid() || info.FreeCount() == count) {
                continue;
            }
            CheckWritable(block);
            info.SetFreeCount(count);
            block.SetDirty();
        }
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(first_sector(), failure,
                              u"The FAT32 free-cluster count could not be stored");
    }
}

// Reads the stored count only when someone asks. Until then freeClusterCount_ just collects the
// changes made by AllocateCluster and FreeChain. Volumes without FSInfo count the whole FAT once
// and keep the number up to date from there.
uint32_t FATDriver::GetFreeClusterCount(bool mustBeValid) {
    if (fsInfoSector_ != 0 && !freeCountKnown_) {
        BlockRef block = GetBlock(fsInfoSector_, 1);
        const FatFormat::FsInfo info{block.Data()};
        if (info.Valid()) {
            const uint32_t value = info.FreeCount();
            // Adding the difference keeps changes made before the read. If both counts start at 0
            // and three clusters were allocated, the sum is 0 - 3 + 1000 = 997; the wrap below
            // zero cancels out in unsigned arithmetic.
            freeClusterCount_ += value - fsInfoFreeCount_;
            fsInfoFreeCount_ = value;
            // A value that cannot be right, such as the 0xFFFFFFFF for unknown, leaves the count
            // unknown, and the FAT is counted below.
            if (value < clusterCount_) {
                freeCountKnown_ = true;
            }
        } else {
            fsInfoSector_ = 0;
            if (mustBeValid) {
                throw Common::Error(kFsInfoTag, file_error::corrupted);
            }
        }
    }
    // The running count can also leave the possible range later if the stored one was stale. A
    // count that has dropped below zero wraps to a huge number and is caught here too, which
    // forces a recount.
    if (fsInfoSector_ != 0 && freeClusterCount_ >= clusterCount_) {
        freeCountKnown_ = false;
    }
    if (!freeCountKnown_) {
        freeClusterCount_ = handler_->CountFree();
        freeCountKnown_ = true;
    }
    return freeClusterCount_;
}

void FATDriver::GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) {
    // The geometry is in device sectors after scaling, so it is multiplied by the device's sector
    // size. The capacity includes the reserved area, the FATs and the fixed root, not just the
    // clusters.
    capacity = (uint64_t{clusterCount_} * sectorsPerCluster_ + firstDataSector_) * sector_size();
    free = uint64_t{GetFreeClusterCount(false)} * sectorsPerCluster_ * sector_size();
    available = free;
}

FATDriver::FATDirectory& FATDriver::Directory(uint32_t id) {
    // The cast holds because CreateDirectoryObject makes nothing but FATDirectory objects.
    return static_cast<FATDirectory&>(GetDirectory(id));
}

bool FATDriver::RunReferenced(uint64_t block) {
    // The map and the reference count are read under the cache lock, which ends with the return:
    // the answer may be outdated as soon as the caller has it.
    Common::MutexLock lock(cache_lock());
    const auto it = cached_runs().find(block);
    return it != cached_runs().end() && it->second->count() != 0;
}

void FATDriver::ReadLabelBytes(uint8_t (&label)[11]) {
    FATDirectory& root = Directory(0);
    DirectoryHold hold(root);
    for (uint32_t i = 0; i < root.entry_count(); ++i) {
        const FatFormat::DirEntry entry = root.GetEntry(i);
        if (entry.End()) {
            break;
        }
        if (entry.Deleted()) {
            continue;
        }
        // Long-name entries have the label bit set as well, as part of their attribute
        // combination, and would be taken for a label without the second test.
        if ((entry.Attributes() & FatFormat::kVolumeLabel) != 0 &&
            entry.Attributes() != FatFormat::kLongName) {
            std::memcpy(label, entry.Name(), sizeof label);
            // As in every directory entry, 0x05 stands for a first byte of 0xE5 (which would
            // mark the entry deleted).
            if (label[0] == FatFormat::kEscapedE5) {
                label[0] = FatFormat::kDeleted;
            }
            return;
        }
    }
    const BlockRef boot = GetBlock(0, 1);
    std::memcpy(label,
                boot.Data() + (is_fat32() ? FatFormat::BootSector::kLabel32At
                                          : FatFormat::BootSector::kLabel16At),
                sizeof label);
    // Formatters and label tools leave "NO NAME" in the boot sector of a volume without a label.
    if (std::memcmp(label, "NO NAME    ", sizeof label) == 0) {
        std::memset(label, ' ', sizeof label);
    }
}

void FATDriver::GetLabel(char16_t* buffer, uint32_t units) {
    uint8_t bytes[11];
    ReadLabelBytes(bytes);
    UString label;
    // A label that cannot be converted is shown as empty rather than as an error. Zero units are
    // then turned into spaces, so that they neither cut the string short nor survive at its end.
    if (!FatCodePage().to_ustring(label, reinterpret_cast<const char*>(bytes), sizeof bytes)) {
        label.clear();
    }
    for (char16_t& unit : label) {
        if (unit == 0) {
            unit = u' ';
        }
    }
    while (!label.empty() && label.back() == u' ') {
        label.pop_back();
    }
    if (units == 0) {
        return;
    }
    // A label too long for the buffer is cut: 8 units take 7 characters and the terminator. With
    // no units at all, the buffer is not touched.
    const size_t length = std::min<size_t>(label.size(), units - 1);
    std::memcpy(buffer, label.data(), length * sizeof(char16_t));
    buffer[length] = 0;
}

int FATDriver::CompareIdentifiers(const file_identifier* a, const file_identifier* b) {
    const auto* left = dynamic_cast<const the_identifier*>(a);
    const auto* right = dynamic_cast<const the_identifier*>(b);
    if (left == nullptr || right == nullptr || left->extra_length() != 11 ||
        right->extra_length() != 11) {
        return left == right ? 0 : 1;
    }
    // Equal means the same raw short name. Such names are unique only within a directory, so
    // identifiers from different directories must not be compared.
    return std::memcmp(left->extra(), right->extra(), 11);
}

void FATDriver::NormalizePath(UString& path) {
    make_upper(path);
}

void FATDriver::Control(void* request) {
    // The one request handled here reorders the root directory; any other goes to the base class.
    if (request_tag(request) == control_tag("MKFF")) {
        const auto* names = static_cast<const mkff_request*>(request);
        MakeFirstFiles(names->first_name, names->second_name);
        return;
    }
    FileSystemDriver::Control(request);
}

FileSystemDriver::DirectoryObject* FATDriver::CreateDirectoryObject(uint32_t id) {
    // Id 0 is the root on every FAT type. Any other id is a directory's first cluster, and it is
    // checked before it is used to compute a block address.
    if (id != 0 && !IsValidCluster(id)) {
        throw Common::Error(kDirectoryIdTag, file_error::open);
    }
    return new FATDirectory(*this, id);
}

uint32_t FATDriver::ClampCluster(uint32_t cluster) {
    return IsValidCluster(cluster) ? cluster : 2;
}

// Records a run of a chain and detects loops. runs_ maps the start of each visited run to its end,
// and the runs never overlap. A run that begins in visited clusters is refused.
bool ChainVisits::Admit(ClusterRun& run) {
    if (Passed(run.first)) {
        return false;
    }
    const auto after = runs_.upper_bound(run.first);
    // A run that only reaches visited clusters is cut short before them. With 10 to 19 visited, a
    // run over 5 to 14 is admitted as 5 to 9 with next = 10, and the following run, which begins
    // at 10, is then refused.
    if (after != runs_.end() && after->first < run.end) {
        run.end = after->first;
        run.next = after->first;
    }
    if (after != runs_.begin()) {
        const auto before = std::prev(after);
        // A run that continues an earlier one extends it, so a mostly contiguous chain needs few
        // map entries.
        if (before->second == run.first) {
            before->second = run.end;
            return true;
        }
    }
    runs_.emplace_hint(after, run.first, run.end);
    return true;
}

bool ChainVisits::Passed(uint32_t cluster) const {
    // upper_bound finds the first run starting after the cluster, so the run before it is the only
    // one that can contain it.
    auto it = runs_.upper_bound(cluster);
    if (it == runs_.begin()) {
        return false;
    }
    --it;
    return cluster < it->second;
}

// Returns the chain as runs with an exclusive end, in file order, and joins neighbours: 10 to 12
// followed by 12 to 20 becomes 10 to 20. The walk must end even on a damaged FAT, since every
// admitted run adds a cluster not seen before and a repeated one throws.
std::vector<ClusterRun> FATDriver::ChainRuns(uint32_t first) {
    std::vector<ClusterRun> runs;
    ClusterRun run;
    run.next = first;
    ChainVisits visits;
    while (handler_->NextRun(run)) {
        if (!visits.Admit(run)) {
            throw Common::Error(kLoopTag, file_error::corrupted);
        }
        if (!runs.empty() && runs.back().end == run.first) {
            runs.back().end = run.end;
            runs.back().next = run.next;
        } else {
            runs.push_back(run);
        }
    }
    return runs;
}

uint32_t FATDriver::ChainLength(uint32_t first) {
    uint32_t clusters = 0;
    for (const ClusterRun& run : ChainRuns(first)) {
        clusters += run.end - run.first;
    }
    return clusters;
}

// Takes clusters from the front of a cached run of free ones and searches the FAT only when that
// run is used up. The cluster is marked as the end of a chain at once, so it is a valid chain of
// one until the caller links it.
uint32_t FATDriver::AllocateCluster() {
    if (cursor_.first == cursor_.end && !handler_->FindFreeRun(cursor_, true)) {
        throw Common::Error(kFullTag, file_error::disk_full);
    }
    const uint32_t cluster = cursor_.first;
    handler_->SetEntry(cluster, FatFormat::kEndOfChain);
    // The cursor moves only after the FAT entry is set, so a failure there neither skips the
    // cluster nor disturbs the count.
    ++cursor_.first;
    --freeClusterCount_;
    return cluster;
}

void FATDriver::FreeChain(uint32_t first) {
    if (first == 0) {
        return;
    }
    // All runs are collected first, because clearing an entry destroys the link to the next
    // cluster. A loop is thus found before anything is freed.
    const std::vector<ClusterRun> runs = ChainRuns(first);
    for (const ClusterRun& run : runs) {
        for (uint32_t cluster = run.first; cluster < run.end; ++cluster) {
            DiscardBlock(ClusterBlock(cluster));
            handler_->SetEntry(cluster, 0);
            ++freeClusterCount_;
        }
    }
}

void FATDriver::WriteDirtyBlocks() {
    // One failed write does not stop the others: everything that can be written is written, and
    // the first failure is thrown at the end.
    Common::Error first;
    const auto keep = [&first](const Common::Error& failure) {
        if (!first) {
            first = failure;
        }
    };
    const auto& runs = cached_runs();
    // The first sector after the FATs, where the fixed root or the data area begins. The runs are
    // ordered by sector, so one iterator passes through the reserved area, the FATs and the rest
    // in turn.
    const uint64_t bound = uint64_t{firstDataSector_} - rootDirSectors_;
    auto it = runs.begin();
    if (mirrorFats_) {
        for (; it != runs.end() && it->first < bound; ++it) {
            CacheEntry& entry = *it->second;
            if (!entry.dirty()) {
                continue;
            }
            if (it->first < reservedSectors_) {
                try {
                    WriteBlock(entry, it->first);
                } catch (const Common::Error& failure) {
                    keep(failure);
                }
                continue;
            }
            // Reached at the first dirty run that belongs to a FAT. The iterator stays on it for
            // the next loop.
            break;
        }
        // From the first dirty FAT run, every cached FAT run goes to every FAT. A run that
        // missed a copy is left dirty by WriteBlock, so the next write-back writes it to every
        // FAT again.
        for (; it != runs.end() && it->first < bound; ++it) {
            CacheEntry& entry = *it->second;
            for (uint32_t fat = 0; fat < fatCount_; ++fat) {
                // The run's offset in the active FAT is applied to each copy. With 32 reserved
                // sectors, FATs of 1000 sectors and the first one active, a run at 40 goes to 40
                // and 1040.
                const uint64_t place =
                    it->first + reservedSectors_ - activeFatStart_ + uint64_t{fat} * sectorsPerFat_;
                try {
                    WriteBlock(entry, place);
                } catch (const Common::Error& failure) {
                    keep(failure);
                    break;
                }
            }
        }
    }
    // Handles what lies behind the FATs, or every cached run if the FATs are not mirrored, since
    // the iterator has then not moved from the start.
    for (; it != runs.end(); ++it) {
        CacheEntry& entry = *it->second;
        if (!entry.dirty()) {
            continue;
        }
        try {
            WriteBlock(entry, it->first);
        } catch (const Common::Error& failure) {
            keep(failure);
        }
    }
    if (first) {
        throw first;
    }
}

// The caller owns the driver returned. Null means the volume was refused, with the reason in
// refusal if one was passed.
FileSystemDriver* RecognizeFatVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                     uint64_t sectorCount, const void* bootSector,
                                     Common::Error* refusal) {
    return FATDriver::TryOpen(device, firstSector, sectorCount, bootSector, refusal);
}
