/*
 * Searches, walks and changes an NTFS index, a B-tree whose root lives in one attribute and whose
 * other nodes are blocks in a second, with a bitmap recording the blocks in use. The root is held
 * in root_ and loaded blocks in blocks_; a Position points straight into these buffers, so it goes
 * stale when its buffer is replaced or freed. A search starts at the root and records the entries
 * it went down through, and insertion and removal use that path to reach the parents. An insertion
 * that does not fit splits a block and carries an entry up a level, while a removal that empties a
 * block frees it and reinserts the entry that pointed there. Changed nodes are written to their
 * attribute as part of the change, not when the tree is destroyed.
 */
#include "file/filesys/ntfs/ntfs_index.h"

#include <algorithm>
#include <cstring>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_bitmap.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_upcase.h"

namespace ntfs {

namespace {

// Each raise in this file ORs its own small number into the low part, so an error leads back to
// one check.
constexpr uint64_t kTag = 0x4E54460A00000000ull;

// The file-name value's name: length (units) at 64, the units from 66.
constexpr uint32_t kNameLengthOffset = 64;
constexpr uint32_t kNameOffset = 66;

uint32_t HeaderFlags(const uint8_t* header) noexcept {
    return Get<uint32_t>(header, indexheader::kFlags);
}

// A node's header must leave its entries inside the bytes the node has.
void CheckNodeHeader(const uint8_t* header, uint64_t available, uint64_t tag) {
    const uint32_t first = Get<uint32_t>(header, indexheader::kFirstEntry);
    const uint32_t length = Get<uint32_t>(header, indexheader::kLength);
    const uint32_t allocated = Get<uint32_t>(header, indexheader::kAllocated);
    if (first < indexheader::kSize || first % 8 != 0 || length > allocated ||
        allocated > available || uint64_t{first} + indexentry::kEndSize > length) {
        Raise(tag, file_error::corrupted);
    }
}

}  // namespace

// Compares 32-bit words as unsigned numbers, the first word being the most significant: (1, 9)
// sorts before (2, 0). Bytes beyond the counted words are ignored, and a key too short to hold
// them is treated as corruption.
int WordsKey::Compare(const uint8_t* entryKey, uint32_t entryLength, const uint8_t* key,
                      uint32_t keyLength) const {
    if (entryLength < 4 * words_ || keyLength < 4 * words_) {
        Raise(kTag | 1, file_error::corrupted);
    }
    for (uint32_t i = 0; i < words_; ++i) {
        const uint32_t a = Get<uint32_t>(entryKey, 4 * i);
        const uint32_t b = Get<uint32_t>(key, 4 * i);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

// The length test against 66 must come first, as it guards the read of the length byte at 64. The
// name is then checked in bytes: 3 units need 66 + 6 = 72. The units are copied out because they
// need not be aligned in the node.
UString FileNameKey::NameOf(const uint8_t* value, uint32_t length) {
    if (length < kNameOffset || length < kNameOffset + 2u * value[kNameLengthOffset]) {
        Raise(kTag | 2, file_error::corrupted);
    }
    UString name(value[kNameLengthOffset], u'\0');
    std::memcpy(name.data(), value + kNameOffset, 2 * name.size());
    return name;
}

// Builds a value with just the name and its length filled in, which is all that Compare looks at.
// The length is one byte, so longer names are cut to 255 units.
std::vector<uint8_t> FileNameKey::SearchKey(const UString& name) {
    const size_t units = std::min<size_t>(name.size(), 255);
    std::vector<uint8_t> key(kNameOffset + 2 * units, 0);
    key[kNameLengthOffset] = static_cast<uint8_t>(units);
    std::memcpy(key.data() + kNameOffset, name.data(), 2 * units);
    return key;
}

int FileNameKey::Compare(const uint8_t* entryKey, uint32_t entryLength, const uint8_t* key,
                         uint32_t keyLength) const {
    return CompareNames(upcase_, NameOf(entryKey, entryLength), NameOf(key, keyLength), false);
}

// Construction and node storage.

IndexTree::IndexTree(NTFSDriver& driver, BaseFileRecord& record, const UString& name,
                     std::unique_ptr<IndexKey> key)
    : driver_(driver), record_(record), key_(std::move(key)) {
    // Opens an index that already exists. The root has to be read before its collation can be
    // compared with the key's: with another ordering than the one the entries were sorted by, a
    // search would turn the wrong way.
    Attribute* found = record_.FindAttribute(kIndexRoot, 0, name);
    if (found == nullptr) {
        Raise(kTag | 3, file_error::corrupted);
    }
    rootAttribute_.Set(found, true, &record_);
    ReadRoot();
    if (Get<uint32_t>(root_.data(), indexroot::kCollation) != key_->collation()) {
        Raise(kTag | 4, file_error::corrupted);
    }
}

IndexTree::IndexTree(NTFSDriver& driver, BaseFileRecord& record, const UString& name,
                     uint32_t indexedType, std::unique_ptr<IndexKey> key)
    : driver_(driver), record_(record), key_(std::move(key)), indexedType_(indexedType) {
    // Creates a new index. The fresh root attribute has no data, so ResetRoot takes the indexed
    // type from indexedType_, which the initializer list has set by then, and the block size from
    // the driver.
    rootAttribute_.Set(record_.CreateAttribute(kIndexRoot, name, true), true, &record_);
    ResetRoot();
    record_.SetIndexFlag(name, indexedType);
}

// The block and root buffers and the attribute handles are released in a fixed order, with the
// root attribute last. No node is written here.
IndexTree::~IndexTree() {
    blocks_.clear();
    bitmap_.Reset();
    allocation_.Reset();
    root_.clear();
    rootAttribute_.Reset();
}

void IndexTree::ReadRoot() {
    const uint64_t size = rootAttribute_->GetDataSize();
    // The upper bound keeps the size within the 32 bits that Read takes; the lower one makes sure
    // that the header checked below is there.
    if (size < indexroot::kEmptySize || size >= (uint64_t{1} << 32)) {
        Raise(kTag | 5, file_error::corrupted);
    }
    std::vector<uint8_t> buffer(size);
    if (rootAttribute_->Read(0, static_cast<uint32_t>(size), buffer.data()) != size) {
        Raise(kTag | 6, file_error::read);
    }
    CheckNodeHeader(buffer.data() + indexroot::kHeader, size - indexroot::kHeader, kTag | 7);
    // Swapped in after the checks have passed, so a failed read leaves the earlier root_ as it
    // was. Positions into the old buffer are stale from here on.
    root_ = std::move(buffer);
}

uint32_t IndexTree::block_size() const noexcept {
    return Get<uint32_t>(root_.data(), indexroot::kBlockSize);
}

uint64_t IndexTree::BlockOffset(uint64_t vcn) const noexcept {
    // The root states how many VCNs one block spans, so the quotient is the bytes per VCN. A
    // 4096-byte block spanning 4 VCNs gives 1024, and VCN 8 starts at 8192. The callers that load
    // or allocate refuse a span of zero before dividing.
    return vcn * (block_size() / root_[indexroot::kClustersPerBlock]);
}

// The blocks and their bitmap exist together or not at all, under the same name as the root. A
// small index that fits in its root has neither, and the result then holds two null pointers
// unless create is set.
IndexTree::Allocation IndexTree::OpenAllocation(bool create) {
    const UString name = rootAttribute_->GetName();
    if (!allocation_) {
        if (Attribute* a = record_.FindAttribute(kIndexAllocation, 0, name)) {
            allocation_.Set(a, true, &record_);
        }
    }
    if (!bitmap_) {
        if (Attribute* b = record_.FindAttribute(kBitmap, 0, name)) {
            bitmap_.Set(b, true, &record_);
        }
    }
    if (static_cast<bool>(allocation_) != static_cast<bool>(bitmap_)) {
        allocation_.Reset();
        bitmap_.Reset();
        Raise(kTag | 8, file_error::corrupted);
    }
    if (!allocation_ && create) {
        // If either attribute cannot be created, both handles are dropped, so a later call looks
        // the attributes up again and does not go on with half a pair.
        try {
            allocation_.Set(record_.CreateAttribute(kIndexAllocation, name, false), true, &record_);
            bitmap_.Set(record_.CreateAttribute(kBitmap, name, true), true, &record_);
        } catch (...) {
            allocation_.Reset();
            bitmap_.Reset();
            throw;
        }
    }
    return {allocation_.get(), bitmap_.get()};
}

// Returns a pointer into the buffer cached in blocks_. It stays usable until that block is erased,
// which FreeBlock does.
uint8_t* IndexTree::LoadBlock(uint64_t vcn) {
    const Allocation a = OpenAllocation(false);
    if (a.allocation == nullptr) {
        Raise(kTag | 9, file_error::corrupted);
    }
    if (auto it = blocks_.find(vcn); it != blocks_.end()) {
        return it->second.data();
    }
    const uint32_t size = block_size();
    const uint8_t unit = root_[indexroot::kClustersPerBlock];
    // The block size comes from the root on the disk, so it is bounded before it is used for an
    // allocation, and the span is tested for zero before BlockOffset divides by it.
    if (size < kStride || size > 0x10000 || size % kStride != 0 || unit == 0 ||
        vcn > (uint64_t{1} << 48)) {
        Raise(kTag | 10, file_error::corrupted);
    }
    std::vector<uint8_t> buffer(size);
    if (a.allocation->Read(BlockOffset(vcn), size, buffer.data()) != size) {
        Raise(kTag | 11, file_error::read);
    }
    if (Get<uint32_t>(buffer.data(), indexblock::kMagicOffset) != indexblock::kMagic) {
        Raise(kTag | 12, file_error::corrupted);
    }
    // On disk the tail of each stride is replaced by the update sequence number. The real bytes
    // must be put back before entries are read; the cache holds blocks in this restored form.
    UnprotectUpdateSequence(buffer.data(), size, indexblock::kOwnUsaOffset);
    CheckNodeHeader(buffer.data() + indexblock::kHeader, size - indexblock::kHeader, kTag | 13);
    return blocks_.emplace(vcn, std::move(buffer)).first->second.data();
}

void IndexTree::StoreBlock(uint64_t vcn) {
    // Counts steps, not entries: one insertion into a block adds at least two, here and in
    // InsertInBlock. It also rises for a step that fails later.
    ++changes_;
    std::vector<uint8_t>& buffer = blocks_.at(vcn);
    const uint32_t size = block_size();
    // Protection is applied to the cached buffer itself, so it has to be undone on both the normal
    // and the failing way out. Otherwise later walks would read sequence numbers in place of entry
    // bytes.
    ProtectUpdateSequence(buffer.data());
    uint32_t written = 0;
    try {
        written = allocation_->Write(BlockOffset(vcn), size, buffer.data());
    } catch (...) {
        UnprotectUpdateSequence(buffer.data(), size, indexblock::kOwnUsaOffset);
        throw;
    }
    UnprotectUpdateSequence(buffer.data(), size, indexblock::kOwnUsaOffset);
    if (written != size) {
        Raise(kTag | 14, file_error::write);
    }
}

// Reserves a block in the bitmap, writes an empty node there and returns its cached copy. The node
// has no end entry yet, so a caller must append entries that finish with one and store the block
// before it can be loaded again.
uint8_t* IndexTree::AllocateBlock() {
    const Allocation a = OpenAllocation(true);
    if (a.allocation == nullptr) {
        Raise(kTag | 15, file_error::disk_full);
    }
    const uint32_t size = block_size();
    const uint8_t unit = root_[indexroot::kClustersPerBlock];
    if (size < kStride || size > 0x10000 || size % kStride != 0 || unit == 0) {
        Raise(kTag | 16, file_error::corrupted);
    }
    const uint64_t vcn = IndexBufferAllocator(a.bitmap, unit).AllocateBlock();
    try {
        const uint64_t offset = BlockOffset(vcn);
        const uint64_t end = a.allocation->GetDataSize();
        // The reserved block can lie beyond the end of the data, and the gap before it is then
        // filled first. With 4096 bytes per VCN, data ending at 4096 and VCN 3 reserved, the gap
        // is 8192 bytes.
        if (end < offset) {
            // A short write shows in the size tested next.
            (void)a.allocation->Write(end, static_cast<uint32_t>(offset - end), nullptr);
            if (a.allocation->GetDataSize() != offset) {
                Raise(kTag | 17, file_error::disk_full);
            }
        }
        std::vector<uint8_t> block(size, 0);
        uint8_t* b = block.data();
        // One slot for the sequence number and one for each stride's saved bytes: a 4096-byte
        // block with 512-byte strides has 9.
        const uint16_t count = static_cast<uint16_t>(size / kStride + 1);
        Put<uint32_t>(b, indexblock::kMagicOffset, indexblock::kMagic);
        Put<uint16_t>(b, indexblock::kUsaOffset, indexblock::kOwnUsaOffset);
        Put<uint16_t>(b, indexblock::kUsaCount, count);
        Put<uint64_t>(b, indexblock::kVcn, vcn);
        // The first entry comes after the update sequence array, rounded up to 8 as
        // CheckNodeHeader demands, then made relative to the node header.
        const uint32_t first =
            ((indexblock::kOwnUsaOffset + 2u * count + 7) & ~7u) - indexblock::kHeader;
        uint8_t* h = b + indexblock::kHeader;
        Put<uint32_t>(h, indexheader::kFirstEntry, first);
        // Length equal to the first offset means no entries. PushRootDown and SplitBlock copy
        // theirs to exactly this place.
        Put<uint32_t>(h, indexheader::kLength, first);
        Put<uint32_t>(h, indexheader::kAllocated, size - indexblock::kHeader);
        Put<uint16_t>(b, indexblock::kOwnUsaOffset, 1);
        ProtectUpdateSequence(b);
        if (a.allocation->Write(offset, size, b) != size) {
            Raise(kTag | 18, file_error::write);
        }
        // emplace keeps an existing element, so a copy left from an earlier use of this VCN would
        // hide the new block if it stayed.
        blocks_.erase(vcn);
        std::vector<uint8_t> loaded(size);
        if (a.allocation->Read(offset, size, loaded.data()) != size) {
            Raise(kTag | 19, file_error::read);
        }
        UnprotectUpdateSequence(loaded.data(), size, indexblock::kOwnUsaOffset);
        return blocks_.emplace(vcn, std::move(loaded)).first->second.data();
    } catch (...) {
        // The reservation is undone, and a second failure while doing so is swallowed so that the
        // caller sees the first error.
        try {
            FreeBlock(vcn);
        } catch (...) {
        }
        throw;
    }
}

// Clears the block's bit and forgets the cached buffer, so each Position into the block is stale
// afterwards. The allocation attribute is not made smaller.
void IndexTree::FreeBlock(uint64_t vcn) {
    ++changes_;
    const Allocation a = OpenAllocation(false);
    if (a.bitmap == nullptr) {
        Raise(kTag | 20, file_error::corrupted);
    }
    IndexBufferAllocator(a.bitmap, root_[indexroot::kClustersPerBlock]).FreeBlock(vcn);
    blocks_.erase(vcn);
}

// Requires room for the entry, which InsertOneLevel checks before calling; nothing is tested here.
// The entries from the position on move up, the end entry with them, and position.entry then
// addresses the new one.
void IndexTree::InsertInBlock(const Position& position, const uint8_t* entry) {
    ++changes_;
    uint8_t* node = position.node;
    const uint32_t length = IndexEntry::Length(entry);
    uint8_t* end = node + IndexHeader::Length(node);
    std::memmove(position.entry + length, position.entry,
                 static_cast<size_t>(end - position.entry));
    std::memcpy(position.entry, entry, length);
    Put<uint32_t>(node, indexheader::kLength, IndexHeader::Length(node) + length);
    StoreBlock(position.vcn);
}

void IndexTree::WriteRoot(uint32_t bytes) {
    ++changes_;
    if (rootAttribute_->Write(0, bytes, root_.data()) != bytes) {
        Raise(kTag | 21, file_error::write);
    }
}

// Builds a new buffer and keeps root_ until the write has succeeded, so a failure leaves the
// memory copy whole. On success every Position into the old root is stale. A root has no spare
// space, so both lengths grow alike: a 96-byte entry in an empty root takes the length from 32 to
// 128 and the value from 48 to 144 bytes.
void IndexTree::InsertInRoot(const Position& position, const uint8_t* entry) {
    ++changes_;
    const uint8_t* header = root_.data() + indexroot::kHeader;
    const uint32_t used = IndexHeader::Length(header) + indexroot::kHeader;
    const uint32_t length = IndexEntry::Length(entry);
    const size_t before = static_cast<size_t>(position.entry - root_.data());
    std::vector<uint8_t> grown(used + length);
    std::memcpy(grown.data(), root_.data(), before);
    std::memcpy(grown.data() + before, entry, length);
    std::memcpy(grown.data() + before + length, root_.data() + before, used - before);
    uint8_t* h = grown.data() + indexroot::kHeader;
    const uint32_t allocated = Get<uint32_t>(h, indexheader::kAllocated) + length;
    Put<uint32_t>(h, indexheader::kAllocated, allocated);
    Put<uint32_t>(h, indexheader::kLength, allocated);
    if (rootAttribute_->Write(0, used + length, grown.data()) != used + length) {
        Raise(kTag | 22, file_error::write);
    }
    root_ = std::move(grown);
}

// Closes the gap in place, so position.entry addresses the following entry afterwards. Remove
// relies on this when it puts a substitute where the removed entry was.
void IndexTree::RemoveFromNode(const Position& position) {
    ++changes_;
    uint8_t* node = position.node;
    const uint32_t length = IndexEntry::Length(position.entry);
    uint8_t* end = node + IndexHeader::Length(node);
    std::memmove(position.entry, position.entry + length,
                 static_cast<size_t>(end - position.entry - length));
    const uint32_t indexLength = IndexHeader::Length(node) - length;
    Put<uint32_t>(node, indexheader::kLength, indexLength);
    if (position.InRoot()) {
        Put<uint32_t>(node, indexheader::kAllocated, indexLength);
        // Shrinking a vector does not reallocate, so positions into the root that a caller holds
        // stay usable.
        root_.resize(indexLength + indexroot::kHeader);  // shrinks in place
        // A shrink always reaches its size.
        (void)rootAttribute_->SetSize(indexLength + indexroot::kHeader, true);
        WriteRoot(indexLength + indexroot::kHeader);
    } else {
        StoreBlock(position.vcn);
    }
}

// The new entry must have the length of the old one, because nothing after it is moved.
void IndexTree::ReplaceEntry(const Position& position, const uint8_t* entry) {
    ++changes_;
    std::memcpy(position.entry, entry, IndexEntry::Length(entry));
    if (position.InRoot()) {
        // The root's value already holds the entry replaced: nothing falls short.
        (void)rootAttribute_->Write(
            0, IndexHeader::Length(root_.data() + indexroot::kHeader) + indexroot::kHeader,
            root_.data());
    } else {
        StoreBlock(position.vcn);
    }
}

// Makes the root an empty leaf. A brand-new root gets its settings from the driver, while one
// emptied by removals keeps the type, block size and span it had.
void IndexTree::ResetRoot() {
    ++changes_;
    uint32_t indexedType = 0;
    uint32_t blockSize = 0;
    uint8_t unit = 0;
    if (rootAttribute_->GetDataSize() == 0 || root_.size() < indexroot::kEmptySize) {
        indexedType = indexedType_;
        blockSize = driver_.bytes_per_index();
        // The span is counted in clusters when a block is at least one cluster, else in sectors.
        // With 512-byte sectors, 4096-byte blocks on 1024-byte clusters give 8 / 2 = 4, and on
        // 8192-byte clusters they give 8.
        unit =
            static_cast<uint8_t>(driver_.bytes_per_index() >= driver_.bytes_per_cluster()
                                     ? driver_.sectors_per_index() / driver_.sectors_per_cluster()
                                     : driver_.sectors_per_index());
    } else {
        indexedType = Get<uint32_t>(root_.data(), indexroot::kIndexedType);
        blockSize = block_size();
        unit = root_[indexroot::kClustersPerBlock];
    }
    std::vector<uint8_t> fresh(indexroot::kEmptySize, 0);
    uint8_t* r = fresh.data();
    Put<uint32_t>(r, indexroot::kIndexedType, indexedType);
    Put<uint32_t>(r, indexroot::kCollation, key_->collation());
    Put<uint32_t>(r, indexroot::kBlockSize, blockSize);
    r[indexroot::kClustersPerBlock] = unit;
    uint8_t* h = r + indexroot::kHeader;
    // Entries start 16 bytes after the header, and the 16-byte end entry brings the length to 32.
    // The flags stay zero: there are no child nodes.
    Put<uint32_t>(h, indexheader::kFirstEntry, 16);
    Put<uint32_t>(h, indexheader::kLength, 32);
    Put<uint32_t>(h, indexheader::kAllocated, 32);
    Put<uint16_t>(r + 32, indexentry::kLength, indexentry::kEndSize);
    Put<uint32_t>(r + 32, indexentry::kFlags, indexentry::kLast);
    root_ = std::move(fresh);
    if (rootAttribute_->SetSize(indexroot::kEmptySize, true) != indexroot::kEmptySize) {
        Raise(kTag | 23, file_error::disk_full);
    }
    WriteRoot(indexroot::kEmptySize);
}

// Adds a level to the tree: all root entries move to a new block, and the root keeps a single end
// entry that points to it. Returns the block's VCN, with which the caller finds the moved entries.
uint64_t IndexTree::PushRootDown() {
    ++changes_;
    // The first block also needs two new attributes. Emptying the root's value frees space in the
    // file record for them; the entries are still held in root_.
    if (OpenAllocation(false).allocation == nullptr) {
        // A shrink always reaches its size.
        (void)rootAttribute_->SetSize(0, true);
    }
    uint8_t* block = AllocateBlock();
    const uint64_t vcn = Get<uint64_t>(block, indexblock::kVcn);
    try {
        uint8_t* bh = block + indexblock::kHeader;
        uint8_t* rh = root_.data() + indexroot::kHeader;
        const uint32_t first = Get<uint32_t>(rh, indexheader::kFirstEntry);
        const uint32_t bytes = IndexHeader::Length(rh) - first;
        const uint32_t at = IndexHeader::Length(bh);
        // The copy covers all the entries including the end entry, and must fit what the new block
        // has left after its header and update sequence array.
        if (uint64_t{at} + bytes > Get<uint32_t>(bh, indexheader::kAllocated)) {
            Raise(kTag | 24, file_error::corrupted);
        }
        std::memcpy(bh + at, rh + first, bytes);
        Put<uint32_t>(bh, indexheader::kLength, at + bytes);
        // Whether the entries have children moves down with them.
        Put<uint32_t>(bh, indexheader::kFlags, HeaderFlags(rh));

        // The first 16 bytes, which describe the index, are kept. The end entry has 24 bytes, 16
        // plus 8 for the child's VCN, so the length is 40 and the whole value 56.
        std::vector<uint8_t> pushed(root_.begin(), root_.begin() + indexroot::kHeader);
        pushed.resize(indexroot::kEmptySize + 8, 0);
        uint8_t* h = pushed.data() + indexroot::kHeader;
        Put<uint32_t>(h, indexheader::kFirstEntry, 16);
        Put<uint32_t>(h, indexheader::kLength, 40);
        Put<uint32_t>(h, indexheader::kAllocated, 40);
        Put<uint32_t>(h, indexheader::kFlags, indexheader::kHasChildren);
        uint8_t* end = pushed.data() + 32;
        Put<uint16_t>(end, indexentry::kLength, 24);
        Put<uint32_t>(end, indexentry::kFlags, indexentry::kHasChild | indexentry::kLast);
        IndexEntry::SetSubnodeVcn(end, vcn);
        // The child is stored before the root that refers to it. Replacing root_ next makes
        // earlier root positions stale.
        StoreBlock(vcn);
        root_ = std::move(pushed);
        // Smaller than the root pushed down: a shrink always reaches its size.
        (void)rootAttribute_->SetSize(indexroot::kEmptySize + 8, true);
        WriteRoot(indexroot::kEmptySize + 8);
    } catch (...) {
        try {
            FreeBlock(vcn);
        } catch (...) {
        }
        throw;
    }
    return vcn;
}

IndexTree::Position IndexTree::RootPosition() {
    uint8_t* header = root_.data() + indexroot::kHeader;
    return {kRootVcn, header, IndexHeader::First(header)};
}

// Walks.

void IndexTree::CheckEntry(const Position& position) const {
    const uint8_t* node = position.node;
    const uint8_t* e = position.entry;
    // Whether the entry lies inside the node is settled before its own fields are read. The walks
    // call this on each entry they reach, as its length decides where the next one is looked for.
    if (e == nullptr || !IndexHeader::Contains(node, e)) {
        Raise(kTag | 25, file_error::corrupted);
    }
    const uint32_t length = IndexEntry::Length(e);
    const uint64_t at = static_cast<uint64_t>(e - node);
    const uint32_t tail = IndexEntry::HasChild(e) ? 8 : 0;
    // An entry with a child ends in an 8-byte VCN, so it has at least 24 bytes, and its key must
    // not reach into that tail. The minimum length also guarantees that a walk moves forward. An
    // empty key is allowed in the end entry alone.
    if (length < indexentry::kEndSize + tail || length % 8 != 0 ||
        at + length > IndexHeader::Length(node) ||
        uint64_t{indexentry::kKey} + IndexEntry::KeyLength(e) + tail > length ||
        (!IndexEntry::IsEnd(e) && IndexEntry::KeyLength(e) == 0)) {
        Raise(kTag | 26, file_error::corrupted);
    }
}

void IndexTree::CheckChildFlag(const Position& position) const {
    // The masked values are compared directly, which works because both flags are the same bit. An
    // entry must agree with its node on whether there are children.
    if ((IndexEntry::Flags(position.entry) & indexentry::kHasChild) !=
        (HeaderFlags(position.node) & indexheader::kHasChildren)) {
        Raise(kTag | 27, file_error::corrupted);
    }
}

// Goes to the first entry of the child that holds the keys before this entry. A leaf entry gives
// an invalid Position, and so does an end entry, whose child is reached through Step.
IndexTree::Position IndexTree::DescendFromEntry(const Position& position) {
    CheckChildFlag(position);
    const uint8_t* e = position.entry;
    if (!IndexEntry::HasChild(e) || IndexEntry::IsEnd(e)) {
        return {};
    }
    const uint64_t vcn = IndexEntry::SubnodeVcn(e);
    uint8_t* header = LoadBlock(vcn) + indexblock::kHeader;
    Position next{vcn, header, IndexHeader::First(header)};
    CheckEntry(next);
    return next;
}

// Moves sideways to the next entry or, from the end entry, down into its child. It does not visit
// the child of the entry it arrives at; an in-order walk has to go down there itself. An invalid
// result means the end of a leaf.
IndexTree::Position IndexTree::Step(const Position& position) {
    const uint8_t* e = position.entry;
    if (!IndexEntry::IsEnd(e)) {
        Position next{position.vcn, position.node, position.entry + IndexEntry::Length(e)};
        CheckEntry(next);
        return next;
    }
    CheckChildFlag(position);
    if (!IndexEntry::HasChild(e)) {
        return {};
    }
    const uint64_t vcn = IndexEntry::SubnodeVcn(e);
    uint8_t* header = LoadBlock(vcn) + indexblock::kHeader;
    Position next{vcn, header, IndexHeader::First(header)};
    CheckEntry(next);
    return next;
}

void IndexTree::PushIfDescended(std::vector<Position>& path, const Position& from,
                                const Position& to) {
    // Tells a move down from a move sideways by comparing the child's VCN with the node arrived
    // in. Just the moves down are recorded, so the path holds one entry per level above the
    // current node.
    if (!IndexEntry::HasChild(from.entry) || IndexEntry::SubnodeVcn(from.entry) != to.vcn) {
        return;
    }
    // A child already on the path, or a path deeper than any real tree: the blocks loop.
    if (from.vcn == to.vcn || path.size() >= kMaxDepth ||
        std::any_of(path.begin(), path.end(), [&](const Position& p) { return p.vcn == to.vcn; })) {
        Raise(kTag | 28, file_error::corrupted);
    }
    path.push_back(from);
}

int IndexTree::CompareAt(const uint8_t* entry, const uint8_t* key, uint32_t keyLength) const {
    return key_->Compare(entry + indexentry::kKey, IndexEntry::KeyLength(entry), key, keyLength);
}

// An entry greater than the key sends the search into its child, a smaller one or the end entry
// leads on through Step. Without a match it stops in a leaf at the entry before which the key
// belongs: among 10, 20 and the end, 15 stops at 20 and 25 at the end entry. That is the place
// where Insert puts a new entry.
IndexTree::Position IndexTree::Seek(const uint8_t* key, uint32_t keyLength,
                                    std::vector<Position>& path, bool& exact) {
    path.clear();
    exact = false;
    Position position = RootPosition();
    CheckEntry(position);
    for (;;) {
        Position next;
        if (IndexEntry::KeyLength(position.entry) == 0) {
            next = Step(position);
        } else {
            const int c = CompareAt(position.entry, key, keyLength);
            if (c == 0) {
                exact = true;
                return position;
            }
            next = c > 0 ? DescendFromEntry(position) : Step(position);
        }
        if (!next.valid()) {
            return position;
        }
        PushIfDescended(path, position, next);
        position = next;
    }
}

// Entries vary in length and cannot be walked backwards, so the node is read from its start.
// Returns null when the end entry is the only one.
uint8_t* IndexTree::LastBeforeEnd(const Position& position) const {
    uint8_t* e = IndexHeader::First(position.node);
    uint8_t* last = nullptr;
    for (;;) {
        CheckEntry({position.vcn, position.node, e});
        if (IndexEntry::IsEnd(e)) {
            return last;
        }
        last = e;
        e += IndexEntry::Length(e);
    }
}

bool IndexTree::Iterator::Seek(const uint8_t* key, uint32_t keyLength) {
    bool exact = false;
    position_ = index_->Seek(key, keyLength, path_, exact);
    // On a miss the path is dropped but position_ stays where the search stopped.
    if (!exact) {
        path_.clear();
    }
    return exact;
}

// Everything below an entry sorts before it, so the smallest key not yet visited is at the bottom
// of the leftmost chain. An end entry stops the descent, and Advance then steps from it.
bool IndexTree::Iterator::DescendLeftmost() {
    for (;;) {
        const Position next = index_->DescendFromEntry(position_);
        if (!next.valid()) {
            return true;
        }
        PushIfDescended(path_, position_, next);
        position_ = next;
    }
}

// Walks in key order. At the end of a leaf it goes back up to the entry it came down through,
// which is next in order unless it is an end entry too; then it climbs further. Running out of
// path clears position_, so one more call starts again at the smallest key.
bool IndexTree::Iterator::Advance() {
    if (!position_.valid()) {
        path_.clear();
        position_ = index_->RootPosition();
        index_->CheckEntry(position_);
        DescendLeftmost();
        if (!IndexEntry::IsEnd(position_.entry)) {
            return true;
        }
    }
    for (;;) {
        const Position next = index_->Step(position_);
        if (!next.valid()) {
            for (;;) {
                if (path_.empty()) {
                    position_ = {};
                    return false;
                }
                position_ = path_.back();
                path_.pop_back();
                if (!IndexEntry::IsEnd(position_.entry)) {
                    break;
                }
            }
        } else {
            PushIfDescended(path_, position_, next);
            position_ = next;
            DescendLeftmost();
        }
        if (!IndexEntry::IsEnd(position_.entry)) {
            return true;
        }
    }
}

// Without a match the search has often stopped at the first greater entry already, and that is the
// answer. With entries 10, 20 and 30 in one leaf, both 10 and 15 lead to 20, the first by
// advancing from the match.
bool IndexTree::Iterator::SeekAfter(const uint8_t* key, uint32_t keyLength) {
    bool exact = false;
    path_.clear();
    position_ = index_->Seek(key, keyLength, path_, exact);
    if (exact || !position_.valid() || IndexEntry::IsEnd(position_.entry)) {
        // From an end entry the walk goes up to the entry above the leaf.
        return Advance();
    }
    return true;
}

std::unique_ptr<IndexTree::Iterator> IndexTree::First() {
    auto iterator = std::make_unique<Iterator>(*this);
    // An empty index raises end_of_file here, while Find reports a missing key with null.
    if (!iterator->Advance()) {
        Raise(kTag | 29, file_error::end_of_file);
    }
    return iterator;
}

std::unique_ptr<IndexTree::Iterator> IndexTree::Find(const uint8_t* key, uint32_t keyLength) {
    auto iterator = std::make_unique<Iterator>(*this);
    if (!iterator->Seek(key, keyLength)) {
        return nullptr;
    }
    return iterator;
}

// Unlike Iterator::Seek, this keeps the path on a miss, so the iterator can still climb out of the
// leaf where the search stopped.
std::unique_ptr<IndexTree::Iterator> IndexTree::SeekKeepingPath(const uint8_t* key,
                                                                uint32_t keyLength) {
    auto iterator = std::make_unique<Iterator>(*this);
    bool exact = false;
    iterator->position_ = Seek(key, keyLength, iterator->path_, exact);
    return iterator;
}

std::unique_ptr<IndexTree::Iterator> IndexTree::FindAtLeast(const uint8_t* key,
                                                            uint32_t keyLength) {
    auto iterator = SeekKeepingPath(key, keyLength);
    const uint8_t* e = iterator->position_.entry;
    if (IndexEntry::KeyLength(e) != 0 && CompareAt(e, key, keyLength) >= 0) {
        return iterator;
    }
    return nullptr;
}

std::unique_ptr<IndexTree::Iterator> IndexTree::FindLast(const uint8_t* key, uint32_t keyLength) {
    auto iterator = SeekKeepingPath(key, keyLength);
    uint8_t* last = LastBeforeEnd(iterator->position_);
    if (last == nullptr) {
        return nullptr;
    }
    iterator->position_.entry = last;
    return iterator;
}

// Insertion.

std::unique_ptr<IndexTree::Iterator> IndexTree::Insert(const uint8_t* entry) {
    const uint8_t* key = entry + indexentry::kKey;
    const uint32_t keyLength = IndexEntry::KeyLength(entry);
    std::vector<Position> path;
    bool exact = false;
    // The search both rules out a duplicate key and gives the insertion point with its parents.
    const Position position = Seek(key, keyLength, path, exact);
    if (exact) {
        Raise(kTag | 30, file_error::exists);
    }
    InsertAt(std::move(path), position, entry);
    // A split or a root pushed down may have moved the new entry, so its place is looked up again.
    auto iterator = std::make_unique<Iterator>(*this);
    (void)iterator->Seek(key, keyLength);
    return iterator;
}

// Each round places one entry. A returned entry is what is left to insert, with path and position
// already changed to the place for it, usually the parent level.
void IndexTree::InsertAt(std::vector<Position> path, Position position, const uint8_t* entry) {
    std::optional<std::vector<uint8_t>> pending;
    const uint8_t* current = entry;
    for (;;) {
        std::optional<std::vector<uint8_t>> up = InsertOneLevel(path, position, current);
        if (!up) {
            return;
        }
        // Replaced after the call, not during it, since current may still point into the old
        // pending while InsertOneLevel reads it.
        pending = std::move(up);
        current = pending->data();
    }
}

std::optional<std::vector<uint8_t>> IndexTree::InsertOneLevel(std::vector<Position>& path,
                                                              Position& position,
                                                              const uint8_t* entry) {
    const uint32_t length = IndexEntry::Length(entry);
    if (!position.InRoot()) {
        const uint8_t* node = position.node;
        if (length <= Get<uint32_t>(node, indexheader::kAllocated) - IndexHeader::Length(node)) {
            InsertInBlock(position, entry);
            return std::nullopt;
        }
        return SplitBlock(path, position, entry);
    }
    // The node length counts from the header, so the part of the root before it is added: an empty
    // root and a 96-byte entry need 32 + 16 + 96 = 144 bytes.
    const uint64_t wanted =
        uint64_t{IndexHeader::Length(position.node)} + indexroot::kHeader + length;
    try {
        if (rootAttribute_->SetSize(wanted, false) != wanted) {
            Raise(kTag | 31, file_error::write);
        }
    } catch (const Common::Error& error) {
        // Just a lack of room is handled here. Depending on RequestRoom the entry still goes into
        // the root, or the root's entries move to a block.
        if (error.GetCode() != file_error::disk_full) {
            throw;
        }
        if (!rootAttribute_->RequestRoom()) {
            InsertInRoot(position, entry);
            return std::nullopt;
        }
        // Worked out before PushRootDown replaces root_, which leaves position.entry dangling. The
        // entries keep their order and spacing in the block, so the same distance finds the place
        // again.
        const uint64_t offset =
            static_cast<uint64_t>(position.entry - IndexHeader::First(position.node));
        const uint64_t vcn = PushRootDown();
        Position end = RootPosition();
        // The root's only entry is now the parent of the new block, and a split of that block
        // needs it on the path.
        path.push_back(end);
        uint8_t* header = blocks_.at(vcn).data() + indexblock::kHeader;
        position = {vcn, header, IndexHeader::First(header) + offset};
        // The entry has not been placed yet. Returning a copy makes InsertAt try again, this time
        // in the block.
        return std::vector<uint8_t>(entry, entry + length);
    }
    InsertInRoot(position, entry);
    return std::nullopt;
}

// Divides a full block around a middle entry. The smaller entries stay, the larger ones move to a
// new block, and the middle one is returned for the parent, with position and path set one level
// up.
std::vector<uint8_t> IndexTree::SplitBlock(std::vector<Position>& path, Position& position,
                                           const uint8_t* entry) {
    if (path.empty()) {
        Raise(kTag | 32, file_error::corrupted);
    }
    const uint64_t fullVcn = position.vcn;
    uint8_t* full = position.node;
    uint8_t* fresh = AllocateBlock();
    const uint64_t freshVcn = Get<uint64_t>(fresh, indexblock::kVcn);
    try {
        // The middle entry is the first whose end reaches half the allocation. With 4072 bytes
        // allocated and 96-byte entries from offset 40, half is 2036, so the entry at 1960, ending
        // at 2056, is chosen.
        const uint32_t half = Get<uint32_t>(full, indexheader::kAllocated) / 2;
        uint8_t* s = IndexHeader::First(full);
        uint8_t* previous = nullptr;
        for (;;) {
            CheckEntry({fullVcn, full, s});
            if (static_cast<uint32_t>(s - full) + IndexEntry::Length(s) >= half ||
                IndexEntry::IsEnd(s)) {
                break;
            }
            previous = s;
            s += IndexEntry::Length(s);
        }
        // The end entry has no key to promote, so the one before it is taken. Either way an entry
        // follows, and the new block gets at least an end entry.
        if (IndexEntry::IsEnd(s)) {
            if (previous == nullptr) {
                Raise(kTag | 33, file_error::corrupted);
            }
            s = previous;
        }
        uint8_t* n = s + IndexEntry::Length(s);
        CheckEntry({fullVcn, full, n});

        const uint32_t sLength = IndexEntry::Length(s);
        const bool sHasChild = IndexEntry::HasChild(s);
        // Copied before the end entry written below overwrites s. The 8 extra bytes make room for
        // a child VCN when s is a leaf entry; an inner entry has that field already and keeps its
        // length.
        std::vector<uint8_t> promoted(s, s + sLength);
        promoted.resize(sLength + 8, 0);
        if (!sHasChild) {
            Put<uint32_t>(promoted.data(), indexentry::kFlags,
                          IndexEntry::Flags(s) | indexentry::kHasChild);
            Put<uint16_t>(promoted.data(), indexentry::kLength, static_cast<uint16_t>(sLength + 8));
        }
        // The keys under s lie between the smaller half and s, so this child passes to the new end
        // entry of the old block.
        const uint64_t sChild = sHasChild ? IndexEntry::SubnodeVcn(s) : 0;

        uint8_t* fh = fresh + indexblock::kHeader;
        const uint32_t moved = IndexHeader::Length(full) - static_cast<uint32_t>(n - full);
        const uint32_t at = IndexHeader::Length(fh);
        std::memcpy(fh + at, n, moved);
        Put<uint32_t>(fh, indexheader::kLength, at + moved);
        Put<uint32_t>(fh, indexheader::kFlags, HeaderFlags(full));

        const uint32_t endLength = sHasChild ? 24 : 16;
        // The end entry fits over s, which had a key and, in an inner node, a child VCN as well.
        std::memset(s, 0, endLength);
        Put<uint16_t>(s, indexentry::kLength, static_cast<uint16_t>(endLength));
        Put<uint32_t>(s, indexentry::kFlags,
                      indexentry::kLast | (sHasChild ? indexentry::kHasChild : 0));
        if (sHasChild) {
            IndexEntry::SetSubnodeVcn(s, sChild);
        }
        Put<uint32_t>(full, indexheader::kLength, static_cast<uint32_t>(s - full) + endLength);

        // The promoted entry leads to the old block with the smaller keys, and the parent entry
        // that led there now leads to the new one. The parent changes in memory alone at this
        // point; it is written when the promoted entry is inserted before it.
        IndexEntry::SetSubnodeVcn(promoted.data(), fullVcn);
        IndexEntry::SetSubnodeVcn(path.back().entry, freshVcn);

        // A place at or before s belongs to the old block, where s is now the end entry.
        // InsertInBlock stores the block it changes, so the other one is stored separately.
        if (position.entry < n) {
            InsertInBlock(position, entry);
            StoreBlock(freshVcn);
        } else {
            const uint64_t distance = static_cast<uint64_t>(position.entry - n);
            // The moved entries keep their spacing, so the distance from n gives the same place in
            // the new block.
            position = {freshVcn, fh, IndexHeader::First(fh) + distance};
            InsertInBlock(position, entry);
            StoreBlock(fullVcn);
        }
        position = path.back();
        path.pop_back();
        return promoted;
    } catch (...) {
        try {
            FreeBlock(freshVcn);
        } catch (...) {
        }
        throw;
    }
}

// Removal.

void IndexTree::Remove(std::unique_ptr<Iterator> iterator) {
    const Position removed = iterator->position_;
    if (!removed.valid() || IndexEntry::IsEnd(removed.entry)) {
        Raise(kTag | 34, file_error::corrupted);
    }
    // The descent below extends the iterator's path, and this copy keeps the parents of the
    // removed entry itself for inserting its substitute.
    const std::vector<Position> ancestors = iterator->path_;
    std::vector<Position>& path = iterator->path_;
    // An entry with a child cannot just go, because its child would be lost. The largest entry
    // below it, found in a leaf, takes its place.
    const bool inner = IndexEntry::HasChild(removed.entry);
    Position current = removed;
    std::vector<uint8_t> predecessor;
    if (inner) {
        Position next = DescendFromEntry(removed);
        PushIfDescended(path, removed, next);
        current = next;
        // Steps sideways to the end entry and down through it at each level, until the entries
        // have no children.
        while (IndexEntry::HasChild(current.entry)) {
            next = Step(current);
            if (!next.valid()) {
                Raise(kTag | 35, file_error::corrupted);
            }
            PushIfDescended(path, current, next);
            current = next;
        }
        uint8_t* last = LastBeforeEnd(current);
        if (last == nullptr) {
            Raise(kTag | 36, file_error::corrupted);
        }
        current.entry = last;
        predecessor.assign(last, last + IndexEntry::Length(last));
        // A leaf entry has no child field, so 8 bytes are added for the VCN it takes over.
        predecessor.resize(predecessor.size() + 8, 0);
    }
    RemoveFromNode(current);
    std::optional<Position> reinsert;
    if (!current.InRoot()) {
        reinsert = Collapse(path, current);
    }
    std::optional<std::vector<uint8_t>> pending;
    if (inner) {
        // Read before the entry is removed: afterwards removed.entry addresses its successor,
        // which is where the substitute is inserted.
        const uint64_t child = IndexEntry::SubnodeVcn(removed.entry);
        // Collapse came all the way up to the removed entry, so nothing is left beneath it. The
        // substitute then has no child to take over, loses the extra 8 bytes and goes in by an
        // ordinary insertion.
        const bool childFreed = reinsert && reinsert->entry == removed.entry;
        RemoveFromNode(removed);
        if (childFreed) {
            reinsert.reset();
            predecessor.resize(predecessor.size() - 8);
            pending = std::move(predecessor);
        } else {
            uint8_t* p = predecessor.data();
            const uint32_t length = IndexEntry::Length(p) + 8;
            Put<uint32_t>(p, indexentry::kFlags, IndexEntry::Flags(p) | indexentry::kHasChild);
            Put<uint16_t>(p, indexentry::kLength, static_cast<uint16_t>(length));
            IndexEntry::SetSubnodeVcn(p, child);
            InsertAt(ancestors, removed, p);
        }
    }
    // This entry lost its child block. It is copied without the child flag and the 8-byte VCN,
    // taken out of its node and inserted again from the root, which puts it into a leaf.
    if (reinsert) {
        const uint8_t* r = reinsert->entry;
        const uint32_t length = IndexEntry::Length(r) - 8;
        std::vector<uint8_t> copy(r, r + length);
        Put<uint32_t>(copy.data(), indexentry::kFlags,
                      IndexEntry::Flags(r) & ~indexentry::kHasChild);
        Put<uint16_t>(copy.data(), indexentry::kLength, static_cast<uint16_t>(length));
        RemoveFromNode(*reinsert);
        pending = std::move(copy);
    }
    // The iterator's positions are stale after these changes, so it is released before the tree
    // changes again.
    iterator.reset();
    if (pending) {
        (void)Insert(pending->data());
    }
}

// Frees the block if it has no keys left, and goes on upwards while the parents are left empty as
// well. The result is an entry whose child is gone and which the caller must remove and insert
// again, or nothing when no entry needs that.
std::optional<IndexTree::Position> IndexTree::Collapse(std::vector<Position>& path,
                                                       Position position) {
    for (;;) {
        if (!IndexEntry::IsEnd(IndexHeader::First(position.node))) {
            return std::nullopt;
        }
        // This drops the buffer behind position.node, so the parent has to come from the path, not
        // from the block.
        FreeBlock(position.vcn);
        if (path.empty()) {
            Raise(kTag | 37, file_error::corrupted);
        }
        position = path.back();
        path.pop_back();
        if (!IndexEntry::IsEnd(position.entry)) {
            return position;
        }
        // The parent's end entry was its only one, so that node is empty too. A root becomes an
        // empty leaf; a block is freed in the next round.
        if (position.entry == IndexHeader::First(position.node)) {
            if (position.InRoot()) {
                ResetRoot();
                return std::nullopt;
            }
            continue;
        }
        uint8_t* last = LastBeforeEnd(position);
        // The end entry needs a child, so it takes over that of the last key. With A over block 1,
        // B over 2 and the end over an emptied 3, the end now leads to 2 and B is returned, to be
        // inserted again below. The new VCN is written when the caller removes B from this node.
        IndexEntry::SetSubnodeVcn(position.entry, IndexEntry::SubnodeVcn(last));
        return Position{position.vcn, position.node, last};
    }
}

}  // namespace ntfs
