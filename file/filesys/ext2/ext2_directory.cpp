/*
 * Reads and changes the entries of an ext2 directory. LoadIndex walks blocks not yet seen and
 * fills a name-ordered index, separate slots for "." and "..", and one free-space hint per block.
 * Lookups and listing go by the index, while a change is written to the block first and to the
 * index, slots and hints afterwards, so a method must call LoadIndex before it relies on them.
 * AddEntry and RemoveEntry build on LinkName and UnlinkName, which change a name together with its
 * target's link count. One cursor into the index is shared by lookup and listing and is reset when
 * an entry goes.
 */
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"

namespace roziri_ext2 {
namespace {

// The tags go to Raise beside the error code and tell apart failures that share one, such as the
// different ways a directory can be corrupted.
constexpr uint64_t kSizeTag = 0x4558320800000001ull;
constexpr uint64_t kHoleOffsetTag = 0x4558320800000002ull;
constexpr uint64_t kRecordTag = 0x4558320800000003ull;
constexpr uint64_t kBoundaryTag = 0x4558320800000004ull;
constexpr uint64_t kLinkLimitTag = 0x4558320800000005ull;
constexpr uint64_t kLookupTag = 0x4558320800000006ull;
constexpr uint64_t kUnlinkTag = 0x4558320800000007ull;
constexpr uint64_t kEndTag = 0x4558320800000008ull;
constexpr uint64_t kNameTag = 0x4558320800000009ull;
constexpr uint64_t kExistsTag = 0x455832080000000Aull;
constexpr uint64_t kOffsetTag = 0x455832080000000Bull;
constexpr uint64_t kDirectorySizeTag = 0x455832080000000Cull;

const UString kDot = u".";
const UString kDotDot = u"..";

// One checked record of a block.
struct Record {
    uint32_t offset;
    DirEntryHeader header;
    // Points into the block's own buffer and is not terminated, so it may be used only while the
    // block is held and only together with a length.
    const uint8_t* name;

    // Bytes a new entry could take from this record: all of an unused one, or the tail behind the
    // name of a used one. A used record of 1012 bytes with a one-byte name needs 12 itself and
    // offers 1000. The subtraction cannot wrap because WalkRecords has compared the two lengths
    // first.
    [[nodiscard]] uint32_t FreeSpace() const noexcept {
        const uint32_t length = header.rec_len();
        return header.inode() == 0 ? length : length - DirRecordLength(header.name_len());
    }
    // The name bytes inside the record: an unused record's name length is not checked against
    // its length, and may reach past the block.
    [[nodiscard]] uint32_t NameBytes() const noexcept {
        // An unused record of 12 bytes that claims a 200-byte name yields 4 here, the bytes left
        // behind the 8-byte header.
        return std::min<uint32_t>(header.name_len(), header.rec_len() - DirEntryHeader::kSize);
    }
};

// Walks the records of a block, each checked before `visit` sees it: a length of 0, not a
// multiple of 4, shorter than the header or the entry it holds, or running past the block's end
// is a damaged block.
template <typename Visit>
void WalkRecords(const uint8_t* data, uint32_t blockSize, Visit&& visit) {
    for (uint32_t offset = 0; offset < blockSize;) {
        Record record{offset, {}, data + offset + DirEntryHeader::kSize};
        // Tested before the copy below, which would otherwise read past the block when a record
        // ends 4 bytes before its end.
        if (blockSize - offset < DirEntryHeader::kSize) {
            Raise(kRecordTag, file_error::corrupted);
        }
        std::memcpy(record.header.bytes.data(), data + offset, DirEntryHeader::kSize);
        const uint32_t length = record.header.rec_len();
        // A length of 0 would keep the loop at the same offset forever. Since no length exceeds
        // what is left, a full walk ends exactly at blockSize.
        if (length < DirEntryHeader::kSize || length % 4 != 0 || length > blockSize - offset ||
            (record.header.inode() != 0 && length < DirRecordLength(record.header.name_len()))) {
            Raise(kRecordTag, file_error::corrupted);
        }
        // A visitor that returns false ends the walk, and the records behind that point stay
        // unchecked.
        if (!visit(record)) {
            return;
        }
        offset += length;
    }
}

// Copies the fixed fields only; callers copy the name themselves, bounded by NameBytes.
void CopyHeader(const DirEntryHeader& header, ext2InodeDirImpl::Entry& entry) {
    entry.inode = header.inode();
    entry.recLen = header.rec_len();
    entry.nameLen = header.name_len();
    entry.fileType = header.file_type();
}

}  // namespace

// cursor_ starts as index_.end(), so index_ must be declared before it in the class. No block is
// read here. A size that is not a whole number of blocks is refused because all positions are
// computed from whole blocks.
ext2InodeDirImpl::ext2InodeDirImpl(ext2Driver& driver, uint32_t number)
    : ext2InodeImpl(driver, number), cursor_(index_.end()) {
    if (GetSize() % super_->blockSize() != 0) {
        Raise(kSizeTag, file_error::corrupted);
    }
}

bool ext2InodeDirImpl::HasBlockData() const {
    return true;
}

// Fills in the name, its length and the smallest record length that holds it. The inode and file
// type are left to the caller, and InsertEntry later widens the record to the space it really
// takes.
void ext2InodeDirImpl::EncodeName(const ext2NameConverter& names, const UString& name,
                                  Entry& entry) {
    if (name.empty() || name.find(u'\0') != UString::npos || name.find(u'/') != UString::npos) {
        Raise(kNameTag, file_error::create);
    }
    std::memset(entry.name, 0, sizeof entry.name);
    const uint32_t length = names.ConvertFromUnicode(name, entry.name, kMaxNameLength);
    // A converter may substitute what it cannot represent; only a name that comes back as it
    // went in is stored, so that two names never share one record.
    UString back;
    if (length == 0 || !names.ConvertToUnicode(entry.name, length, back) || back != name) {
        Raise(kNameTag, file_error::create);
    }
    entry.nameLen = static_cast<uint8_t>(length);
    entry.recLen = static_cast<uint16_t>(DirRecordLength(length));
}

UString ext2InodeDirImpl::DecodeName(const char* bytes, uint32_t length) const {
    UString name;
    if (driver_->nameConverter().ConvertToUnicode(bytes, length, name)) {
        return name;
    }
    // Bytes the code page does not take stay reachable one unit per byte.
    name.clear();
    for (uint32_t i = 0; i < length; ++i) {
        // The cast through uint8_t keeps a byte such as 0xFF at 0x00FF; a signed char would extend
        // to 0xFFFF.
        name.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i])));
    }
    return name;
}

// hints_ has one element per indexed block, so its size is also the next block to read, and a
// repeated call does no work until the directory grows. If a block is damaged, those before it
// stay indexed and the next call starts again at the damaged one.
void ext2InodeDirImpl::LoadIndex() {
    const uint32_t blockSize = super_->blockSize();
    const uint64_t blocks = BlockCount();
    // A slot stores its position as a 32-bit byte offset, block times block size plus offset,
    // which must not wrap.
    if (blocks * blockSize > UINT32_MAX) {
        Raise(kDirectorySizeTag, file_error::corrupted);
    }
    for (uint32_t b = static_cast<uint32_t>(hints_.size()); b < blocks; ++b) {
        if (MapBlock(b) == 0) {
            // A hole reads as one unused record over the block; it is made real only when an
            // entry goes there.
            hints_.push_back(static_cast<uint16_t>(std::min<uint32_t>(blockSize, 0xFFFF)));
            continue;
        }
        const FileSystemDriver::BlockRef ref = GetBlockForRead(b);
        // The block is checked whole before anything of it enters the index.
        std::vector<std::pair<UString, Slot>> found;
        // The largest single gap counts, not the sum, because an entry has to fit into one record.
        uint32_t largest = 0;
        WalkRecords(ref.Data(), blockSize, [&](const Record& record) {
            largest = std::max(largest, record.FreeSpace());
            if (record.header.inode() != 0) {
                found.emplace_back(DecodeName(reinterpret_cast<const char*>(record.name),
                                              record.header.name_len()),
                                   Slot{record.header.inode(), b * blockSize + record.offset});
            }
            return true;
        });
        // "." and ".." stay out of index_, so listing, Lookup and IsEmpty do not see them.
        for (auto& [name, slot] : found) {
            if (name == kDot) {
                dot_ = slot;
            } else if (name == kDotDot) {
                dotDot_ = slot;
            } else {
                index_.emplace(std::move(name), slot);
            }
        }
        // Pushed last, since it marks the block as done. The cap at 0xFFFF fits the 16-bit hint
        // and can only understate the space.
        hints_.push_back(static_cast<uint16_t>(std::min<uint32_t>(largest, 0xFFFF)));
    }
}

// Returns the record that starts exactly at the offset. Only the chain of lengths tells where
// records start, so the walk begins at the front of the block. Reading a hole at offset 0 writes:
// the block becomes real, with one unused record over it.
ext2InodeDirImpl::Entry ext2InodeDirImpl::ReadEntry(uint32_t block, uint32_t offset) {
    const uint32_t blockSize = super_->blockSize();
    Entry entry;
    if (offset > blockSize - DirEntryHeader::kSize || offset % 4 != 0) {
        Raise(kOffsetTag, file_error::corrupted);
    }
    if (MapBlock(block) != 0) {
        const FileSystemDriver::BlockRef ref = GetBlockForRead(block);
        bool seen = false;
        WalkRecords(ref.Data(), blockSize, [&](const Record& record) {
            if (record.offset != offset) {
                // Goes on while records lie before the offset. Once one lies past it, the offset
                // points into the middle of a record and is refused below.
                return record.offset < offset;
            }
            CopyHeader(record.header, entry);
            std::memcpy(entry.name, record.name, record.NameBytes());
            seen = true;
            return false;
        });
        if (!seen) {
            Raise(kBoundaryTag, file_error::corrupted);
        }
        return entry;
    }
    if (offset != 0) {
        Raise(kHoleOffsetTag, file_error::corrupted);
    }
    const FileSystemDriver::BlockRef ref = GetBlockForWrite(block);
    // Here and in the other writers, PrepareWrite comes before the first changed byte and SetDirty
    // after the last.
    driver_->PrepareWrite(ref);
    // Zeroes leave the inode at 0, which marks the record unused, so only its length has to be
    // set.
    std::memset(ref.Data(), 0, blockSize);
    entry.recLen = static_cast<uint16_t>(blockSize);
    little_endian::PutLe16(ref.Data() + DirEntryHeader::kRecLen, entry.recLen);
    ref.SetDirty();
    TouchMtime();
    return entry;
}

// Clears and rewrites the whole range of entry.recLen bytes. It does not check that the offset is
// a record boundary or what lies in the range, so the caller must own all of it.
void ext2InodeDirImpl::WriteEntry(uint32_t block, uint32_t offset, const Entry& entry) {
    const uint32_t blockSize = super_->blockSize();
    // The offset is compared with the block size first, so that the subtraction after it cannot
    // wrap.
    if (entry.recLen < DirRecordLength(entry.nameLen) || offset > blockSize ||
        entry.recLen > blockSize - offset) {
        Raise(kRecordTag, file_error::corrupted);
    }
    const FileSystemDriver::BlockRef ref = GetBlockForWrite(block);
    driver_->PrepareWrite(ref);
    uint8_t* at = ref.Data() + offset;
    std::memset(at, 0, entry.recLen);
    little_endian::PutLe32(at + DirEntryHeader::kInode, entry.inode);
    little_endian::PutLe16(at + DirEntryHeader::kRecLen, entry.recLen);
    at[DirEntryHeader::kNameLen] = entry.nameLen;
    at[DirEntryHeader::kFileType] = entry.fileType;
    std::memcpy(at + DirEntryHeader::kSize, entry.name, entry.nameLen);
    ref.SetDirty();
    TouchMtime();
    MarkDirty();
}

// Puts the entry into the first record with room and returns its byte position in the directory.
// The caller must have run LoadIndex, because only blocks with a hint are searched, and must enter
// the position in the index itself.
uint32_t ext2InodeDirImpl::InsertEntry(Entry entry) {
    const uint32_t blockSize = super_->blockSize();
    const uint32_t needed = DirRecordLength(entry.nameLen);
    for (uint32_t b = 0; b < hints_.size(); ++b) {
        if (hints_[b] < needed) {
            continue;
        }
        // A hole has no records to walk, so it is first turned into one unused record.
        if (MapBlock(b) == 0) {
            (void)ReadEntry(b, 0);
        }
        const FileSystemDriver::BlockRef ref = GetBlockForRead(b);
        // The records are read first and changed afterwards, so that the walk never sees a
        // half-rewritten chain.
        std::vector<Entry> records;
        std::vector<uint32_t> offsets;
        WalkRecords(ref.Data(), blockSize, [&](const Record& record) {
            Entry e;
            CopyHeader(record.header, e);
            std::memcpy(e.name, record.name, record.NameBytes());
            records.push_back(e);
            offsets.push_back(record.offset);
            return true;
        });
        uint32_t largest = 0;
        bool placed = false;
        uint32_t position = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            Entry& old = records[i];
            const uint32_t free =
                old.inode == 0 ? old.recLen : old.recLen - DirRecordLength(old.nameLen);
            // After the entry is placed, the remaining records are visited only to find the
            // largest gap for the hint.
            if (placed || free < needed) {
                largest = std::max(largest, free);
                continue;
            }
            // An unused record is taken whole with its length, so the chain does not change. A
            // used one is split: in a 1024-byte block with "." at 0 and ".." at 12 with length
            // 1012, the name "abc" goes to 24 with length 1000, ".." shrinks to 12, and the hint
            // becomes 988.
            if (old.inode == 0) {
                entry.recLen = old.recLen;
                WriteEntry(b, offsets[i], entry);
                position = b * blockSize + offsets[i];
            } else {
                const uint32_t kept = DirRecordLength(old.nameLen);
                entry.recLen = static_cast<uint16_t>(old.recLen - kept);
                // The new record is written first: until the old one shrinks, it lies in the
                // old one's free space and is not part of the chain.
                WriteEntry(b, offsets[i] + kept, entry);
                old.recLen = static_cast<uint16_t>(kept);
                WriteEntry(b, offsets[i], old);
                position = b * blockSize + offsets[i] + kept;
            }
            largest = std::max(largest, uint32_t{entry.recLen} - needed);
            placed = true;
        }
        // Set even when nothing was placed, so that a hint that promised too much is corrected.
        hints_[b] = static_cast<uint16_t>(largest);
        if (placed) {
            return position;
        }
    }
    // No room: a new block, written before the size counts it, so that a failure leaves the
    // size as it was. Blocks the failed write left past the size go at the next Store.
    const uint64_t block = BlockCount();
    if ((block + 1) * blockSize > UINT32_MAX) {
        Raise(kDirectorySizeTag, file_error::disk_full);
    }
    entry.recLen = static_cast<uint16_t>(blockSize);
    try {
        WriteEntry(static_cast<uint32_t>(block), 0, entry);
    } catch (const Common::Error&) {
        truncatePending_ = true;
        throw;
    }
    SetSize((block + 1) * blockSize);
    hints_.push_back(static_cast<uint16_t>(blockSize - needed));
    return static_cast<uint32_t>(block * blockSize);
}

// Takes a record out of the chain without touching the index or any link count. The first record
// of a block has no predecessor, so it is only marked unused and keeps its length; any other is
// absorbed by the record before it.
void ext2InodeDirImpl::RemoveEntryAt(uint32_t position) {
    const uint32_t blockSize = super_->blockSize();
    const uint32_t block = position / blockSize;
    const uint32_t offset = position % blockSize;
    if (block >= hints_.size()) {
        Raise(kBoundaryTag, file_error::corrupted);
    }
    const FileSystemDriver::BlockRef ref = GetBlockForRead(block);
    uint32_t freed = 0;
    if (offset == 0) {
        Entry first = ReadEntry(block, 0);
        first.inode = 0;
        driver_->PrepareWrite(ref);
        little_endian::PutLe32(ref.Data() + DirEntryHeader::kInode, 0);
        ref.SetDirty();
        MarkDirty();
        freed = first.recLen;
    } else {
        bool merged = false;
        Entry previous;
        uint32_t previousOffset = 0;
        uint32_t removedLength = 0;
        WalkRecords(ref.Data(), blockSize, [&](const Record& record) {
            // The predecessor is the record that ends where the removed one starts. If no record
            // ends there, the position is not a boundary and nothing is written.
            if (record.offset + record.header.rec_len() == offset) {
                CopyHeader(record.header, previous);
                std::memcpy(previous.name, record.name, record.NameBytes());
                previousOffset = record.offset;
                merged = true;
            } else if (record.offset == offset && merged) {
                removedLength = record.header.rec_len();
                return false;
            }
            return record.offset <= offset;
        });
        if (!merged || removedLength == 0) {
            Raise(kBoundaryTag, file_error::corrupted);
        }
        // A record at 12 with length 12 that absorbs one at 24 with length 1000 gets length 1012.
        // WriteEntry clears that range, so the removed name's bytes go too.
        previous.recLen = static_cast<uint16_t>(previous.recLen + removedLength);
        WriteEntry(block, previousOffset, previous);
        freed = previous.inode == 0 ? previous.recLen
                                    : previous.recLen - DirRecordLength(previous.nameLen);
    }
    // Removal only adds space, so the hint may grow but never shrinks here.
    hints_[block] = static_cast<uint16_t>(std::max<uint32_t>(hints_[block], freed));
    TouchMtime();
}

// Records are changed here without updating a hash index, so its flag is cleared before the first
// change and no reader follows a stale one.
void ext2InodeDirImpl::DropHashIndex() {
    if ((image_.flags() & kIndexFlag) == 0) {
        return;
    }
    MarkDirty();
    image_.set_flags(image_.flags() & ~kIndexFlag);
}

// The name, the link limit and duplicates are checked before anything changes. Then come the
// record, the index or slot, and last the target's link count, so a failed insert leaves the count
// as it was.
void ext2InodeDirImpl::LinkName(ext2InodeImpl& target, const UString& name) {
    LoadIndex();
    Entry entry;
    EncodeName(driver_->nameConverter(), name, entry);
    if (target.image().links_count() >= kMaxLinks) {
        Raise(kLinkLimitTag, file_error::corrupted);
    }
    if (name != kDot && name != kDotDot && index_.count(name) != 0) {
        Raise(kExistsTag, file_error::exists);
    }
    entry.inode = target.number();
    entry.fileType = DirFileType(target.image().mode());
    MarkDirty();
    DropHashIndex();
    const uint32_t position = InsertEntry(entry);
    if (name == kDot) {
        dot_ = Slot{target.number(), position};
    } else if (name == kDotDot) {
        dotDot_ = Slot{target.number(), position};
    } else {
        index_.emplace(name, Slot{target.number(), position});
    }
    MarkDirty();
    target.IncrementLinks();
}

// Reverses LinkName for one name, "." and ".." included, and does not look at what the target
// contains.
void ext2InodeDirImpl::UnlinkName(const UString& name) {
    LoadIndex();
    Slot slot;
    if (name == kDot) {
        slot = dot_;
    } else if (name == kDotDot) {
        slot = dotDot_;
    } else {
        const auto found = index_.find(name);
        if (found == index_.end()) {
            Raise(kUnlinkTag, file_error::not_found);
        }
        slot = found->second;
    }
    // A slot with inode 0 means that "." or ".." is absent.
    if (slot.inode == 0) {
        Raise(kUnlinkTag, file_error::not_found);
    }
    // Fetched before the first change, so that a target that cannot be loaded leaves the directory
    // as it was.
    InodeRef target = super_->GetInode(slot.inode);
    MarkDirty();
    DropHashIndex();
    RemoveEntryAt(slot.position);
    if (name == kDot) {
        dot_ = Slot{};
    } else if (name == kDotDot) {
        dotDot_ = Slot{};
    } else {
        index_.erase(name);
    }
    // The cursor may have stood on the erased element, and FindName would read through it.
    cursor_ = index_.end();
    MarkDirty();
    target->DecrementLinks();
    target.Reset();
}

// Anything but a directory gets just its name. A directory first gets "." and ".." and is then
// named here, which adds two links to it and one to this directory.
void ext2InodeDirImpl::AddEntry(ext2InodeImpl& target, const UString& name) {
    auto* directory = dynamic_cast<ext2InodeDirImpl*>(&target);
    if (directory == nullptr) {
        LinkName(target, name);
        return;
    }
    // The name is checked before the new directory gets its own records.
    Entry probe;
    EncodeName(driver_->nameConverter(), name, probe);
    LoadIndex();
    if (index_.count(name) != 0) {
        Raise(kExistsTag, file_error::exists);
    }
    // Counts the finished steps so that the handler undoes just those, in reverse: with 1 only "."
    // is removed, with 2 also "..".
    int done = 0;
    try {
        directory->LinkName(*directory, kDot);
        ++done;
        directory->LinkName(*this, kDotDot);
        ++done;
        LinkName(*directory, name);
    } catch (const Common::Error&) {
        if (done == 2) {
            directory->UnlinkName(kDotDot);
        }
        if (done >= 1) {
            directory->UnlinkName(kDot);
        }
        throw;
    }
}

// Removes the name, then the "." and ".." of a directory, so that the links AddEntry made are
// given back. It does not check that the directory is empty; the caller must do that first.
void ext2InodeDirImpl::RemoveEntry(const UString& name) {
    InodeRef target = Lookup(name);
    UnlinkName(name);
    auto* directory = dynamic_cast<ext2InodeDirImpl*>(target.get());
    if (directory != nullptr) {
        directory->LoadIndex();
        // The slots are tested because UnlinkName raises not_found for an absent one.
        if (directory->dotDot_.inode != 0) {
            directory->UnlinkName(kDotDot);
        }
        if (directory->dot_.inode != 0) {
            directory->UnlinkName(kDot);
        }
    }
}

// Rewrites the inode in the ".." record in place, so its position and length stay the same. The
// link counts of the old and new parent are not touched and are left to the caller.
void ext2InodeDirImpl::SetParent(uint32_t parent) {
    LoadIndex();
    if (dotDot_.inode == 0) {
        Raise(kUnlinkTag, file_error::not_found);
    }
    const uint32_t blockSize = super_->blockSize();
    Entry entry = ReadEntry(dotDot_.position / blockSize, dotDot_.position % blockSize);
    MarkDirty();
    DropHashIndex();
    entry.inode = parent;
    WriteEntry(dotDot_.position / blockSize, dotDot_.position % blockSize, entry);
    dotDot_.inode = parent;
}

InodeRef ext2InodeDirImpl::Lookup(const UString& name) {
    LoadIndex();
    FindName(name);
    if (cursor_ == index_.end()) {
        Raise(kLookupTag, file_error::not_found);
    }
    return super_->GetInode(cursor_->second.inode);
}

// Does not load the index, so it answers only from the blocks indexed so far.
bool ext2InodeDirImpl::Contains(const UString& name) const {
    return index_.count(name) != 0;
}

bool ext2InodeDirImpl::IsEmpty() {
    LoadIndex();
    return index_.empty();
}

InodeRef ext2InodeDirImpl::FirstEntry(UString& name) {
    LoadIndex();
    cursor_ = index_.begin();
    return CurrentEntry(name);
}

// Continues from a name rather than a position, so a listing survives the removal of the entry it
// last returned. With "a", "b" and "d", the entry after "b" is "d" whether or not "b" still
// exists.
InodeRef ext2InodeDirImpl::EntryAfter(const UString& after, UString& name) {
    LoadIndex();
    FindName(after);
    if (cursor_ == index_.end()) {
        cursor_ = index_.upper_bound(after);
    } else {
        ++cursor_;
    }
    return CurrentEntry(name);
}

// Keeps the cursor when it already stands on the name, which spares a step-by-step listing the
// search.
void ext2InodeDirImpl::FindName(const UString& name) {
    if (cursor_ != index_.end() && cursor_->first == name) {
        return;
    }
    cursor_ = index_.find(name);
}

InodeRef ext2InodeDirImpl::CurrentEntry(UString& name) {
    if (cursor_ == index_.end()) {
        // Also raised for an empty directory; the caller's name is then left unchanged.
        Raise(kEndTag, file_error::end_of_file);
    }
    name = cursor_->first;
    return super_->GetInode(cursor_->second.inode);
}

// False means a hole, a block inside the directory with no storage behind it.
bool ext2InodeDirImpl::IsBlockMapped(uint32_t block) {
    return MapBlock(block) != 0;
}

}  // namespace roziri_ext2
