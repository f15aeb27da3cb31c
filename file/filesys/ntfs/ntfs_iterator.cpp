/*
 * Walks the entries of one directory index and answers questions about the current entry. Capture
 * copies that entry's bytes together with the index's change count. Advance compares the count,
 * then either steps the live walk or starts a new one after the copied key, so the index may
 * change between calls. Name, size, time and attribute getters read the copy, while short name,
 * security descriptor and link count are asked of the directory with the copied entry. Reaching
 * the end is raised as end_of_file, not returned.
 */
#include <cstring>

#include "common/file/file_identifier.h"
#include "common/file/file_type.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_objects.h"

namespace ntfs {
namespace {

constexpr uint64_t kTag = 0x4E54460F00000000ull;
// This value has the kNameSurrogate bit set as well, so GetType must test for it first; otherwise
// a linked directory would give 0x96 instead of 0x97.
constexpr uint32_t kSymlinkTag = 0xA000000C;
constexpr uint32_t kNameSurrogate = 0x20000000;

}  // namespace

NTFSIterator::NTFSIterator(NTFSDirectory& directory, const UString& start, bool skipHidden)
    : directory_(directory), skipHidden_(skipHidden) {
    // Taken before anything can raise. The destructor does not run when a constructor throws, so
    // the catch block has to give the reference back itself.
    directory_.AddRef();
    try {
        IndexTree& index = directory_.GetIndex(false);
        if (!start.empty()) {
            walk_ = directory_.FindName(start);
            Capture();
            if (skipHidden_ && IsHiddenEntry(entry())) {
                Raise(kTag | 1, file_error::not_found);
            }
        } else {
            walk_ = std::make_unique<IndexTree::Iterator>(index);
            if (!walk_->Advance()) {
                Raise(kTag | 2, file_error::end_of_file);
            }
            Capture();
            while (skipHidden_ && IsHiddenEntry(entry())) {
                if (!walk_->Advance()) {
                    Raise(kTag | 3, file_error::end_of_file);
                }
                Capture();
            }
        }
    } catch (...) {
        walk_.reset();
        directory_.DropRef();
        throw;
    }
}

NTFSIterator::~NTFSIterator() {
    // The walk goes before the reference, because it was built on the directory's index.
    walk_.reset();
    directory_.DropRef();
}

void NTFSIterator::Capture() {
    const uint8_t* e = walk_->entry();
    current_.assign(e, e + IndexEntry::Length(e));
    changes_ = directory_.GetIndex(false).changes();
}

void NTFSIterator::Advance() {
    // A pointer from GetName is good only until here.
    haveName_ = false;
    name_.clear();
    for (;;) {
        if (!walk_) {
            Raise(kTag | 4, file_error::end_of_file);
        }
        IndexTree& index = directory_.GetIndex(false);
        bool more = false;
        if (index.changes() != changes_) {
            // The nodes changed under the walk: it goes on after the current entry's key.
            walk_ = std::make_unique<IndexTree::Iterator>(index);
            more = walk_->SeekAfter(Key(), IndexEntry::KeyLength(entry()));
        } else {
            more = walk_->Advance();
        }
        if (!more) {
            // Dropping the walk makes the end final: later calls raise at the top of the loop,
            // even if entries have been added since.
            walk_.reset();
            Raise(kTag | 5, file_error::end_of_file);
        }
        // A hidden entry is captured too, so the next round compares and seeks from it and not
        // from the last visible one.
        Capture();
        if (!skipHidden_ || !IsHiddenEntry(entry())) {
            return;
        }
    }
}

file_identifier* NTFSIterator::GetIdentifier() {
    return new the_identifier(GetName());
}

const char16_t* NTFSIterator::GetName() {
    if (!haveName_) {
        name_ = EntryName(entry());
        haveName_ = true;
    }
    return name_.c_str();
}

uint64_t NTFSIterator::GetSize() {
    return Get<uint64_t>(Key(), filename::kDataSize);
}

uint64_t NTFSIterator::GetAllocatedSize() {
    return Get<uint64_t>(Key(), filename::kAllocatedSize);
}

uint32_t NTFSIterator::GetType() {
    const uint32_t attributes = Get<uint32_t>(Key(), filename::kAttributes);
    // Counts only under kAttrReparsePoint; NTFS uses the same bytes for the extended attribute
    // size otherwise.
    const uint32_t reparse = Get<uint32_t>(Key(), filename::kReparse);
    const bool directory = (attributes & kAttrIndexed) != 0;
    if ((attributes & kAttrReparsePoint) != 0) {
        if (reparse == kSymlinkTag) {
            return directory ? 0x97 : 0x05;
        }
        // Tag 0xA0000003 has the surrogate bit and gives 0x96; 0x80000013 lacks it and stays a
        // plain directory, 0x80.
        if (directory) {
            return (reparse & kNameSurrogate) != 0 ? 0x96 : 0x80;
        }
        return 0;
    }
    return directory ? 0x80 : 0;
}

uint64_t NTFSIterator::GetModificationTime() {
    return static_cast<uint64_t>(
        MillisecondsFromNtfsTime(Get<uint64_t>(Key(), filename::kModification)));
}

uint64_t NTFSIterator::GetCreationTime() {
    return static_cast<uint64_t>(
        MillisecondsFromNtfsTime(Get<uint64_t>(Key(), filename::kCreation)));
}

uint64_t NTFSIterator::GetAccessTime() {
    return static_cast<uint64_t>(MillisecondsFromNtfsTime(Get<uint64_t>(Key(), filename::kAccess)));
}

bool NTFSIterator::IsHidden() {
    return (Get<uint32_t>(Key(), filename::kAttributes) & kAttrHidden) != 0;
}

// The whole 64-bit reference, with the sequence number in its top 16 bits, so a reused record gets
// a different id.
uint64_t NTFSIterator::GetEntryId() {
    return Get<uint64_t>(entry(), indexentry::kReference);
}

const char16_t* NTFSIterator::GetShortName() {
    try {
        shortName_ = directory_.GetShortNameOfEntry(entry());
    } catch (const Common::Error&) {
        // A failed lookup looks the same to the caller as an entry without a short name.
        return nullptr;
    }
    return shortName_.c_str();
}

uint32_t NTFSIterator::GetAttributes() {
    uint32_t attributes = Get<uint32_t>(Key(), filename::kAttributes);
    if ((attributes & kAttrIndexed) != 0) {
        attributes = (attributes & ~kAttrIndexed) | kAttrDirectoryBit;
    }
    return attributes;
}

// Hands over a heap copy through `word`, which the caller must free with delete[], and returns its
// size. An empty descriptor gives a null block and 0.
uint32_t NTFSIterator::GrsqRequest(uintptr_t* word) {
    const std::vector<uint8_t> descriptor = directory_.GetEntrySecurityDescriptor(entry());
    uint8_t* block = nullptr;
    if (!descriptor.empty()) {
        block = new uint8_t[descriptor.size()];
        std::memcpy(block, descriptor.data(), descriptor.size());
    }
    if (word != nullptr) {
        *word = reinterpret_cast<uintptr_t>(block);
    } else {
        delete[] block;
    }
    return block == nullptr ? 0 : static_cast<uint32_t>(descriptor.size());
}

uint32_t NTFSIterator::GetLinkCount() {
    return directory_.CountLinks(entry());
}

}  // namespace ntfs
