/*
 * Stores a disk group's records in the config area of its primary disk and copies that area to the
 * other dynamic members. StoreGroup drives it: PackAndStoreDB packs the records, writes their
 * slots between two writes of the VMDB and stamps the disk headers, then ReplicateDB copies sector
 * by sector to each member. Slot writes go through SlotWriter, which gathers the slots of a sector
 * and must be flushed at the end. The sequence kept in the primary's privHead links the two
 * halves: the store raises it and the copies take it over, so the store has to come first.
 */
#include "fdisk/ver2/ldm/ldm_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_read.h"

namespace Fdisk {

namespace {

// Base of the error tags. Each place that can fail adds its own number, so a tag leads back to the
// step.
constexpr uint64_t kStoreTag = 0x4C444D5354520001ull;

// Keeps the first failure of a run of steps.
void KeepFirst(Error& first, const Error& next) {
    if (first.IsEmpty() && !next.IsEmpty())
        first = next;
}

// Holds a disk's lock for a scope.
class DiskLock {
public:
    // Keeps a reference, so the disk must outlive the lock. Copying is disabled because a copy
    // would unlock a second time.
    explicit DiskLock(const LdmDisk& disk) : disk_(disk) { disk_.Lock(); }
    ~DiskLock() { disk_.Unlock(); }
    DiskLock(const DiskLock&) = delete;
    DiskLock& operator=(const DiskLock&) = delete;

private:
    const LdmDisk& disk_;
};

uint32_t PrivHeadCopies(const LdmDisk& disk) {
    return disk.gpt ? 2 : 3;
}

// Writes consecutive slots of a config area sector by sector. A sector that is not wholly
// written is read first, so no byte reaches the disk that was neither read nor built.
class SlotWriter {
public:
    SlotWriter(const LdmDisk& disk, uint64_t configStart)
        : disk_(disk), configStart_(configStart) {}

    // Buffers one slot and writes nothing until a slot of another sector arrives. An error
    // returned here can therefore belong to the sector before, and the new slot is then not taken.
    // Slots of one sector should be put in a row, or the sector is written more than once.
    [[nodiscard]] Error Put(uint32_t slot, const uint8_t* bytes) {
        const uint64_t sector = configStart_ + Ldm::SlotSector(slot);
        if (sector != sector_) {
            const Error flushed = Flush();
            if (!flushed.IsEmpty())
                return flushed;
            sector_ = sector;
        }
        std::memcpy(bytes_ + Ldm::SlotOffset(slot), bytes, Ldm::kVblkSize);
        // One bit per slot of the sector. Old bytes of an earlier sector may still lie in the
        // buffer; only slots with their bit set are used.
        filled_ |= 1u << (slot % Ldm::kSlotsPerSector);
        return Error();
    }

    // Has to be called after the last Put: the class has no destructor that would write the
    // remaining slots. With nothing buffered it does nothing.
    [[nodiscard]] Error Flush() {
        if (filled_ == 0)
            return Error();
        const uint64_t sector = sector_;
        const unsigned filled = filled_;
        // Cleared before any I/O, so slots whose write fails are dropped and a later Flush does
        // not try them again.
        filled_ = 0;
        uint8_t merged[Ldm::kSectorSize];
        // 0xF means that all four slots were put, so the old sector is not needed. With slots 0
        // and 1 only, the mask is 0x3 and the sector is read to preserve slots 2 and 3.
        if (filled != 0xF) {
            const Error read = disk_.ReadSector(sector, merged);
            if (!read.IsEmpty()) {
                LdmLog("WriteVBLK: Error read VBLK");
                return LdmSectorError(kStoreTag + 1, Ldm::Codes::kSectorIo,
                                      "WriteVBLK: Error read VBLK", disk_, sector, read);
            }
        }
        for (uint32_t i = 0; i < Ldm::kSlotsPerSector; ++i) {
            if (filled & (1u << i))
                std::memcpy(merged + i * Ldm::kVblkSize, bytes_ + i * Ldm::kVblkSize,
                            Ldm::kVblkSize);
        }
        const Error written = disk_.WriteSector(sector, merged);
        if (!written.IsEmpty()) {
            LdmLog("WriteVBLK: Error write VBLK");
            return LdmSectorError(kStoreTag + 2, Ldm::Codes::kSectorIo,
                                  "WriteVBLK: Error write VBLK", disk_, sector, written);
        }
        return Error();
    }

private:
    const LdmDisk& disk_;
    uint64_t configStart_;
    // Matches no real sector, so the first Put always sets it; the flush before that finds nothing
    // to write.
    uint64_t sector_ = UINT64_MAX;
    unsigned filled_ = 0;
    uint8_t bytes_[Ldm::kSectorSize] = {};
};

// An empty slot: the header with the slot's own sequence number, the rest zero.
void EmptySlot(uint32_t slot, uint8_t* out) {
    std::memset(out, 0, Ldm::kVblkSize);
    Ldm::VblkHeader h;
    h.Set(slot, 0, 0, 0);
    h.WriteTo(out);
}

// The VMDB is the first sector of the config area. The caller passes the tag so that the write
// before the slots and the one after them can be told apart.
Error WriteVmdb(const LdmDisk& disk, const Ldm::Vmdb& vmdb, uint64_t tag) {
    const Error written = disk.WriteSector(disk.configStart, vmdb.Data());
    if (!written.IsEmpty()) {
        LdmLog("PackAndStoreDB: Update VMDB failed");
        return LdmSectorError(tag, Ldm::Codes::kSectorIo, "PackAndStoreDB: Update VMDB failed",
                              disk, disk.configStart, written);
    }
    return Error();
}

// The headers of a disk after its config area: PRIVHEADs, TOCBLOCKs, KLOG.
Error StampDisk(LdmDisk& disk, uint64_t now, uint64_t sequence, uint64_t transaction) {
    // All three steps run even if one fails, so as many headers as possible are updated; the
    // caller gets the first error.
    Error first = UpdatePrivHeads(disk, now, sequence);
    KeepFirst(first, UpdateTocBlocks(disk, sequence));
    KeepFirst(first, ResetKlog(disk, transaction));
    return first;
}

}  // namespace

Error LdmSectorError(uint64_t tag, uint32_t code, const char* what, const LdmDisk& disk,
                     uint64_t sector, const Error& cause) {
    // Longer texts are cut to fit by snprintf. A result looks like "Error write KLOG: disk 2
    // sector 4096".
    char text[160];
    std::snprintf(text, sizeof text, "%s: disk %u sector %llu", what, disk.GetDiskId(),
                  static_cast<unsigned long long>(sector));
    Error error(tag, code, text);
    if (!cause.IsEmpty())
        error.SetCause(cause);
    return error;
}

// Returns a copy. Changes to it reach the group only through SetGroupVmdb, which lets a store fail
// halfway and leave the group's VMDB as it was.
Ldm::Vmdb GroupVmdb(const LdmDiskGroup& group) {
    Ldm::Vmdb vmdb;
    std::copy_n(group.vmdb.begin(), Ldm::kSectorSize, vmdb.Bytes().begin());
    return vmdb;
}

void SetGroupVmdb(LdmDiskGroup& group, const Ldm::Vmdb& vmdb) {
    std::copy_n(vmdb.Bytes().begin(), Ldm::kSectorSize, group.vmdb.begin());
}

// The last slot the database may use, according to its VMDB. The group's highestSlot field is
// something else: the last slot to be cleared by the next store.
uint32_t HighestSlot(const LdmDiskGroup& group) {
    return GroupVmdb(group).GetHighestSlot();
}

Error ReadVBLK(const LdmDiskGroup& group, uint32_t index, uint8_t* out) {
    // A group without a primary disk gives the same error code as an index out of range.
    if (index < Ldm::kFirstVblkSlot || index > HighestSlot(group) || group.primary == nullptr)
        return Error(kStoreTag + 3, Ldm::Codes::kSlotIndex);
    const LdmDisk& disk = *group.primary;
    uint8_t sector[Ldm::kSectorSize];
    const uint64_t at = disk.configStart + Ldm::SlotSector(index);
    const Error read = disk.ReadSector(at, sector);
    if (!read.IsEmpty())
        return LdmSectorError(kStoreTag + 4, Ldm::Codes::kSectorIo, "ReadVBLK: Error read VBLK",
                              disk, at, read);
    // Reached only after a good read, so on failure the caller's buffer is unchanged.
    std::memcpy(out, sector + Ldm::SlotOffset(index), Ldm::kVblkSize);
    return Error();
}

// Replaces one slot on the primary disk only. It takes no lock and updates neither VMDB nor
// headers.
Error WriteVBLK(const LdmDiskGroup& group, uint32_t index, const uint8_t* slot) {
    if (index < Ldm::kFirstVblkSlot) {
        LdmLog("WriteVBLK: Invalid VBLK index (less 4)");
        return Error(kStoreTag + 5, Ldm::Codes::kSlotIndex);
    }
    if (index > HighestSlot(group) || group.primary == nullptr) {
        LdmLog("WriteVBLK: Invalid VBLK index (out of range)");
        return Error(kStoreTag + 6, Ldm::Codes::kSlotIndex);
    }
    // The writer reads the sector first and merges the slot in, which preserves its three
    // neighbours.
    SlotWriter writer(*group.primary, group.primary->configStart);
    const Error put = writer.Put(index, slot);
    return put.IsEmpty() ? writer.Flush() : put;
}

// Searches from the first VBLK slot upwards and returns the first match. Every slot costs a sector
// read through ReadVBLK.
uint32_t FindFragmentSlot(const LdmDiskGroup& group, uint32_t groupNumber, uint16_t fragment) {
    const uint32_t highest = HighestSlot(group);
    for (uint32_t slot = Ldm::kFirstVblkSlot; slot <= highest; ++slot) {
        uint8_t bytes[Ldm::kVblkSize];
        // A bad sector does not end the search. The result kLdmNoSlot can thus also mean that the
        // fragment lies in a slot that could not be read.
        if (!ReadVBLK(group, slot, bytes).IsEmpty()) {
            LdmLogWrite(Ldm::Codes::kSectorIo, "I/O error read VBLK", 0, 0);
            continue;
        }
        const Ldm::VblkHeader h = Ldm::VblkHeader::From(bytes);
        // Empty slots have a fragment count of 0. Without that test, a search for group 0,
        // fragment 0 would match one.
        if (h.GetFragmentCount() != 0 && h.GetGroup() == groupNumber && h.GetFragment() == fragment)
            return slot;
    }
    return kLdmNoSlot;
}

// Changes only time stamp and sequence in each copy and seals it again, so the other contents of
// the disk's own PRIVHEAD remain. One bad copy does not stop the others; the first error is
// returned.
Error UpdatePrivHeads(LdmDisk& disk, uint64_t timeStamp, uint64_t sequence) {
    // A time stamp of 0 stands for the current time of the disk's context.
    const uint64_t stamp = timeStamp != 0 ? timeStamp : disk.context->Now();
    Error first;
    for (uint32_t i = 0; i < PrivHeadCopies(disk); ++i) {
        const uint64_t at = disk.PrivHeadLocation(i);
        Ldm::PrivHead head;
        // Location 0 counts as a failed read, so sector 0 is never overwritten with a PRIVHEAD.
        const Error read = at == 0 ? Error(kStoreTag + 7, Ldm::Codes::kSectorIo)
                                   : disk.ReadSector(at, head.Bytes().data());
        if (!read.IsEmpty()) {
            // Not rewritten: only a sector that was read is written back.
            LdmLog("Error read PRIVHEAD for update timestamp");
            KeepFirst(first,
                      LdmSectorError(kStoreTag + 8, Ldm::Codes::kSectorIo,
                                     "Error read PRIVHEAD for update timestamp", disk, at, read));
            continue;
        }
        head.SetTimeStamp(stamp);
        head.SetSequence(sequence);
        head.Seal();
        const Error written = disk.WriteSector(at, head.Data());
        if (!written.IsEmpty()) {
            LdmLog("Error write PRIVHEAD for update timestamp");
            KeepFirst(first, LdmSectorError(kStoreTag + 9, Ldm::Codes::kSectorIo,
                                            "Error write PRIVHEAD for update timestamp", disk, at,
                                            written));
        }
    }
    // The kept copy follows, so that the next store counts on from this one.
    disk.privHead.SetTimeStamp(stamp);
    disk.privHead.SetSequence(sequence);
    disk.privHead.Seal();
    return first;
}

// Works in two passes: read all four copies and note which are valid, then write one common block
// over the valid ones.
Error UpdateTocBlocks(const LdmDisk& disk, uint64_t sequence) {
    std::array<Ldm::TocBlock, 4> tocs;
    std::array<bool, 4> kept{};
    Error first;
    for (int i = 0; i < 4; ++i) {
        const uint64_t at = disk.privateStart + Ldm::kTocSectors[i];
        const Error read = disk.ReadSector(at, tocs[i].Bytes().data());
        if (!read.IsEmpty()) {
            // Not rewritten: only a sector that was read is written back.
            char what[40];
            std::snprintf(what, sizeof what, "Error read TOC %d", i);
            LdmLog("%s", what);
            KeepFirst(first,
                      LdmSectorError(kStoreTag + 10, Ldm::Codes::kSectorIo, what, disk, at, read));
            continue;
        }
        kept[i] = tocs[i].IsValid();
        if (!kept[i])
            LdmLog("TOC %d holds no TOCBLOCK, left as it is", i);
    }
    // Every copy gets the areas of the primary TOC: a copy that kept other areas (a stale one)
    // must not become the primary by its new sequence. A disk that was never read takes the copy
    // a read would take now.
    Ldm::TocBlock toc = disk.primaryToc;
    if (!toc.IsValid()) {
        // Without any usable copy there is nothing to write. The result is then the first read
        // error, or success if all sectors were read but none held a valid block.
        const int primary = PrimaryTocCopy(tocs, kept);
        if (primary < 0)
            return first;
        toc = tocs[primary];
    }
    // The sequence must be set before sealing, and the sealed block is what every copy receives.
    toc.SetSequence(sequence);
    toc.Seal();
    for (int i = 0; i < 4; ++i) {
        if (!kept[i])
            continue;
        const uint64_t at = disk.privateStart + Ldm::kTocSectors[i];
        const Error written = disk.WriteSector(at, toc.Data());
        if (!written.IsEmpty()) {
            char what[40];
            std::snprintf(what, sizeof what, "Error write TOC %d", i);
            LdmLog("%s", what);
            KeepFirst(first, LdmSectorError(kStoreTag + 11, Ldm::Codes::kSectorIo, what, disk, at,
                                            written));
        }
    }
    return first;
}

// Rewrites the first two log sectors for the given transaction, each from its own old contents. If
// one fails, the other is still done.
Error ResetKlog(const LdmDisk& disk, uint64_t transaction) {
    Error first;
    for (uint64_t k = 0; k < 2; ++k) {
        const uint64_t at = disk.logStart + k;
        Ldm::Klog klog;
        uint8_t* b = klog.Bytes().data();
        const Error read = disk.ReadSector(at, b);
        if (!read.IsEmpty()) {
            LdmLog("Error read KLOG");
            KeepFirst(first, LdmSectorError(kStoreTag + 12, Ldm::Codes::kSectorIo,
                                            "Error read KLOG", disk, at, read));
            continue;
        }
        // Bytes 0x00 to 0x03 and 0x10 to 0x17 stay as read. Two eight-byte numbers follow the byte
        // at 0x18: for transaction 100, 99 goes to 0x19 and 100 to 0x21. Everything from 0x29 on
        // is cleared.
        std::memset(b + 0x04, 0, 0x0C);
        b[0x18] = 3;
        big_endian::PutBe64(b + 0x19, transaction - 1);
        big_endian::PutBe64(b + 0x21, transaction);
        std::memset(b + 0x29, 0, Ldm::kSectorSize - 0x29);
        const Error written = disk.WriteSector(at, b);
        if (!written.IsEmpty()) {
            LdmLog("Error write KLOG");
            KeepFirst(first, LdmSectorError(kStoreTag + 13, Ldm::Codes::kSectorIo,
                                            "Error write KLOG", disk, at, written));
        }
    }
    return first;
}

// Order matters here: pack and check the space, mark the VMDB as storing, write the slots, clear
// the old ones, mark the VMDB complete, then stamp the headers. A failure between the two VMDB
// writes leaves the database on disk marked as storing. A group without a primary disk counts as
// success.
Error PackAndStoreDB(LdmDiskGroup& group) {
    LdmLog("PackAndStoreDB: Lock primary disk");
    if (group.primary == nullptr) {
        LdmLog("PackAndStoreDB: No primary disk in this dg, pack cancelled");
        return Error();
    }
    LdmDisk& primary = *group.primary;
    // Held until the function returns, on every path.
    const DiskLock lock(primary);

    LdmLog("PackAndStoreDB: Pack database");
    // Every record is packed first, so that a group that does not fit is refused before anything
    // is written.
    uint64_t needed = 0;
    uint32_t counts[6] = {};
    for (auto& record : group.records) {
        // The child counts on disk are taken from the record tree, and must be set before Size and
        // Pack because they are part of the packed data.
        if (record->type == kLdmVolumeRecord)
            record->volume.components = record->childCount;
        else if (record->type == kLdmComponentRecord)
            record->plex.subdisks = record->childCount;
        const uint32_t n = record->Size();
        if (record->buffer.size() != size_t{n} * Ldm::kVblkSize)
            record->buffer.assign(size_t{n} * Ldm::kVblkSize, 0);
        record->Pack();
        // Counts slots, not records: a record of 200 data bytes takes more than one.
        needed += record->fragments;
        if (record->type < 6)
            ++counts[record->type];
    }
    const uint32_t highest = HighestSlot(group);
    // Two limits: the last slot needed must not pass the VMDB's highest slot, and that slot's
    // sector must lie inside the config area. A highest slot of 7 lies in sector 1, so the area
    // needs at least 2 sectors.
    if (Ldm::kFirstVblkSlot + needed - 1 > highest ||
        uint64_t{highest} / Ldm::kSlotsPerSector >= primary.configSize) {
        LdmLog("PackAndStoreDB: no room for the records");
        char text[120];
        std::snprintf(text, sizeof text, "%llu slots needed, the database has %u",
                      static_cast<unsigned long long>(needed),
                      highest >= Ldm::kFirstVblkSlot ? highest - Ldm::kFirstVblkSlot + 1 : 0);
        return Error(kStoreTag + 14, Ldm::Codes::kSlotIndex, text);
    }

    const uint64_t now = group.context->Now();
    const uint64_t transaction = group.LargestCommitId();
    Ldm::Vmdb vmdb = GroupVmdb(group);
    // The transaction is the largest commit id in the group; the same number goes into the KLOG
    // sectors later.
    vmdb.SetTransactionId(transaction);
    vmdb.SetCounts(counts[kLdmVolumeRecord], counts[kLdmComponentRecord],
                   counts[kLdmPartitionRecord], counts[kLdmDiskRecord]);
    vmdb.SetTimeStamp(now);
    // Marked inconsistent while the slots change.
    vmdb.SetState(kLdmVmdbStoring);
    Error failed = WriteVmdb(primary, vmdb, kStoreTag + 15);
    if (!failed.IsEmpty())
        return failed;

    // One writer serves records and empty slots, so a sector shared by the last record and the
    // first empty slot is written once.
    SlotWriter writer(primary, primary.configStart);
    uint32_t s = Ldm::kFirstVblkSlot;
    uint32_t g = 1;
    for (auto& record : group.records) {
        const uint32_t n = record->fragments;
        for (uint32_t i = 0; i < n && failed.IsEmpty(); ++i) {
            uint8_t* slot = record->buffer.data() + size_t{i} * Ldm::kVblkSize;
            Ldm::VblkHeader h;
            // Slots run on without gaps and the group number rises by one per record. Starting at
            // slot 4, a record of one fragment and one of two give slot 4 (group 1, 0 of 1), slot
            // 5 (group 2, 0 of 2) and slot 6 (group 2, 1 of 2).
            h.Set(s, g, static_cast<uint16_t>(i), static_cast<uint16_t>(n));
            h.WriteTo(slot);
            failed = writer.Put(s, slot);
            if (!failed.IsEmpty())
                LdmLog("PackAndStoreDB: Error write VBLK");
            ++s;
        }
        if (!failed.IsEmpty())
            return failed;
        ++g;
    }
    LdmLog("PackAndStoreDB: Zero Unused DB Area");
    // Only slots up to the group's previous mark are cleared, not the whole area. If the records
    // now end at slot 9 and the mark was 12, slots 10 to 12 are emptied and the mark becomes 9.
    for (uint32_t slot = s; slot <= group.highestSlot && slot <= highest; ++slot) {
        uint8_t empty[Ldm::kVblkSize];
        EmptySlot(slot, empty);
        failed = writer.Put(slot, empty);
        if (!failed.IsEmpty())
            return failed;
    }
    // The last sector is still in the writer; it has to reach the disk before the VMDB says that
    // the store is complete.
    failed = writer.Flush();
    if (!failed.IsEmpty())
        return failed;
    // Every slot above s - 1 is empty now.
    group.highestSlot = s - 1;

    vmdb.SetState(1);
    failed = WriteVmdb(primary, vmdb, kStoreTag + 16);
    if (!failed.IsEmpty())
        return failed;
    // The group takes over the new VMDB only once it is on disk, and so never holds the storing
    // state.
    SetGroupVmdb(group, vmdb);

    // UpdatePrivHeads puts this number into the kept PRIVHEAD as well, where ReplicateDB picks it
    // up.
    const uint64_t q = primary.privHead.GetSequence() + 1;
    // An error here comes after the records and the VMDB are complete on disk.
    failed = StampDisk(primary, now, q, transaction);
    if (!failed.IsEmpty())
        return failed;
    LdmLog("PackAndStoreDB: Unlock Primary disk");
    LdmLog("PackAndStoreDB: Complete");
    return Error();
}

// Copies what is on the primary disk, not the records in memory, so it belongs after a successful
// PackAndStoreDB.
Error ReplicateDB(LdmDiskGroup& group, LdmDisk& target) {
    if (target.type != kLdmDiskDynamic)
        return Error(kStoreTag + 17, Ldm::Codes::kNotDynamic);
    if (group.primary == nullptr)
        return Error(kStoreTag + 18, Ldm::Codes::kBadRecords);
    // Returns before the locks, as otherwise the same disk would be locked twice.
    if (&target == group.primary)
        return Error();
    LdmDisk& primary = *group.primary;
    LdmLog("ReplicateDB: Lock Target ldisk");
    target.Lock();
    LdmLog("ReplicateDB: Lock Primary ldisk");
    primary.Lock();
    // The steps run in a lambda so that each early return still passes the two unlocks below.
    const Error result = [&]() -> Error {
        // Copies no more sectors than both config areas hold.
        const uint64_t length = std::min(primary.configSize, target.configSize);
        LdmLog("ReplicateDB: TransferLen = %llx", static_cast<unsigned long long>(length));
        if (length == 0)
            return Error(kStoreTag + 19, Ldm::Codes::kBadRecords);
        uint8_t sector[Ldm::kSectorSize];
        // The VMDB goes first marked inconsistent and last as the primary has it, so that a copy
        // cut short does not look whole.
        Error error = primary.ReadSector(primary.configStart, sector);
        if (!error.IsEmpty()) {
            LdmLog("ReplicateDB: Error read primary disk sector");
            return LdmSectorError(kStoreTag + 20, Ldm::Codes::kSectorIo,
                                  "ReplicateDB: Error read primary disk sector", primary,
                                  primary.configStart, error);
        }
        Ldm::Vmdb vmdb;
        std::memcpy(vmdb.Bytes().data(), sector, Ldm::kSectorSize);
        Ldm::Vmdb storing = vmdb;
        storing.SetState(kLdmVmdbStoring);
        const auto write = [&](uint64_t at, const uint8_t* bytes, const char* what) -> Error {
            const Error w = target.WriteSector(at, bytes);
            if (!w.IsEmpty()) {
                LdmLog("%s", what);
                return LdmSectorError(kStoreTag + 21, Ldm::Codes::kSectorIo, what, target, at, w);
            }
            return Error();
        };
        static const char kWriteTarget[] = "ReplicateDB: Error write target disk sector";
        error = write(target.configStart, storing.Data(), kWriteTarget);
        if (!error.IsEmpty())
            return error;
        // Starts at 1 because sector 0 is the VMDB, which is written separately before and after.
        for (uint64_t j = 1; j < length; ++j) {
            error = primary.ReadSector(primary.configStart + j, sector);
            if (!error.IsEmpty()) {
                LdmLog("ReplicateDB: Error read primary disk sector");
                return LdmSectorError(kStoreTag + 22, Ldm::Codes::kSectorIo,
                                      "ReplicateDB: Error read primary disk sector", primary,
                                      primary.configStart + j, error);
            }
            error = write(target.configStart + j, sector, kWriteTarget);
            if (!error.IsEmpty())
                return error;
        }
        if (target.configSize > primary.configSize) {
            LdmLog("ReplicateDB: Zero rest of unused area");
            SlotWriter writer(target, target.configStart);
            // The part of the target beyond the primary's size gets empty slots whose sequence
            // numbers continue. With 100 and 120 sectors of four slots, these are slots 400 to
            // 479.
            for (uint64_t slot = primary.configSize * Ldm::kSlotsPerSector;
                 slot < target.configSize * Ldm::kSlotsPerSector && error.IsEmpty(); ++slot) {
                uint8_t empty[Ldm::kVblkSize];
                EmptySlot(static_cast<uint32_t>(slot), empty);
                error = writer.Put(static_cast<uint32_t>(slot), empty);
            }
            if (error.IsEmpty())
                error = writer.Flush();
            if (!error.IsEmpty()) {
                LdmLog("ReplicateDB: Error write empty VBLK on target disk");
                return error;
            }
        }
        error = write(target.configStart, vmdb.Data(), kWriteTarget);
        if (!error.IsEmpty())
            return error;
        LdmLog("ReplicateDB: Update Disk Timestamp");
        // The primary's kept copy already carries the sequence of the store just made.
        return StampDisk(target, group.context->Now(), primary.privHead.GetSequence(),
                         group.LargestCommitId());
    }();
    LdmLog("ReplicateDB: Unlock Primary Disk");
    primary.Unlock();
    LdmLog("ReplicateDB: Unlock Target Disk");
    target.Unlock();
    return result;
}

// If the store on the primary fails, no member is touched and each keeps its former copy.
Error StoreGroup(LdmDiskGroup& group) {
    if (group.primary == nullptr)
        return Error();
    const Error stored = PackAndStoreDB(group);
    if (!stored.IsEmpty())
        return stored;
    Error first;
    // A copy of the member list: nothing here changes it, but the targets are locked one by one.
    const std::vector<LdmDisk*> members(group.members.begin(), group.members.end());
    // A member that fails does not stop the rest. Members that are not dynamic are skipped here,
    // since ReplicateDB would refuse them with an error.
    for (LdmDisk* disk : members) {
        if (disk != group.primary && disk->type == kLdmDiskDynamic)
            KeepFirst(first, ReplicateDB(group, *disk));
    }
    return first;
}

}  // namespace Fdisk
