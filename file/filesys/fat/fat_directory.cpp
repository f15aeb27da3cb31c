// FAT directories: loading a directory into the block cache, looking names up, adding and
// removing entries, and the directory operations of the framework.
#include <cstring>
#include <memory>

#include "common/file/file_object.h"
#include "common/file/process_paths.h"
#include "file/filesys/fat/fat_names.h"
#include "file/filesys/fat/fat_objects.h"

namespace {

// Each tag names the check that refused, so an error can be traced to one rule. The upper half is
// the same in all tags of this list, and the lower half must stay unique within it.
constexpr uint64_t kDotEntriesTag = 0x4641540300000001ull;
constexpr uint64_t kNameTag = 0x4641540300000002ull;
constexpr uint64_t kShortNameTag = 0x4641540300000003ull;
constexpr uint64_t kTooLongTag = 0x4641540300000004ull;
constexpr uint64_t kRootFullTag = 0x4641540300000005ull;
constexpr uint64_t kCreateOpenTag = 0x4641540300000006ull;
constexpr uint64_t kRemoveDirectoryTag = 0x4641540300000007ull;
constexpr uint64_t kRemoveOpenTag = 0x4641540300000008ull;
constexpr uint64_t kMakeExistsTag = 0x4641540300000009ull;
constexpr uint64_t kRenameOpenTag = 0x464154030000000Aull;
constexpr uint64_t kRenameExistsTag = 0x464154030000000Bull;
constexpr uint64_t kNotDirectoryTag = 0x464154030000000Cull;
constexpr uint64_t kIteratorTag = 0x464154030000000Dull;
constexpr uint64_t kLinkTag = 0x464154030000000Eull;
constexpr uint64_t kSymlinkTag = 0x464154030000000Full;
constexpr uint64_t kIdentifierTag = 0x4641540300000010ull;
constexpr uint64_t kFirstMissingTag = 0x4641540300000011ull;
constexpr uint64_t kFirstNot83Tag = 0x4641540300000012ull;
constexpr uint64_t kRemoveDirectoryOpenTag = 0x4641540300000013ull;
constexpr uint64_t kReservedNameTag = 0x4641540300000014ull;
constexpr uint64_t kCreateKindTag = 0x4641540300000015ull;

// A name has at most 255 units and a long-name entry holds 13, so (255 + 12) / 13 = 20 entries.
// AddEntry sizes its buffer by this plus one short entry, and its length check keeps the buffer
// from overflowing.
constexpr uint32_t kMaxLongNameEntries = 20;

bool IsDotEntry(const FatFormat::DirEntry& entry, const char* name) {
    return std::memcmp(entry.Name(), name, 11) == 0 &&
           (entry.Attributes() & FatFormat::kDirectory) != 0 &&
           (entry.Attributes() & FatFormat::kVolumeLabel) == 0;
}

// A file identifier is the raw 11-byte short name, meaningful only within one directory. An
// identifier of another type or length is reported as a file that does not exist.
const uint8_t* IdentifierBytes(const file_identifier& id) {
    const auto* identifier = dynamic_cast<const the_identifier*>(&id);
    if (identifier == nullptr || identifier->extra_length() != 11) {
        throw FileNotFound(kIdentifierTag);
    }
    return static_cast<const uint8_t*>(identifier->extra());
}

// Stamps creation, access and write fields with the current time.
void StampNow(const FatFormat::DirEntry& entry) {
    uint16_t date = 0;
    uint16_t time = 0;
    uint8_t centi = 0;
    MillisecondsToFatTime(current_time_ms(), &date, &time, &centi);
    entry.SetCreationCenti(centi);
    entry.SetU16(FatFormat::DirEntry::kCreationTimeAt, time);
    entry.SetU16(FatFormat::DirEntry::kCreationDateAt, date);
    entry.SetU16(FatFormat::DirEntry::kAccessDateAt, date);
    entry.SetU16(FatFormat::DirEntry::kWriteTimeAt, time);
    entry.SetU16(FatFormat::DirEntry::kWriteDateAt, date);
}

}  // namespace

// A directory is held as equal blocks of entries, so that a flat index finds its block by
// division. The FAT12/16 root is one fixed block. Any other directory, the FAT32 root included,
// has one block per cluster in chain order, and only then is lastCluster_ set. AddEntry takes a
// zero there to mean that the directory cannot grow.
FATDriver::FATDirectory::FATDirectory(FATDriver& driver, uint32_t id)
    : DirectoryObject(driver, id), fat_(driver) {
    const uint32_t perSector = driver.sector_size() / FatFormat::kEntrySize;
    if (id == 0 && !driver.is_fat32()) {
        entriesPerBlock_ = perSector * driver.root_directory_sectors();
        entryCount_ = entriesPerBlock_;
        blocks_.push_back(
            driver.GetBlock(driver.first_data_sector() - driver.root_directory_sectors(),
                            driver.root_directory_sectors()));
        return;
    }
    const uint32_t start = id == 0 ? driver.root_cluster() : id;
    const std::vector<ClusterRun> runs = driver.ChainRuns(start);
    entriesPerBlock_ = perSector * driver.sectors_per_cluster();
    for (const ClusterRun& run : runs) {
        for (uint32_t cluster = run.first; cluster < run.end; ++cluster) {
            blocks_.push_back(
                driver.GetBlock(driver.ClusterBlock(cluster), driver.sectors_per_cluster()));
            lastCluster_ = cluster;
            entryCount_ += entriesPerBlock_;
            // The "." and ".." entries lie in the first cluster: a chain that is no directory
            // (a file's, say) is refused before the rest of it is read into the cache.
            if (id != 0 && blocks_.size() == 1 &&
                (!IsDotEntry(GetEntry(0), ".          ") || GetFirstCluster(GetEntry(0)) != id ||
                 !IsDotEntry(GetEntry(1), "..         "))) {
                throw Common::Error(kDotEntriesTag, file_error::corrupted);
            }
        }
    }
    if (id != 0 && blocks_.empty()) {
        throw Common::Error(kDotEntriesTag, file_error::corrupted);
    }
}

FATDriver::FATDirectory::~FATDirectory() = default;

// The view points straight into the cached block, so a write through it changes the directory at
// once but reaches the disk only if the entry is also marked dirty. The index is not checked and
// must be below entryCount_.
FatFormat::DirEntry FATDriver::FATDirectory::GetEntry(uint32_t index) const {
    return FatFormat::DirEntry{blocks_[index / entriesPerBlock_].Data() +
                               (index % entriesPerBlock_) * FatFormat::kEntrySize};
}

void FATDriver::FATDirectory::MarkEntryDirty(uint32_t index) const {
    blocks_[index / entriesPerBlock_].SetDirty();
}

// Both bounds are inclusive. A name's slots may straddle clusters: with 16 entries to a block,
// slots 14 to 17 dirty blocks 0 and 1.
void FATDriver::FATDirectory::MarkEntriesDirty(uint32_t first, uint32_t last) const {
    for (uint32_t block = first / entriesPerBlock_; block <= last / entriesPerBlock_; ++block) {
        blocks_[block].SetDirty();
    }
}

// Runs the write test, with the directory's first block as its probe. Callers do this before their
// first change, so that a volume that cannot be written is refused while the cached structures are
// still intact.
void FATDriver::FATDirectory::PrepareModify() {
    fat_.CheckWritable(blocks_.front());
}

uint32_t FATDriver::FATDirectory::GetFirstCluster(const FatFormat::DirEntry& entry) const {
    return entry.Cluster(fat_.is_fat32());
}

// The entry's byte offset from the start of the volume. With 512-byte device sectors, entry 3 of a
// block at sector 100 lies at 51200 + 96 = 51296.
uint64_t FATDriver::FATDirectory::EntryPosition(uint32_t index) const {
    return blocks_[index / entriesPerBlock_].Block() * fat_.sector_size() +
           uint64_t{index % entriesPerBlock_} * FatFormat::kEntrySize;
}

// Compares raw bytes in the volume's character set, with no case folding. The end mark stops the
// scan because what lies behind it is not part of the directory.
uint32_t FATDriver::FATDirectory::LookUpShortName(const uint8_t* raw) const {
    for (uint32_t i = 0; i < entryCount_; ++i) {
        const FatFormat::DirEntry entry = GetEntry(i);
        if (entry.End()) {
            break;
        }
        if (entry.Live() && std::memcmp(entry.Name(), raw, 11) == 0) {
            return i;
        }
    }
    return kNotFound;
}

uint32_t FATDriver::FATDirectory::FindByShortName(const uint8_t* raw) {
    const uint32_t index = LookUpShortName(raw);
    if (index == kNotFound) {
        throw FileNotFound(kShortNameTag);
    }
    return index;
}

// Two passes: the exact short name first, if the name has one, then the long names with both sides
// folded to upper case. An entry without a long name can be found only by the first pass. The
// index returned is that of the short entry, which follows its long-name slots.
uint32_t FATDriver::FATDirectory::LookUpName(const UString& name) {
    uint8_t raw[11];
    if (MakeExactShortName(name, raw)) {
        const uint32_t index = LookUpShortName(raw);
        if (index != kNotFound) {
            return index;
        }
    }
    UString folded = name;
    fat_.NormalizePath(folded);
    UString longName;
    for (uint32_t i = 0; i < entryCount_; ++i) {
        const FatFormat::DirEntry entry = GetEntry(i);
        if (entry.End()) {
            break;
        }
        // The "." and ".." entries are structure, not files, and are never matched by a long name.
        if (!entry.Live() || entry.First() == '.') {
            continue;
        }
        if (ReadLongName(i, longName) == 0) {
            continue;
        }
        fat_.NormalizePath(longName);
        if (longName == folded) {
            return i;
        }
    }
    return kNotFound;
}

uint32_t FATDriver::FATDirectory::FindByName(const UString& name) {
    const uint32_t index = LookUpName(name);
    if (index == kNotFound) {
        throw FileNotFound(kNameTag);
    }
    return index;
}

// ReadLongName returns how many long-name slots stand directly before the short entry. A file at
// index 7 with two of them starts at slot 5; without any, the first slot is the entry itself.
uint32_t FATDriver::FATDirectory::FirstSlotOf(uint32_t index) const {
    UString longName;
    return index - ReadLongName(index, longName);
}

// The first slot is worked out before anything is overwritten, since the long-name slots can be
// recognised only while they are intact. Only the first byte of each slot changes. The cluster
// chain is left alone, so a caller that drops the file must free it separately.
void FATDriver::FATDirectory::RemoveEntry(uint32_t index) {
    const uint32_t first = FirstSlotOf(index);
    for (uint32_t i = first; i <= index; ++i) {
        GetEntry(i).bytes[0] = FatFormat::kDeleted;
    }
    MarkEntriesDirty(first, index);
}

// Lifts an entry out of the directory as a bare 32-byte short entry. The copy is made first
// because removal overwrites the first name byte. The long-name slots are not kept, so the letter
// case they carried is reduced to the case flags of the short entry.
void FATDriver::FATDirectory::TakeEntry(uint32_t index, uint8_t (&copy)[32]) {
    const FatFormat::DirEntry entry = GetEntry(index);
    std::memcpy(copy, entry.bytes, sizeof copy);
    UString longName;
    if (ReadLongName(index, longName) != 0) {
        copy[FatFormat::DirEntry::kCaseAt] = CaseFlagsOf(longName);
    }
    RemoveEntry(index);
}

// Adds an entry with current time stamps and otherwise zero fields, and returns the index of its
// short entry. Callers fill in attributes and cluster. A rename within one directory passes the
// old entry's index as ignoredIndex, because that entry still stands while the new one is added.
// No existing entry moves, so other indices stay valid.
uint32_t FATDriver::FATDirectory::AddEntry(const UString& name, uint32_t ignoredIndex) {
    if (name.size() >= 256) {
        throw Common::Error(kTooLongTag, file_error::create);
    }
    if (name.empty() || name == u"." || name == u"..") {
        throw Common::Error(kReservedNameTag, file_error::create);
    }
    BasisName basis;
    MakeUniqueShortName(*this, basis, name, ignoredIndex);

    uint8_t buffer[(kMaxLongNameEntries + 1) * FatFormat::kEntrySize] = {};
    uint32_t parts = 0;
    if (basis.needsLongName) {
        const uint32_t units = static_cast<uint32_t>(name.size());
        parts = (units + FatFormat::LongNameEntry::kUnitsPerEntry - 1) /
                FatFormat::LongNameEntry::kUnitsPerEntry;
        const uint8_t checksum = ShortNameChecksum(basis.name);
        for (uint32_t sequence = 1; sequence <= parts; ++sequence) {
            // On disk the parts stand in reverse: the highest sequence number, flagged as last,
            // comes first, and part 1 lies right before the short entry. The checksum of the short
            // name ties each part to it.
            uint8_t* bytes = buffer + (parts - sequence) * FatFormat::kEntrySize;
            const FatFormat::LongNameEntry part{bytes};
            bytes[FatFormat::LongNameEntry::kSequenceAt] = static_cast<uint8_t>(
                sequence == parts ? sequence | FatFormat::LongNameEntry::kLastFlag : sequence);
            bytes[FatFormat::LongNameEntry::kAttributesAt] = FatFormat::kLongName;
            bytes[FatFormat::LongNameEntry::kChecksumAt] = checksum;
            for (uint32_t u = 0; u < FatFormat::LongNameEntry::kUnitsPerEntry; ++u) {
                const uint32_t at = (sequence - 1) * FatFormat::LongNameEntry::kUnitsPerEntry + u;
                // The name ends with a single zero and then 0xFFFF padding. A 15-unit name puts 2
                // units, one zero and ten 0xFFFF in its second part; a 13-unit name fills its one
                // part and has no terminator.
                part.SetUnit(u, at < units ? name[at] : at == units ? 0 : 0xFFFF);
            }
        }
    }
    const uint32_t needed = parts + 1;
    std::memcpy(buffer + parts * FatFormat::kEntrySize, basis.name, 11);

    // Looks for enough adjacent deleted slots, and a live entry restarts the count. For three
    // slots with 5 to 7 deleted, the count is reached at i = 7 and start is 7 + 1 - 3 = 5. If the
    // end comes first, the deleted slots just before it are used too: with the end mark at 10 and
    // slots 8 and 9 deleted, start is 8.
    uint32_t count = 0;
    uint32_t start = entryCount_;
    bool atEndMark = false;
    uint32_t i = 0;
    for (; i < entryCount_; ++i) {
        const FatFormat::DirEntry entry = GetEntry(i);
        if (entry.End()) {
            atEndMark = true;
            break;
        }
        if (entry.Deleted()) {
            if (++count == needed) {
                break;
            }
            continue;
        }
        count = 0;
    }
    if (i < entryCount_ && !atEndMark) {
        start = i + 1 - needed;
    } else {
        start = i - count;
    }
    const uint32_t last = start + needed - 1;
    // The fixed root of FAT12/16 has no chain to extend. This is decided before the write test and
    // before any change, so a full root stays as it was.
    if (last >= entryCount_ && lastCluster_ == 0) {
        throw Common::Error(kRootFullTag, file_error::create);
    }
    PrepareModify();
    // One more cluster may not be enough: a 512-byte cluster holds 16 entries, and the longest
    // name needs 21. Each new cluster is zeroed before it is linked, since zeros read as end marks
    // and old contents would read as entries.
    while (last >= entryCount_) {
        const uint32_t cluster = fat_.AllocateCluster();
        BlockRef block =
            fat_.GetBlock(fat_.ClusterBlock(cluster), fat_.sectors_per_cluster(), true);
        std::memset(block.Data(), 0, fat_.cluster_bytes());
        block.SetDirty();
        fat_.handler().SetEntry(lastCluster_, cluster);
        blocks_.push_back(std::move(block));
        entryCount_ += entriesPerBlock_;
        lastCluster_ = cluster;
    }
    StampNow(FatFormat::DirEntry{buffer + parts * FatFormat::kEntrySize});
    for (uint32_t k = 0; k < needed; ++k) {
        std::memcpy(GetEntry(start + k).bytes, buffer + k * FatFormat::kEntrySize,
                    FatFormat::kEntrySize);
    }
    uint32_t dirtyEnd = last;
    // The new entries have overwritten the old end mark, and whatever follows it may be stale. The
    // next slot therefore becomes the end mark, unless the directory's space ends there, which
    // ends it just as well.
    if (atEndMark && last + 1 < entryCount_) {
        GetEntry(last + 1).bytes[0] = FatFormat::kEndMark;
        dirtyEnd = last + 1;
    }
    MarkEntriesDirty(start, dirtyEnd);
    return last;
}

FATDriver::FATFile* FATDriver::FATDirectory::FindOpenFile(uint32_t index) const {
    const auto it = openFiles_.find(index);
    return it == openFiles_.end() ? nullptr : it->second;
}

// At most one file object exists per entry: a second open gets the same pointer. The map only
// refers to the object and does not own it. The unique_ptr frees the object should the insertion
// throw.
FATDriver::FATFile* FATDriver::FATDirectory::GetOpenFile(uint32_t index) {
    if (FATFile* open = FindOpenFile(index)) {
        return open;
    }
    auto file = std::make_unique<FATFile>(*this, index);
    openFiles_.emplace(index, file.get());
    return file.release();
}

// Open files are keyed by entry index, so whoever moves an entry must call this, or the file would
// go on updating the old slot. The new index must have no open file of its own, as its record
// would be overwritten.
void FATDriver::FATDirectory::RenumberOpenFile(uint32_t oldIndex, uint32_t newIndex) {
    const auto it = openFiles_.find(oldIndex);
    if (it == openFiles_.end() || oldIndex == newIndex) {
        return;
    }
    FATFile* file = it->second;
    openFiles_.erase(it);
    file->set_entry_index(newIndex);
    openFiles_[newIndex] = file;
}

void FATDriver::FATDirectory::ForgetOpenFile(uint32_t index) noexcept {
    openFiles_.erase(index);
}

void FATDriver::FATDirectory::AdoptOpenFile(FATFile* file, uint32_t index) {
    file->set_entry_index(index);
    openFiles_[index] = file;
}

FileSystemDriver::IteratorObject* FATDriver::FATDirectory::CreateIterator() {
    return new FATIterator(*this);
}

FileSystemDriver::IteratorObject* FATDriver::FATDirectory::FindEntry(const UString& name) {
    return new FATIterator(*this, FindByName(name));
}

FileSystemDriver::IteratorObject* FATDriver::FATDirectory::FindEntryByIdentifier(
    const file_identifier& id) {
    return new FATIterator(*this, FindByShortName(IdentifierBytes(id)));
}

uint32_t FATDriver::FATDirectory::LookupDirectory(const UString& name) {
    const FatFormat::DirEntry entry = GetEntry(FindByName(name));
    if ((entry.Attributes() & FatFormat::kDirectory) == 0) {
        throw Common::Error(kNotDirectoryTag, file_error::open);
    }
    const uint32_t cluster = GetFirstCluster(entry);
    // A directory's id is its first cluster, and the root is always 0. A FAT32 entry that names
    // the root by its real cluster is mapped to 0 too, so that the root is not loaded as a second
    // directory under another id.
    return cluster == fat_.root_cluster() ? 0 : cluster;
}

FileSystemDriver::FileObject* FATDriver::FATDirectory::OpenFile(const UString& name) {
    return GetOpenFile(FindByName(name));
}

FileSystemDriver::FileObject* FATDriver::FATDirectory::OpenFileAt(IteratorObject& entry) {
    auto* iterator = dynamic_cast<FATIterator*>(&entry);
    // An iterator is good only for the directory that made it, since its index means nothing in
    // another one. One that has run past the last entry is refused as well.
    if (iterator == nullptr || &iterator->directory() != this || iterator->index() >= entryCount_) {
        throw Common::Error(kIteratorTag, file_error::open);
    }
    return GetOpenFile(iterator->index());
}

FileSystemDriver::FileObject* FATDriver::FATDirectory::OpenFileByIdentifier(
    const file_identifier& id) {
    return GetOpenFile(FindByShortName(IdentifierBytes(id)));
}

// Creates the file, or empties an existing one that is not open. The entry and its name slots are
// reused in the second case.
FileSystemDriver::FileObject* FATDriver::FATDirectory::CreateFile(const UString& name) {
    uint32_t index = LookUpName(name);
    if (index != kNotFound) {
        if (FindOpenFile(index) != nullptr) {
            throw Common::Error(kCreateOpenTag, file_error::create);
        }
        // A directory or label is refused before anything changes.
        const uint8_t attributes = GetEntry(index).Attributes();
        if ((attributes & (FatFormat::kDirectory | FatFormat::kVolumeLabel)) != 0) {
            throw Common::Error(kCreateKindTag, file_error::open);
        }
    } else {
        index = AddEntry(name, kNotFound);
    }
    FATFile* file = GetOpenFile(index);
    try {
        file->SetSize(0);
    } catch (...) {
        // No open object existed for this entry before the call, so the one deleted here was made
        // by GetOpenFile above and nobody else holds it.
        delete file;
        throw;
    }
    return file;
}

void FATDriver::FATDirectory::RemoveFile(const UString& name) {
    const uint32_t index = FindByName(name);
    const FatFormat::DirEntry entry = GetEntry(index);
    if ((entry.Attributes() & FatFormat::kDirectory) != 0) {
        throw Common::Error(kRemoveDirectoryTag, file_error::remove);
    }
    if (FindOpenFile(index) != nullptr) {
        throw Common::Error(kRemoveOpenTag, file_error::create);
    }
    PrepareModify();
    // The chain is freed while the entry still holds its first cluster. FreeChain walks the whole
    // chain before it changes anything, so a looping chain throws here and the entry stays in
    // place. An empty file has cluster 0, for which nothing is freed.
    fat_.FreeChain(GetFirstCluster(entry));
    RemoveEntry(index);
}

void FATDriver::FATDirectory::RemoveDirectory(const UString& name) {
    const uint32_t index = FindByName(name);
    if (FindOpenFile(index) != nullptr) {
        throw Common::Error(kRemoveDirectoryOpenTag, file_error::create);
    }
    PrepareModify();
    fat_.FreeChain(GetFirstCluster(GetEntry(index)));
    RemoveEntry(index);
}

void FATDriver::FATDirectory::MakeDirectory(const UString& name) {
    if (LookUpName(name) != kNotFound) {
        throw Common::Error(kMakeExistsTag, file_error::exists);
    }
    PrepareModify();
    // The cluster is filled before an entry points to it. If AddEntry fails, for instance because
    // a fixed root is full, the handler gives the cluster back. By then the block reference has
    // gone out of scope, so FreeChain can discard the block.
    const uint32_t cluster = fat_.AllocateCluster();
    try {
        BlockRef block =
            fat_.GetBlock(fat_.ClusterBlock(cluster), fat_.sectors_per_cluster(), true);
        std::memset(block.Data(), 0, fat_.cluster_bytes());
        const FatFormat::DirEntry dot{block.Data()};
        const FatFormat::DirEntry dotDot{block.Data() + FatFormat::kEntrySize};
        std::memcpy(dot.Name(), ".          ", 11);
        dot.SetAttributes(FatFormat::kDirectory);
        dot.SetCluster(cluster);
        std::memcpy(dotDot.Name(), "..         ", 11);
        dotDot.SetAttributes(FatFormat::kDirectory);
        // The parent's id is stored as it is, so a directory directly under the root gets 0 in
        // "..", as the FAT format demands even on FAT32.
        dotDot.SetCluster(id());
        block.SetDirty();
        const uint32_t index = AddEntry(name, kNotFound);
        const FatFormat::DirEntry entry = GetEntry(index);
        entry.SetAttributes(FatFormat::kDirectory);
        entry.SetCluster(cluster);
        MarkEntryDirty(index);
    } catch (...) {
        fat_.FreeChain(cluster);
        throw;
    }
}

// The new entry is added before the old one is removed, so a failure in AddEntry leaves the file
// under its old name. The cast is unchecked and cluster numbers are carried over, so the target
// must be a directory of the same volume. An open file can be renamed in place but not moved, as
// its object belongs to this directory.
void FATDriver::FATDirectory::Rename(const UString& oldName, DirectoryObject& targetObject,
                                     const UString& newName) {
    auto& target = static_cast<FATDirectory&>(targetObject);
    const bool same = &target == this;
    const uint32_t index = FindByName(oldName);
    if (!same && FindOpenFile(index) != nullptr) {
        throw Common::Error(kRenameOpenTag, file_error::rename);
    }
    const uint32_t existing = target.LookUpName(newName);
    // Finding the entry itself is no conflict, which allows a rename that changes only the case,
    // such as "Readme" to "README".
    if (existing != kNotFound && !(same && existing == index)) {
        throw Common::Error(kRenameExistsTag, file_error::exists);
    }
    const FatFormat::DirEntry source = GetEntry(index);
    const bool isDirectory = (source.Attributes() & FatFormat::kDirectory) != 0;
    FATDirectory* moved = nullptr;
    std::unique_ptr<DirectoryHold> movedHold;
    if (!same && isDirectory) {
        const uint32_t cluster = GetFirstCluster(source);
        // The moved directory is loaded and held before any change, because its ".." must name the
        // new parent afterwards. If it is damaged, the load throws while both directories are
        // still untouched.
        moved = &fat_.Directory(cluster == fat_.root_cluster() ? 0 : cluster);
        movedHold = std::make_unique<DirectoryHold>(*moved);
    }
    PrepareModify();
    uint8_t copy[32];
    std::memcpy(copy, source.bytes, sizeof copy);
    const uint32_t newIndex = target.AddEntry(newName, same ? index : kNotFound);
    const FatFormat::DirEntry entry = target.GetEntry(newIndex);
    // The attributes and bytes 13 to 31 (times, cluster, size) come from the old entry and replace
    // the fresh time stamps. The name and byte 12, the case flags, are left out because they
    // belong to the new name.
    std::memcpy(entry.bytes + FatFormat::DirEntry::kAttributesAt,
                copy + FatFormat::DirEntry::kAttributesAt, 1);
    std::memcpy(entry.bytes + FatFormat::DirEntry::kCreationCentiAt,
                copy + FatFormat::DirEntry::kCreationCentiAt, 32 - 13);
    target.MarkEntryDirty(newIndex);
    RemoveEntry(index);
    if (same) {
        RenumberOpenFile(index, newIndex);
    }
    if (moved != nullptr) {
        const FatFormat::DirEntry dotDot = moved->GetEntry(1);
        dotDot.SetCluster(target.id());
        moved->MarkEntryDirty(1);
    }
}

void FATDriver::FATDirectory::MakeLink(const UString& existingName, DirectoryObject& target,
                                       const UString& newName) {
    throw Common::Error(kLinkTag, file_error::not_supported);
}

void FATDriver::FATDirectory::MakeSymlink(const UString& name, const UString& target) {
    throw Common::Error(kSymlinkTag, file_error::not_supported);
}

void FATDriver::FATDirectory::SetAttributes(const UString& name, uint32_t attributes) {
    const uint32_t index = FindByName(name);
    const FatFormat::DirEntry entry = GetEntry(index);
    // Only read-only, hidden, system and archive (0x27) can be set; the directory and label bits
    // keep their values. An entry of 0x30 with a request of 0x01 becomes 0x10 | 0x01 = 0x11. A
    // request that changes nothing returns without a write test.
    const uint8_t updated = static_cast<uint8_t>((entry.Attributes() & 0xD8) | (attributes & 0x27));
    if (updated == entry.Attributes()) {
        return;
    }
    PrepareModify();
    entry.SetAttributes(updated);
    MarkEntryDirty(index);
}

// Moves one or two root files to entries 0 and 1 and shifts the others back to make room, keeping
// their order. The moved files keep only their short names. Without a second name, i2 equals i1
// and one entry is moved.
void FATDriver::MakeFirstFiles(const char16_t* firstName, const char16_t* secondName) {
    if (firstName == nullptr) {
        throw FileNotFound(kFirstMissingTag);
    }
    FATDirectory& root = Directory(0);
    DirectoryHold hold(root);
    const auto find = [&root](const char16_t* name) {
        uint8_t raw[11];
        if (!MakeExactShortName(UString(name), raw)) {
            throw FileNotFound(kFirstNot83Tag);
        }
        return root.FindByShortName(raw);
    };
    const uint32_t i1 = find(firstName);
    const uint32_t i2 = secondName != nullptr ? find(secondName) : i1;
    if (i1 == 0 && i2 < 2) {
        return;
    }
    root.PrepareModify();
    FATFile* firstFile = root.FindOpenFile(i1);
    FATFile* secondFile = i2 != i1 ? root.FindOpenFile(i2) : nullptr;
    // The taken files leave the map before the shift, because the shift may renumber other open
    // files to these same indices. They are entered again once entries 0 and 1 are filled.
    root.ForgetOpenFile(i1);
    root.ForgetOpenFile(i2);
    uint8_t taken[2][32];
    root.TakeEntry(i1, taken[0]);
    uint32_t n = 1;
    if (i2 != i1) {
        root.TakeEntry(i2, taken[1]);
        n = 2;
    }
    // Finds the n-th deleted slot, the last one the shift needs. Taking the entries has just
    // deleted at least n slots, so the search succeeds.
    uint32_t k = 0;
    for (uint32_t deleted = 0; k < root.entry_count(); ++k) {
        if (root.GetEntry(k).Deleted() && ++deleted == n) {
            break;
        }
    }
    uint32_t place = k;
    // Live entries below k move up from the back, so each lands on a slot already vacated. With n
    // = 2 and slots 3 and 5 deleted, k is 5: entry 4 goes to 5, and 2, 1 and 0 go to 4, 3 and 2,
    // which frees 0 and 1. Long-name slots stay in order before their short entry.
    for (uint32_t j = k; j-- > 0;) {
        const FatFormat::DirEntry entry = root.GetEntry(j);
        if (entry.Deleted()) {
            continue;
        }
        if (place != j) {
            std::memcpy(root.GetEntry(place).bytes, entry.bytes, FatFormat::kEntrySize);
            root.RenumberOpenFile(j, place);
        }
        --place;
    }
    for (uint32_t t = 0; t < n; ++t) {
        std::memcpy(root.GetEntry(t).bytes, taken[t], FatFormat::kEntrySize);
    }
    root.MarkEntriesDirty(0, k);
    // The taken entries' open files follow them to entries 0 and 1.
    if (firstFile != nullptr) {
        root.AdoptOpenFile(firstFile, 0);
    }
    if (secondFile != nullptr) {
        root.AdoptOpenFile(secondFile, 1);
    }
}
