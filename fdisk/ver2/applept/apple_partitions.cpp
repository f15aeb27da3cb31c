/*
 * Turns the sectors of an Apple partition map into entry records and back, and edits those records
 * in memory. Load or Create has to fill entries_ and capacity_ before an edit can succeed, and the
 * edits reach the disk only at Write. AddEntry, DeleteEntry, SetNumber and Move of the safe editor
 * work on a copy of entries_ and hand it to Adopt, so a throw midway leaves the map as it was.
 * Entry i of the map order lives in sector i + 1, and extents are half open: [first, end). Load
 * and Create return their Error, while edits and Write throw it.
 */
#include "fdisk/ver2/applept/apple_partitions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "fdisk/ver2/aligned_buffer.h"

namespace Fdisk::ApplePT {

namespace {

// A tag tells which check or transfer raised an Error, and the Codes value beside it tells what
// went wrong. A few tags serve several places: kTagEditFull is shared by DeleteEntry, SetNumber
// and Move.
constexpr uint64_t kTagNoBlock0 = 0x6170706C4C000001ull;
constexpr uint64_t kTagBlockSize = 0x6170706C4C000002ull;
constexpr uint64_t kTagFirstSignature = 0x6170706C4C000003ull;
constexpr uint64_t kTagEntrySignature = 0x6170706C4C000004ull;
constexpr uint64_t kTagCount = 0x6170706C4C000005ull;
constexpr uint64_t kTagPastEnd = 0x6170706C4C000006ull;
constexpr uint64_t kTagOverlap = 0x6170706C4C000007ull;
constexpr uint64_t kTagCreateSectorSize = 0x6170706C4C000008ull;
constexpr uint64_t kTagCreateTooLarge = 0x6170706C4C000009ull;
constexpr uint64_t kTagCreateTooSmall = 0x6170706C4C00000Aull;
constexpr uint64_t kTagMakeTooLarge = 0x6170706C4C00000Bull;
constexpr uint64_t kTagWriteFull = 0x6170706C4C00000Cull;
constexpr uint64_t kTagWriteEntry = 0x6170706C4C00000Dull;
constexpr uint64_t kTagWriteBlock0 = 0x6170706C4C00000Eull;
constexpr uint64_t kTagFind = 0x6170706C4C00000Full;
constexpr uint64_t kTagAddFull = 0x6170706C4C000010ull;
constexpr uint64_t kTagAddNoFree = 0x6170706C4C000011ull;
constexpr uint64_t kTagAddTwoFree = 0x6170706C4C000012ull;
constexpr uint64_t kTagAddEmpty = 0x6170706C4C000013ull;
constexpr uint64_t kTagDeleteNoEntry = 0x6170706C4C000014ull;
constexpr uint64_t kTagDeleteNoNext = 0x6170706C4C000015ull;
constexpr uint64_t kTagDeleteMap = 0x6170706C4C000016ull;
constexpr uint64_t kTagNumberZero = 0x6170706C4C000017ull;
constexpr uint64_t kTagNumberNoEntry = 0x6170706C4C000018ull;
constexpr uint64_t kTagNumberBeyond = 0x6170706C4C000019ull;
constexpr uint64_t kTagNumberMap = 0x6170706C4C00001Aull;
constexpr uint64_t kTagMoveNoEntry = 0x6170706C4C00001Bull;
constexpr uint64_t kTagMoveNoNext = 0x6170706C4C00001Cull;
constexpr uint64_t kTagMoveMap = 0x6170706C4C00001Dull;
constexpr uint64_t kTagMoveOverlap = 0x6170706C4C00001Eull;
constexpr uint64_t kTagMoveNoRoom = 0x6170706C4C00001Full;
constexpr uint64_t kTagMoveTooLarge = 0x6170706C4C000020ull;
constexpr uint64_t kTagEditFull = 0x6170706C4C000021ull;
constexpr uint64_t kTagRemoverAdd = 0x6170706C4C000022ull;
constexpr uint64_t kTagRemoverEdit = 0x6170706C4C000023ull;
constexpr uint64_t kTagEraseBlock0 = 0x6170706C4C000024ull;
constexpr uint64_t kTagEraseFirst = 0x6170706C4C000025ull;
constexpr uint64_t kTagReadEntry = 0x6170706C4C000026ull;

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// One sector read into rec's bytes (as many as fit); the device's error is returned as it is.
template <typename Record>
Error ReadRecord(SimpleDisk& device, uint64_t sector, Record& record) {
    const uint32_t sectorSize = device.GetSectorSize();
    AlignedBuffer buffer(sectorSize, SectorAlignment(sectorSize));
    const Error read = device.IoOp(SimpleDisk::kRead, sector, buffer.GetData(), 1);
    if (read)
        return read;
    // The copy stops at the smaller of record and sector, so neither buffer is overrun. A record
    // longer than the sector keeps its remaining bytes as they were.
    std::memcpy(record.Bytes().data(), buffer.GetData(),
                std::min<size_t>(record.Bytes().size(), sectorSize));
    return Error();
}

// A free entry over [first, end), named by its size.
MapEntry FreeEntry(uint64_t first, uint64_t end) {
    // end must not lie below first: the unsigned difference would wrap to a huge length, which
    // MakeEntry refuses by throwing.
    MapEntry entry = MakeEntry(first, end - first, 0, kFree, "");
    NameFree(entry);
    return entry;
}

// Gives a free entry a new extent in its old slot. The casts cut without a check, so callers must
// pass bounds that fit 32 bits. The type is left alone, which is why DeleteEntry sets kFree itself
// before calling this.
void Reshape(MapEntry& entry, uint64_t first, uint64_t end) {
    entry.SetFirst(static_cast<uint32_t>(first));
    entry.SetLength(static_cast<uint32_t>(end - first));
    entry.SetDataLength(static_cast<uint32_t>(end - first));
    // Has to follow SetLength, because the name and status depend on the new length: a free entry
    // cut from 0xFFFC0 to 936 blocks loses "Extra" and its status.
    NameFree(entry);
}

}  // namespace

MapEntry MakeEntry(uint64_t first, uint64_t length, uint32_t status, const ApplePartitionType& type,
                   std::string_view name) {
    // Checked before the casts below, which would otherwise turn a first block of 2^32 into block
    // 0. Each value is checked alone; whether the extent fits the disk is up to the caller.
    if (first > kMax32 || length > kMax32)
        throw Error(kTagMakeTooLarge, Codes::kTooLarge,
                    "the partition's first block or length does not fit the map's 32-bit fields");
    MapEntry entry;
    entry.SetSignature(kEntrySignature);
    entry.SetFirst(static_cast<uint32_t>(first));
    entry.SetLength(static_cast<uint32_t>(length));
    entry.SetDataLength(static_cast<uint32_t>(length));
    entry.SetStatus(status);
    entry.SetType(type);
    entry.SetName(name);
    return entry;
}

void NameFree(MapEntry& entry) {
    // The limit itself still counts as small: 0x40000 blocks stay unnamed, 0x40001 become "Extra".
    if (entry.GetLength() > kExtraThreshold) {
        entry.SetName("Extra");
        entry.SetStatus(kExtraStatus);
    } else {
        entry.SetName("");
        entry.SetStatus(0);
    }
}

bool IsFree(const MapEntry& entry) {
    // The type alone decides. Name and status play no part, so a SetType to kFree makes an entry
    // available to AddEntry, without merging it with its neighbours.
    return entry.GetType() == kFree;
}

ApplePartitionsBase::~ApplePartitionsBase() = default;

// Hook for variants that care about the map order; this default accepts any order. Load calls it
// only when the entries are not in strictly rising order, and entries_ is already filled by then.
Error ApplePartitionsBase::Validate() {
    return Error();
}

// Checks everything in local variables and fills entries_ at the end, so a load refused by one of
// the checks here leaves no entries. The block 0 fields are set earlier and may hold the disk's
// values even after a refusal.
Error ApplePartitionsBase::Load() {
    entries_.clear();
    modified_ = false;
    const uint32_t sectorSize = device_->GetSectorSize();
    const uint64_t deviceSectors = device_->GetLastSector() + 1;

    Block0 block0;
    if (Error read = ReadRecord(*device_, 0, block0))
        return read;
    if (block0.GetSignature() != kBlock0Signature)
        return Error(kTagNoBlock0, Codes::kNoBlock0);
    block0_ = block0;
    // A loaded block 0 is not rewritten: Write touches sector 0 only for a map made by Create.
    block0Dirty_ = false;
    blockSize_ = block0.GetBlockSize();
    blockCount_ = block0.GetBlockCount();
    // Entry i is read from sector i + 1, which is block i + 1 only when blocks are sectors.
    if (blockSize_ != sectorSize)
        return Error(kTagBlockSize, Codes::kBadBlockSize,
                     "the map's block size differs from the device's sector size");

    MapEntry first;
    if (Error read = ReadRecord(*device_, 1, first))
        return read;
    if (first.GetSignature() != kEntrySignature)
        return Error(kTagFirstSignature, Codes::kNoEntrySignature);
    // The slots the map may use: its first entry's data length, but never beyond the map's own
    // entry, the block count or the device, so that no read or write of an entry lands outside
    // the map.
    uint64_t slots = std::min<uint64_t>(first.GetDataLength(), deviceSectors - 1);
    // A block count of zero sets no limit here, but the end check further down then refuses any
    // entry that reaches past block 0.
    if (blockCount_ > 0)
        slots = std::min<uint64_t>(slots, blockCount_ - 1);
    // Only a first entry that really describes the map, by type and by starting at block 1, can
    // limit the slots by its own length. With a length of 63 the entries must stay in sectors 1 to
    // 63, even if the data length claims more.
    if (first.GetType() == kPartitionMap && first.GetFirst() == 1)
        slots = std::min<uint64_t>(slots, first.GetLength());
    const uint64_t count = first.GetMapEntries();
    // The count includes the first entry, so zero contradicts the entry just read. With 63 slots a
    // count of 63 passes and 64 is refused, before any further sector is read.
    if (count == 0 || count > slots)
        return Error(kTagCount, Codes::kMapFull,
                     "the map's entry count is zero or exceeds the map's room on the disk");

    std::vector<MapEntry> entries{first};
    // Grown as entries are read: the count is the disk's word until every entry is found.
    entries.reserve(std::min<uint64_t>(count, 64));
    for (uint64_t i = 1; i < count; ++i) {
        MapEntry entry;
        if (Error read = ReadRecord(*device_, i + 1, entry)) {
            // Wraps the device's error under a tag of its own, keeping its code, so callers that
            // test the code see the same value as for an unwrapped error.
            Error raised(kTagReadEntry, read.GetCode());
            raised.SetCause(read);
            return raised;
        }
        if (entry.GetSignature() != kEntrySignature)
            return Error(kTagEntrySignature, Codes::kNoEntrySignature);
        entries.push_back(entry);
    }
    // The end is exclusive, so an entry may stop exactly at the smaller of the two sizes.
    const uint64_t end = std::min(blockCount_, deviceSectors);
    for (const MapEntry& entry : entries) {
        if (entry.GetEnd() > end)
            return Error(kTagPastEnd, Codes::kOverlap, "a map entry runs past the end of the disk");
    }
    // Sorting a copy brings possible overlaps next to each other while entries keeps the map
    // order, which is what gets written back. Only overlaps are refused; gaps between entries
    // pass.
    std::vector<MapEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const MapEntry& a, const MapEntry& b) {
        return a.GetFirst() < b.GetFirst();
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
        // An entry starting at 63 is refused when the one before it covers [1, 64), since 63 < 64.
        // Starting at 64 would be fine.
        if (sorted[i].GetFirst() < sorted[i - 1].GetEnd())
            return Error(kTagOverlap, Codes::kOverlap, "map entries overlap");
    }
    entries_ = std::move(entries);
    capacity_ = slots;
    entryCount_ = count;
    // Equal first blocks count as out of order too. A map out of order is nothing unusual, as
    // AddEntry appends its new entries at the end whatever their position on the disk.
    const bool increasing =
        std::adjacent_find(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.GetFirst() >= b.GetFirst();
        }) == entries_.end();
    if (!increasing)
        return Validate();
    return Error();
}

// Lays out block 0, then the map's own entry over [1, s + 1), then one free entry up to the end.
// All refusals come before the first member is changed, and the device is only asked for its size
// and geometry.
Error ApplePartitionsBase::Create() {
    const uint32_t sectorSize = device_->GetSectorSize();
    const uint64_t blocks = device_->GetLastSector() + 1;
    const uint64_t s = device_->GetSectorsPerTrack();
    if (sectorSize > 0xFFFF)
        return Error(kTagCreateSectorSize, Codes::kTooLarge,
                     "the sector size does not fit the map's 16-bit block size");
    if (blocks > kMax32)
        return Error(kTagCreateTooLarge, Codes::kTooLarge,
                     "the disk has more blocks than the map's 32-bit block count holds");
    // Block 0, s map blocks and at least one free block are needed. With s = 63 a disk of 64
    // blocks is refused and one of 65 gets a single free block.
    if (s == 0 || blocks <= s + 1)
        return Error(kTagCreateTooSmall, Codes::kNoRoom, "the disk is too small for a map");
    Block0 block0;
    block0.SetSignature(kBlock0Signature);
    block0.SetBlockSize(static_cast<uint16_t>(sectorSize));
    block0.SetBlockCount(static_cast<uint32_t>(blocks));
    block0_ = block0;
    blockSize_ = sectorSize;
    blockCount_ = blocks;
    // One entry takes one sector, so the s blocks of the map's own entry hold s entries. Load gets
    // the same number back from that entry's data length.
    capacity_ = s;
    entries_.clear();
    entries_.push_back(MakeEntry(1, s, kMapStatus, kPartitionMap, "Apple"));
    entries_.push_back(FreeEntry(s + 1, blocks));
    entryCount_ = entries_.size();
    modified_ = true;
    block0Dirty_ = true;
    return Error();
}

// Writes one whole sector: the given bytes first, zeros behind them. A size of 0 therefore clears
// the sector, which the remover relies on. A device error is thrown with its code kept, under the
// caller's tag and with the original as its cause.
void ApplePartitionsBase::WriteSector(uint64_t sector, const uint8_t* bytes, size_t size,
                                      uint64_t tag) {
    const uint32_t sectorSize = device_->GetSectorSize();
    AlignedBuffer buffer(sectorSize, SectorAlignment(sectorSize));
    std::memset(buffer.GetData(), 0, sectorSize);
    std::memcpy(buffer.GetData(), bytes, std::min<size_t>(size, sectorSize));
    const Error written = device_->IoOp(SimpleDisk::kWrite, sector, buffer.GetData(), 1);
    if (written) {
        Error raised(tag, written.GetCode());
        raised.SetCause(written);
        throw raised;
    }
}

void ApplePartitionsBase::Write() {
    if (modified_) {
        // The counts are first set in this copy. entries_, entryCount_ and modified_ change only
        // after the last sector is written, so after a failed write the map still counts as
        // modified and the next Write sends all entries again.
        std::vector<MapEntry> layout = GetLayout();
        if (layout.size() > capacity_)
            throw Error(kTagWriteFull, Codes::kMapFull);
        const auto count = static_cast<uint32_t>(layout.size());
        for (size_t i = 0; i < layout.size(); ++i) {
            // The count is repeated in each entry, so adding or removing a single entry means
            // rewriting all of them.
            layout[i].SetMapEntries(count);
            WriteSector(i + 1, layout[i].Bytes().data(), MapEntry::kSize, kTagWriteEntry);
        }
        for (MapEntry& entry : entries_)
            entry.SetMapEntries(count);
        entryCount_ = count;
        modified_ = false;
    }
    // Block 0 stays dirty: a map made here rewrites it at every Write.
    if (block0Dirty_)
        WriteSector(0, block0_.Bytes().data(), Block0::kSize, kTagWriteBlock0);
}

void ApplePartitionsBase::SetName(uint64_t first, std::string_view name) {
    // Find throws when no entry starts at first, and it runs before modified_ is set, so a failed
    // change leaves the map unmodified. The same order holds in SetStatus and SetType.
    Find(first).SetName(name);
    modified_ = true;
}

void ApplePartitionsBase::SetStatus(uint64_t first, uint32_t status) {
    Find(first).SetStatus(status);
    modified_ = true;
}

void ApplePartitionsBase::SetType(uint64_t first, const ApplePartitionType& type) {
    Find(first).SetType(type);
    modified_ = true;
}

// --- the safe editor -------------------------------------------------------------------------

size_t ApplePartitionsSafe::IndexOf(const std::vector<MapEntry>& entries, uint64_t first,
                                    uint64_t tag) const {
    // A first block beyond 32 bits goes straight to kNoEntry. The search runs in map order and
    // returns the first match as an index, which callers can use on the copy they are editing; tag
    // names the caller in the error.
    if (first <= kMax32) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].GetFirst() == first)
                return i;
        }
    }
    throw Error(tag, Codes::kNoEntry);
}

MapEntry& ApplePartitionsSafe::Find(uint64_t first) {
    // The reference points into entries_ and does not outlive the next successful Adopt, which
    // replaces the vector.
    return entries_[IndexOf(entries_, first, kTagFind)];
}

std::unique_ptr<ApplePartitionsBase> ApplePartitionsSafe::Clone() const {
    // The clone gets its own entries but shares the device, so a Write of either one goes to the
    // same disk.
    return std::make_unique<ApplePartitionsSafe>(*this);
}

// The common last step of the structural edits. The size is checked before entries_ is touched, so
// a full map throws and stays as it was. entryCount_ is left alone until Write.
void ApplePartitionsSafe::Adopt(std::vector<MapEntry>&& edited, uint64_t tag) {
    if (edited.size() > capacity_)
        throw Error(tag, Codes::kMapFull);
    entries_ = std::move(edited);
    modified_ = true;
}

void ApplePartitionsSafe::AddEntry(const MapEntry& record) {
    const uint64_t first = record.GetFirst();
    const uint64_t end = record.GetEnd();
    if (record.GetLength() == 0)
        throw Error(kTagAddEmpty, Codes::kNoRoom, "a partition needs at least one block");
    auto holds = [&](const MapEntry& e) {
        return IsFree(e) && e.GetFirst() <= first && e.GetEnd() >= end;
    };
    const auto found = std::find_if(entries_.begin(), entries_.end(), holds);
    if (found == entries_.end())
        throw Error(kTagAddNoFree, Codes::kNoEntry);
    // In a map without overlaps at most one free entry can hold a non-empty extent. A second one
    // means the entries contradict each other, so neither is picked.
    if (std::find_if(found + 1, entries_.end(), holds) != entries_.end())
        throw Error(kTagAddTwoFree, Codes::kOverlap);
    // An edit appends up to two entries: it is refused before anything changes when the map
    // has no room for them.
    std::vector<MapEntry> edited = entries_;
    const auto index = static_cast<size_t>(found - entries_.begin());
    // Copied by value, because the slot is overwritten and push_back may move the vector while the
    // old bounds are still needed.
    const MapEntry old = edited[index];
    // Adding [1000, 1100) to a free [64, 0x100000) shrinks the slot to [64, 1000) and appends the
    // partition and [1100, 0x100000). Starting at 64 instead, the partition takes over the slot
    // itself and only the rest behind it is appended.
    if (old.GetFirst() < first) {
        Reshape(edited[index], old.GetFirst(), first);
        edited.push_back(record);
    } else {
        edited[index] = record;
    }
    if (old.GetEnd() > end)
        edited.push_back(FreeEntry(end, old.GetEnd()));
    Adopt(std::move(edited), kTagAddFull);
}

void ApplePartitionsSafe::DeleteEntry(uint64_t first) {
    std::vector<MapEntry> edited = entries_;
    size_t index = IndexOf(edited, first, kTagDeleteNoEntry);
    // The map's own entry holds the entries: as free space, a new partition would be
    // overwritten by the map.
    if (index == 0)
        throw Error(kTagDeleteMap, Codes::kFirstPosition, "the map's own entry stays");
    uint64_t end = edited[index].GetEnd();
    // Some entry has to start right where the partition ends. Without one, as for a partition
    // reaching the end of the disk, the delete is refused with kNoEntry.
    const size_t next = IndexOf(edited, end, kTagDeleteNoNext);
    if (IsFree(edited[next])) {
        end = edited[next].GetEnd();
        edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(next));
        // Removing an entry earlier in the map order shifts the partition down by one, and map
        // order need not follow disk order.
        if (next < index)
            --index;
    }
    const uint64_t start = edited[index].GetFirst();
    const auto previous = std::find_if(edited.begin(), edited.end(), [&](const MapEntry& e) {
        return IsFree(e) && e.GetEnd() == start && e.GetLength() != 0;
    });
    // With a free entry ending at start, that one is stretched over the whole range and the
    // partition's slot goes. Deleting [1000, 1100) between free [64, 1000) and [1100, 0x100000)
    // leaves a single [64, 0x100000) in the slot of the first.
    if (previous != edited.end()) {
        Reshape(*previous, previous->GetFirst(), end);
        edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        MapEntry& entry = edited[index];
        entry.SetType(kFree);
        Reshape(entry, start, end);
    }
    Adopt(std::move(edited), kTagEditFull);
}

void ApplePartitionsSafe::SetNumber(uint64_t first, uint64_t position) {
    if (position == 0)
        throw Error(kTagNumberZero, Codes::kFirstPosition);
    std::vector<MapEntry> edited = entries_;
    const size_t index = IndexOf(edited, first, kTagNumberNoEntry);
    if (index == 0)
        throw Error(kTagNumberMap, Codes::kFirstPosition, "the map's own entry stays first");
    const MapEntry entry = edited[index];
    edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(index));
    // The size is taken after the removal: of four entries three are left, so position 3 puts the
    // entry last and position 4 is refused.
    if (position > edited.size())
        throw Error(kTagNumberBeyond, Codes::kNoEntry, "no such place in the map order");
    edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(position), entry);
    Adopt(std::move(edited), kTagEditFull);
}

// Moves a partition into its own extent plus the free space touching it, or else into one other
// free entry. Only the three extent fields of the partition change; it keeps its type, name and
// status. The whole plan is made on the copy, so each refusal leaves the map alone.
void ApplePartitionsSafe::Move(uint64_t oldFirst, uint64_t newFirst, uint64_t newLength) {
    std::vector<MapEntry> edited = entries_;
    const size_t index = IndexOf(edited, oldFirst, kTagMoveNoEntry);
    if (index == 0)
        throw Error(kTagMoveMap, Codes::kFirstPosition, "the map's own entry stays");
    const uint64_t oldEnd = edited[index].GetEnd();
    const size_t next = IndexOf(edited, oldEnd, kTagMoveNoNext);
    if (newFirst > kMax32 || newLength > kMax32)
        throw Error(kTagMoveTooLarge, Codes::kTooLarge,
                    "the partition's first block or length does not fit the map's 32-bit fields");
    if (newLength == 0)
        throw Error(kTagMoveNoRoom, Codes::kNoRoom, "a partition needs at least one block");
    // Both values are known to fit 32 bits here, so this 64-bit sum cannot wrap.
    const uint64_t newEnd = newFirst + newLength;
    for (size_t i = 0; i < edited.size(); ++i) {
        const MapEntry& e = edited[i];
        // Two half-open ranges overlap when each starts before the other ends. The partition's own
        // old extent is skipped, since it may be reused, and the map's own entry counts as taken.
        if (i != index && !IsFree(e) && e.GetLength() != 0 && e.GetFirst() < newEnd &&
            newFirst < e.GetEnd())
            throw Error(kTagMoveOverlap, Codes::kOverlap);
    }

    // The free entries right before and right behind the partition.
    std::optional<size_t> before;
    for (size_t i = 0; i < edited.size(); ++i) {
        if (i != index && IsFree(edited[i]) && edited[i].GetLength() != 0 &&
            edited[i].GetEnd() == oldFirst)
            before = i;
    }
    std::optional<size_t> behind;
    if (IsFree(edited[next]))
        behind = next;
    // The span is all the room around the partition. For [1000, 1100) between free [64, 1000) and
    // [1100, 1500) it is [64, 1500).
    const uint64_t spanFirst = before ? edited[*before].GetFirst() : oldFirst;
    const uint64_t spanEnd = behind ? edited[*behind].GetEnd() : oldEnd;

    // Removals wait until the end: erasing now would shift the slots that index, before, behind
    // and holderIndex refer to. Appending leaves those indexes valid.
    std::vector<size_t> erase;
    // Gives a free slot the range [first, end), or marks it to go when the range is empty;
    // without a slot, a non-empty range is appended.
    auto place = [&](std::optional<size_t> slot, uint64_t first, uint64_t end) {
        if (slot) {
            if (first < end)
                Reshape(edited[*slot], first, end);
            else
                erase.push_back(*slot);
        } else if (first < end) {
            edited.push_back(FreeEntry(first, end));
        }
    };
    // Inside the span only the two neighbours change. Growing [1000, 1100) to [1000, 1200) in the
    // span [64, 1500) leaves [64, 1000) as it was and cuts the free entry behind to [1200, 1500).
    if (newFirst >= spanFirst && newEnd <= spanEnd) {
        place(before, spanFirst, newFirst);
        place(behind, newEnd, spanEnd);
    } else {
        // The new range touches no other partition, yet it must also lie inside one free entry.
        // This fails, for example, when it runs past the end of the disk.
        const auto holder = std::find_if(edited.begin(), edited.end(), [&](const MapEntry& e) {
            return IsFree(e) && e.GetFirst() <= newFirst && e.GetEnd() >= newEnd;
        });
        if (holder == edited.end())
            throw Error(kTagMoveNoRoom, Codes::kNoRoom);
        // Index and bounds are copied out first, since a push_back inside place can invalidate the
        // iterator.
        const auto holderIndex = static_cast<size_t>(holder - edited.begin());
        const uint64_t holderFirst = holder->GetFirst();
        const uint64_t holderEnd = holder->GetEnd();
        // The old extent and its free neighbours become one free entry, in the first of their
        // free slots.
        if (before) {
            place(before, spanFirst, spanEnd);
            if (behind)
                erase.push_back(*behind);
        } else {
            place(behind, spanFirst, spanEnd);
        }
        // The free entry that takes the partition keeps what is left before it in its slot and
        // gets what is left behind it appended.
        if (holderFirst < newFirst) {
            place(holderIndex, holderFirst, newFirst);
            place(std::nullopt, newEnd, holderEnd);
        } else {
            place(holderIndex, newEnd, holderEnd);
        }
    }
    // Taken only after the last push_back, which could have moved the entries and left the
    // reference dangling.
    MapEntry& moved = edited[index];
    moved.SetFirst(static_cast<uint32_t>(newFirst));
    moved.SetLength(static_cast<uint32_t>(newLength));
    moved.SetDataLength(static_cast<uint32_t>(newLength));
    // Going from the highest index down keeps the lower ones valid, and dropping duplicates keeps
    // a second erase from hitting an entry that slid into the slot.
    std::sort(erase.begin(), erase.end());
    erase.erase(std::unique(erase.begin(), erase.end()), erase.end());
    for (auto it = erase.rbegin(); it != erase.rend(); ++it)
        edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(*it));
    Adopt(std::move(edited), kTagEditFull);
}

// --- the remover -----------------------------------------------------------------------------

void ApplePartitionsRemover::Write() {
    const uint8_t none = 0;
    WriteSector(0, &none, 0, kTagEraseBlock0);
    WriteSector(1, &none, 0, kTagEraseFirst);
}

void ApplePartitionsRemover::AddEntry(const MapEntry&) {
    throw Error(kTagRemoverAdd, Codes::kNoDriver);
}
void ApplePartitionsRemover::DeleteEntry(uint64_t) {
    throw Error(kTagRemoverEdit, Codes::kNoEntry);
}
void ApplePartitionsRemover::Move(uint64_t, uint64_t, uint64_t) {
    throw Error(kTagRemoverEdit, Codes::kNoEntry);
}
void ApplePartitionsRemover::SetNumber(uint64_t, uint64_t) {
    throw Error(kTagRemoverEdit, Codes::kNoEntry);
}
// SetName, SetStatus and SetType of the base go through Find, so this throw refuses them as well.
MapEntry& ApplePartitionsRemover::Find(uint64_t) {
    throw Error(kTagRemoverEdit, Codes::kNoEntry);
}
std::unique_ptr<ApplePartitionsBase> ApplePartitionsRemover::Clone() const {
    return std::make_unique<ApplePartitionsRemover>(*this);
}

}  // namespace Fdisk::ApplePT
