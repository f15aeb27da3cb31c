/*
 * Keeps one disk's partition table in memory and edits it there. Create or Load must come first,
 * because the usable range starts out as zero to zero. New and moved partitions pass through
 * SetExtent and InsertEntry, which keep the list sorted, disjoint and inside the usable range;
 * GetLayout depends on that order to find the gaps. Edits write no sector, they only set modified_
 * for the next Write. A refused edit throws an Error and leaves the table as it was.
 */
#include "fdisk/ver2/gpt/gpt_partitions.h"

#include <zlib.h>
#include <algorithm>

#include "fdisk/ver2/scheme_constants.h"

namespace Fdisk::Gpt {

namespace {

// Several refusals share an error code, and the tag tells them apart: kBadPlace comes with four
// different tags. A new tag needs a value of its own.
constexpr uint64_t kTagArrayFull = 0x6770745450000001ull;
constexpr uint64_t kTagPastLastUsable = 0x6770745450000002ull;
constexpr uint64_t kTagOverlap = 0x6770745450000003ull;
constexpr uint64_t kTagDeleteNoEntry = 0x6770745450000004ull;
constexpr uint64_t kTagMoveNoEntry = 0x6770745450000008ull;
constexpr uint64_t kTagTypeNoEntry = 0x6770745450000009ull;
constexpr uint64_t kTagNameNoEntry = 0x677074545000000Aull;
constexpr uint64_t kTagRequiredNoEntry = 0x677074545000000Bull;
constexpr uint64_t kTagDeleteRequired = 0x6770745450000005ull;
constexpr uint64_t kTagBeforeFirstUsable = 0x6770745450000006ull;
constexpr uint64_t kTagEmptyOrWrapping = 0x6770745450000007ull;

// A region length that stands for "to the last sector".
bool RunsToEnd(uint64_t length) {
    return (length >> 32) != 0 || static_cast<uint32_t>(length) == 0xFFFFFFFFu;
}

// The record of a partition of size sectors from start; kBadPlace when it would be empty or run
// past the last sector number.
void SetExtent(GptEntry& record, uint64_t start, uint64_t size, uint64_t tag) {
    // The last sector is inclusive: start 2048 and size 100 end at 2147. The sum falls below start
    // only when it wraps; size 0 needs its own test, since with start 0 the wrap test would miss
    // it.
    if (size == 0 || start + (size - 1) < start)
        throw Error(tag, Codes::kBadPlace);
    record.SetFirstLba(start);
    record.SetLastLba(start + (size - 1));
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, uint64_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        // zlib takes the length as a uInt, so a long buffer goes through in pieces of at most 1
        // GiB, the running value carried from one to the next.
        const uInt piece = static_cast<uInt>(std::min<uint64_t>(length, 1u << 30));
        crc = crc32(crc, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t HeaderCrc(const uint8_t* sector, uint32_t headerSize) {
    // The caller's bytes stay unchanged. headerSize must be at least 20 and no more than the bytes
    // behind sector, because the fill reaches byte 19.
    std::vector<uint8_t> copy(sector, sector + headerSize);
    // The checksum field counts as zero.
    std::fill(copy.begin() + 16, copy.begin() + 20, 0);
    return Crc32(copy.data(), copy.size());
}

// The device is only pointed to, so it must outlive this table and its copies, which share it.
GptPartitions::GptPartitions(SimpleDisk& device, uint64_t regionStart, uint64_t regionLength)
    : device_(&device), regionStart_(regionStart), regionLength_(regionLength) {
    const uint64_t last = device.GetLastSector();
    // For a start past the device's end, the subtraction further down would wrap, so the region
    // becomes empty instead.
    if (regionStart_ > last) {
        regionLength_ = 0;
        return;
    }
    // A table cannot reach beyond the disk: a region that would is cut at the last sector.
    if (RunsToEnd(regionLength_) || regionLength_ > last - regionStart_ + 1)
        regionLength_ = last - regionStart_ + 1;
}

GptPartitions::~GptPartitions() = default;

std::unique_ptr<GptPartitions> GptPartitions::Clone() const {
    return std::make_unique<GptPartitions>(*this);
}

uint64_t GptPartitions::GetArraySectors() const {
    const uint32_t sectorSize = device_->GetSectorSize();
    if (sectorSize == 0)
        return 0;
    // Rounds up to whole sectors: 16384 bytes take 32 sectors of 512 bytes or 4 of 4096.
    return (header_.GetArrayBytes() + sectorSize - 1) / sectorSize;
}

bool GptPartitions::IsFreeRecord(const GptEntry& record) {
    return record.GetTypeGuid() == kUnusedType && record.GetUniqueGuid() == kUnusedType;
}

bool GptPartitions::FitToDevice() {
    const uint64_t alternate = device_->GetLastSector();
    // Keeps the unsigned subtraction below from wrapping on a device too small for the array and
    // header.
    if (alternate < GetArraySectors() + 1)
        return false;
    // The alternate array lies between the last usable sector and the alternate header. With 32
    // array sectors and last sector 999999, the last usable one is 999966 and the array fills
    // 999967 to 999998.
    const uint64_t last = alternate - GetArraySectors() - 1;
    for (const GptEntry& e : entries_) {
        if (!IsFreeRecord(e) && e.GetLastLba() > last)
            return false;
    }
    // A table that already fits is not marked as changed, so this call gives Write nothing to do.
    if (header_.GetAlternateLba() == alternate && header_.GetLastUsableLba() == last)
        return true;
    header_.SetAlternateLba(alternate);
    header_.SetLastUsableLba(last);
    lastUsable_ = last;
    regionLength_ = alternate - regionStart_ + 1;
    modified_ = true;
    return true;
}

Error GptPartitions::Create() {
    const uint64_t arraySectors = kArrayBytes / device_->GetSectorSize();
    header_ = GptHeader();
    header_.SetSignature();
    header_.SetRevision(kRevision);
    header_.SetHeaderSize(GptHeader::kSize);
    header_.SetMyLba(1);
    header_.SetAlternateLba(regionStart_ + regionLength_ - 1);
    // Sector 0, the header in sector 1 and the array from sector 2 come first, so 32 array sectors
    // make 34 the first usable one.
    header_.SetFirstUsableLba(arraySectors + 2);
    header_.SetLastUsableLba(header_.GetAlternateLba() - arraySectors - 1);
    Common::Guid disk{};
    (void)Common::create_guid(disk, 0);
    header_.SetDiskGuid(disk);
    header_.SetEntryLba(header_.GetMyLba() + 1);
    header_.SetEntryCount(kDefaultEntryCount);
    header_.SetEntrySize(GptEntry::kSize);
    firstUsable_ = header_.GetFirstUsableLba();
    lastUsable_ = header_.GetLastUsableLba();
    entries_.clear();
    modified_ = true;
    fromAlternate_ = false;
    return Error();
}

std::vector<GptEntry> GptPartitions::GetLayout() const {
    std::vector<GptEntry> layout;
    // A free record gets no type or unique GUID, and IsFreeRecord looks at those two, not at the
    // name.
    const auto free = [&](uint64_t first, uint64_t last) {
        GptEntry record;
        record.SetFirstLba(first);
        record.SetLastLba(last);
        record.SetName(u"Free space");
        layout.push_back(record);
    };
    uint64_t cursor = firstUsable_;
    for (const GptEntry& entry : entries_) {
        if (entry.GetFirstLba() > cursor)
            free(cursor, entry.GetFirstLba() - 1);
        layout.push_back(entry);
        // Loaded and edited entries are disjoint and sorted; the cursor never moves back all
        // the same, so that no free record can cover a partition.
        cursor = std::max(cursor, entry.GetLastLba() + 1);
    }
    if (lastUsable_ > cursor)
        free(cursor, lastUsable_);
    return layout;
}

size_t GptPartitions::Find(const Common::Guid& unique, uint64_t tag) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].GetUniqueGuid() == unique)
            return i;
    }
    throw Error(tag, Codes::kNoEntry);
}

void GptPartitions::InsertEntry(const GptEntry& record) {
    if (record.GetLastLba() > lastUsable_)
        throw Error(kTagPastLastUsable, Codes::kBadPlace);
    // The header and the primary array lie before the first usable sector: a partition there
    // would be overwritten by the next Write.
    if (record.GetFirstLba() < firstUsable_)
        throw Error(kTagBeforeFirstUsable, Codes::kBadPlace);
    // The first entry that ends at or after the new start is both the only one that needs an
    // overlap test and the place to insert before. With 100-199 and 300-399 in the list, 200-299
    // goes between them, while 200-300 is refused.
    const auto next = std::find_if(entries_.begin(), entries_.end(), [&](const GptEntry& e) {
        return e.GetLastLba() >= record.GetFirstLba();
    });
    if (next != entries_.end() && record.GetLastLba() >= next->GetFirstLba())
        throw Error(kTagOverlap, Codes::kBadPlace);
    entries_.insert(next, record);
}

Common::Guid GptPartitions::CreateEntry(uint64_t start, uint64_t size, const Common::Guid& type,
                                        std::u16string_view name) {
    if (entries_.size() + 1 >= header_.GetEntryCount())
        throw Error(kTagArrayFull, Codes::kArrayFull);
    GptEntry record;
    record.SetTypeGuid(type);
    Common::Guid unique{};
    (void)Common::create_guid(unique, 0);
    record.SetUniqueGuid(unique);
    SetExtent(record, start, size, kTagEmptyOrWrapping);
    record.SetName(name);
    InsertEntry(record);
    // Reached only when the insertion succeeded, so a refused partition does not mark the table as
    // changed.
    modified_ = true;
    return unique;
}

void GptPartitions::DeleteEntry(const Common::Guid& unique) {
    const size_t index = Find(unique, kTagDeleteNoEntry);
    // MoveEntry deletes through here too, so a required partition can be neither deleted nor moved
    // until SetEntryRequired clears the bit.
    if ((entries_[index].GetAttributes() & GptEntry::kRequiredAttribute) != 0)
        throw Error(kTagDeleteRequired, Codes::kRequired);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    modified_ = true;
}

void GptPartitions::MoveEntry(const Common::Guid& unique, uint64_t start, uint64_t size) {
    // All steps work on a copy that is swapped in at the end, so a throw on the way leaves this
    // table untouched.
    GptPartitions copy(*this);
    GptEntry record = entries_[Find(unique, kTagMoveNoEntry)];
    SetExtent(record, start, size, kTagEmptyOrWrapping);
    // The old entry goes first, or a new range that overlaps the old one would be refused as a
    // collision with itself. The record keeps its GUIDs, name and attributes.
    copy.DeleteEntry(unique);
    copy.InsertEntry(record);
    copy.modified_ = true;
    std::swap(*this, copy);
}

void GptPartitions::SetEntryType(const Common::Guid& unique, const Common::Guid& type) {
    entries_[Find(unique, kTagTypeNoEntry)].SetTypeGuid(type);
    modified_ = true;
}

void GptPartitions::SetEntryName(const Common::Guid& unique, std::u16string_view name) {
    entries_[Find(unique, kTagNameNoEntry)].SetName(name);
    modified_ = true;
}

void GptPartitions::SetEntryRequired(const Common::Guid& unique, bool required) {
    GptEntry& entry = entries_[Find(unique, kTagRequiredNoEntry)];
    // The other 63 attribute bits are carried over unchanged.
    const uint64_t others = entry.GetAttributes() & ~GptEntry::kRequiredAttribute;
    entry.SetAttributes(others | (required ? GptEntry::kRequiredAttribute : 0));
    modified_ = true;
}

}  // namespace Fdisk::Gpt
