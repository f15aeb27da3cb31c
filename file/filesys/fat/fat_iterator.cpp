// The iterator over the live entries of a FAT directory.
#include "common/file/file_object.h"
#include "file/filesys/fat/fat_names.h"
#include "file/filesys/fat/fat_objects.h"

namespace {

// Walks a FATDirectory by entry index and answers queries about the entry it stands on. Advance
// moves to the next live entry and drops the two cached names, which GetName and GetShortName fill
// again on first use. Once the entries run out the index is kNoEntry, and the getters return a
// fixed value (null, 0, hidden or all ones) instead of raising. The directory stays referenced for
// as long as the iterator exists.
constexpr uint64_t kEndTag = 0x4641540500000001ull;

}  // namespace

// The start index 0xFFFFFFFF differs from kNoEntry (0xFFFFFFFE): Advance adds one, wraps to 0 and
// so begins at the first entry.
FATDriver::FATIterator::FATIterator(FATDirectory& directory)
    : directory_(directory), index_(0xFFFFFFFF) {
    directory_.AddRef();
    try {
        Advance();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the reference is given back
        // here. A directory without live entries takes this path.
        directory_.DropRef();
        throw;
    }
}

// Takes the index as given, without a search; one at or beyond entry_count() leaves the iterator
// on no entry.
FATDriver::FATIterator::FATIterator(FATDirectory& directory, uint32_t index)
    : directory_(directory), index_(index) {
    directory_.AddRef();
}

FATDriver::FATIterator::~FATIterator() {
    directory_.DropRef();
}

void FATDriver::FATIterator::Advance() {
    haveName_ = false;
    haveShortName_ = false;
    name_.clear();
    shortName_.clear();
    uint32_t i = index_ == kNoEntry ? directory_.entry_count() : index_ + 1;
    for (; i < directory_.entry_count(); ++i) {
        const FatFormat::DirEntry entry = directory_.GetEntry(i);
        if (entry.End()) {
            break;
        }
        // The first-byte test leaves out the "." and ".." entries of a subdirectory.
        if (entry.Live() && entry.First() != '.') {
            index_ = i;
            return;
        }
    }
    // Set before raising, so that a further Advance raises end_of_file again.
    index_ = kNoEntry;
    throw Common::Error(kEndTag, file_error::end_of_file);
}

file_identifier* FATDriver::FATIterator::GetIdentifier() {
    if (!OnEntry()) {
        return nullptr;
    }
    const FatFormat::DirEntry entry = directory_.GetEntry(index_);
    const bool isDirectory = (entry.Attributes() & FatFormat::kDirectory) != 0;
    return new the_identifier(isDirectory ? GetName() : nullptr, entry.Name(), 11);
}

// The pointer leads into name_, so it holds only until the next Advance or the iterator's end.
const char16_t* FATDriver::FATIterator::GetName() {
    if (!OnEntry()) {
        return nullptr;
    }
    if (!haveName_) {
        if (directory_.ReadLongName(index_, name_) == 0) {
            ShortNameToString(directory_.GetEntry(index_), name_);
        }
        haveName_ = true;
    }
    return name_.c_str();
}

const char16_t* FATDriver::FATIterator::GetShortName() {
    if (!OnEntry()) {
        return nullptr;
    }
    if (!haveShortName_) {
        ShortNameToString(directory_.GetEntry(index_), shortName_);
        haveShortName_ = true;
    }
    return shortName_.c_str();
}

uint64_t FATDriver::FATIterator::GetSize() {
    return OnEntry() ? directory_.GetEntry(index_).Size() : 0;
}

uint64_t FATDriver::FATIterator::GetAllocatedSize() {
    if (!OnEntry()) {
        return 0;
    }
    FATDriver& fat = directory_.fat();
    const FatFormat::DirEntry entry = directory_.GetEntry(index_);
    const uint64_t clusterBytes = fat.cluster_bytes();
    if ((entry.Attributes() & FatFormat::kDirectory) == 0) {
        // Rounds up to whole clusters: 5000 bytes in 4096-byte clusters give 9095 / 4096 = 2
        // clusters, 8192 bytes. An empty file gives 0.
        return (uint64_t{entry.Size()} + clusterBytes - 1) / clusterBytes * clusterBytes;
    }
    // FAT keeps no size in a directory's entry, so its clusters are counted along the chain.
    return fat.ChainLength(directory_.GetFirstCluster(entry)) * clusterBytes;
}

uint32_t FATDriver::FATIterator::GetType() {
    if (!OnEntry()) {
        return 0;
    }
    return (directory_.GetEntry(index_).Attributes() & FatFormat::kDirectory) != 0 ? 0x80 : 0;
}

uint64_t FATDriver::FATIterator::GetModificationTime() {
    if (!OnEntry()) {
        return 0;
    }
    const FatFormat::DirEntry entry = directory_.GetEntry(index_);
    return static_cast<uint64_t>(FatTimeToMilliseconds(entry.U16(FatFormat::DirEntry::kWriteDateAt),
                                                       entry.U16(FatFormat::DirEntry::kWriteTimeAt),
                                                       0));
}

uint64_t FATDriver::FATIterator::GetCreationTime() {
    if (!OnEntry()) {
        return 0;
    }
    const FatFormat::DirEntry entry = directory_.GetEntry(index_);
    return static_cast<uint64_t>(FatTimeToMilliseconds(
        entry.U16(FatFormat::DirEntry::kCreationDateAt),
        entry.U16(FatFormat::DirEntry::kCreationTimeAt), entry.CreationCenti()));
}

// FAT stores only a date for the last access, so the result is midnight of that day.
uint64_t FATDriver::FATIterator::GetAccessTime() {
    if (!OnEntry()) {
        return 0;
    }
    const FatFormat::DirEntry entry = directory_.GetEntry(index_);
    return static_cast<uint64_t>(
        FatTimeToMilliseconds(entry.U16(FatFormat::DirEntry::kAccessDateAt), 0, 0));
}

bool FATDriver::FATIterator::IsHidden() {
    return !OnEntry() || (directory_.GetEntry(index_).Attributes() & FatFormat::kHidden) != 0;
}

uint64_t FATDriver::FATIterator::GetEntryId() {
    return OnEntry() ? directory_.EntryPosition(index_) : 0;
}

uint32_t FATDriver::FATIterator::GetAttributes() {
    return OnEntry() ? directory_.GetEntry(index_).Attributes() : 0xFFFFFFFFu;
}
