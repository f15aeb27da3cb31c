/*
 * Answers questions about a dynamic volume by walking its record tree from volume to plexes to
 * subdisks and resolving each subdisk's disk id to a member of the group. Layout comes first: it
 * is worked out from the plex count, the first plex's layout code and the disk ids, and it picks
 * both the rule for the volume's state and what a reactivation marks. Nothing is cached, so an
 * answer holds only until the records or disk types change. Reactivation alone changes the group;
 * it sets stale flags in memory, which the volume's health check then reports.
 */
#include "fdisk/ver2/ldm/ldm_layout.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_log.h"

namespace Fdisk {

namespace {

// The errors raised here carry this value plus 1 to 4, one offset per check, so the tag tells
// which check failed.
constexpr uint64_t kLayoutTag = 0x4C444D4C41590001ull;

// A stalled disk counts as present, a foreign or corrupted one does not; null is accepted and
// gives false.
bool Present(const LdmDisk* disk) {
    return disk != nullptr && (disk->type == kLdmDiskDynamic || disk->type == kLdmDiskStalled);
}

bool StateIsActive(const std::string& text) {
    return text == "ACTIVE";
}

}  // namespace

// Children returns its vector by value, so the reversal leaves the tree untouched. The records
// stay owned by the group's list, so the pointers must not outlive them.
std::vector<LdmRecord*> PlexesOf(const LdmRecord& volume) {
    std::vector<LdmRecord*> plexes = LdmDiskGroup::Children(volume);
    std::reverse(plexes.begin(), plexes.end());
    return plexes;
}

std::vector<LdmRecord*> SubdisksOf(const LdmRecord& plex) {
    std::vector<LdmRecord*> subdisks = LdmDiskGroup::Children(plex);
    std::reverse(subdisks.begin(), subdisks.end());
    return subdisks;
}

LdmRecord* FirstPlex(const LdmRecord& volume) {
    const std::vector<LdmRecord*> plexes = PlexesOf(volume);
    return plexes.empty() ? nullptr : plexes.front();
}

// Linear search; if two members had the same object id, the first in the list would win.
LdmDisk* MemberById(const LdmDiskGroup& group, uint64_t objectId) {
    for (LdmDisk* disk : group.members) {
        if (disk->objectId == objectId)
            return disk;
    }
    return nullptr;
}

LdmDisk* MemberOfSubdisk(const LdmDiskGroup& group, const LdmRecord& subdisk) {
    return MemberById(group, subdisk.subdisk.diskId);
}

LdmVolType GetLayout(const LdmRecord& volume) {
    const std::vector<LdmRecord*> plexes = PlexesOf(volume);
    if (plexes.empty())
        return LdmVolType::kInvalid;
    const LdmRecord& first = *plexes.front();
    const uint8_t l = first.plex.layout;
    // With several plexes only the first one's layout code counts: 1 gives kRaid01, 2 gives
    // kMirrored, anything else kInvalid.
    if (plexes.size() > 1)
        return l == 1 ? LdmVolType::kRaid01 : l == 2 ? LdmVolType::kMirrored : LdmVolType::kInvalid;
    switch (l) {
        case 2: {
            const std::vector<LdmRecord*> subdisks = SubdisksOf(first);
            if (subdisks.empty())
                return LdmVolType::kInvalid;
            if (subdisks.size() == 1)
                return LdmVolType::kSimpleRestricted;
            // One subdisk on another disk than the first makes the volume spanned: disk ids 5, 5,
            // 7 give kSpanned, while 5, 5 gives kSimple.
            for (const LdmRecord* s : subdisks) {
                if (s->subdisk.diskId != subdisks.front()->subdisk.diskId)
                    return LdmVolType::kSpanned;
            }
            return LdmVolType::kSimple;
        }
        case 3:
            return (volume.volume.flags & kLdmVolumeParitySet) != 0
                       ? LdmVolType::kStripeSetWithParity
                       : LdmVolType::kRaid5;
        case 1:
            return LdmVolType::kStriped;
        default:
            return LdmVolType::kInvalid;
    }
}

// These are the layouts for which GetVolumeState can answer kLdmVolumeFailedRedundancy, so the two
// must change together.
bool IsRedundant(LdmVolType layout) {
    return layout == LdmVolType::kMirrored || layout == LdmVolType::kRaid5 ||
           layout == LdmVolType::kStripeSetWithParity || layout == LdmVolType::kRaid01;
}

uint64_t GetVolumeSize(const LdmRecord& volume) {
    return volume.volume.size;
}

uint32_t GetVolumeState(const LdmDiskGroup& group, const LdmRecord& volume) {
    const LdmVolType layout = GetLayout(volume);
    switch (layout) {
        case LdmVolType::kMirrored:
        case LdmVolType::kRaid01: {
            bool intact = false, broken = false;
            for (const LdmRecord* plex : PlexesOf(volume)) {
                bool plexIntact = true;
                for (const LdmRecord* s : SubdisksOf(*plex)) {
                    const LdmDisk* disk = MemberOfSubdisk(group, *s);
                    if (disk == nullptr)
                        return kLdmVolumeInvalid;
                    if (disk->type != kLdmDiskDynamic)
                        plexIntact = false;
                }
                (plexIntact ? intact : broken) = true;
            }
            // One intact plex is enough: with two plexes, a stalled disk in one sets both intact
            // and broken, hence kLdmVolumeFailedRedundancy; a disk down in each gives
            // kLdmVolumeFailed.
            if (!intact)
                return kLdmVolumeFailed;
            return broken ? kLdmVolumeFailedRedundancy : kLdmVolumeHealthy;
        }
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
        case LdmVolType::kSpanned:
        case LdmVolType::kStriped: {
            const LdmRecord* plex = FirstPlex(volume);
            if (plex == nullptr) {
                LdmLog("GetVolumeState: Plex not found");
                return kLdmVolumeInvalid;
            }
            for (const LdmRecord* s : SubdisksOf(*plex)) {
                const LdmDisk* disk = MemberOfSubdisk(group, *s);
                if (disk == nullptr) {
                    LdmLog("GetVolumeState: Disk not found");
                    return kLdmVolumeInvalid;
                }
                // A stalled disk still passes here, while the mirror and RAID-5 branches count it
                // as down.
                if (!Present(disk))
                    return kLdmVolumeFailed;
            }
            return kLdmVolumeHealthy;
        }
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity: {
            const LdmRecord* plex = FirstPlex(volume);
            if (plex == nullptr)
                return kLdmVolumeInvalid;
            // Each disk counts once, however many subdisks it carries.
            std::set<const LdmDisk*> down;
            for (const LdmRecord* s : SubdisksOf(*plex)) {
                const LdmDisk* disk = MemberOfSubdisk(group, *s);
                if (disk == nullptr)
                    return kLdmVolumeInvalid;
                if (disk->type != kLdmDiskDynamic)
                    down.insert(disk);
            }
            // Parity covers the loss of one disk: a stalled disk holding two subdisks leaves one
            // entry in the set and state 2, while two disks down give two entries and state 3.
            if (down.size() > 1)
                return kLdmVolumeFailed;
            return down.size() == 1 ? kLdmVolumeFailedRedundancy : kLdmVolumeHealthy;
        }
        default:
            return kLdmVolumeInvalid;
    }
}

// On entry count is the capacity of entries, on success the number of subdisks over all plexes.
// For two plexes of two subdisks, count 0 returns 4 without touching entries, 3 fails but still
// sets count to 4, and 8 fills four entries and returns 4.
Error GetVolumeLayout(const LdmDiskGroup& group, const LdmRecord& volume, LdmExtent* entries,
                      uint32_t& count) {
    uint32_t total = 0;
    for (const LdmRecord* plex : PlexesOf(volume))
        total += static_cast<uint32_t>(SubdisksOf(*plex).size());
    if (count == 0) {
        count = total;
        return Error();
    }
    if (count < total) {
        count = total;
        return Error(kLayoutTag + 1, Ldm::Codes::kNoSpace,
                     "Too few entries for keep Volume Layout");
    }
    uint32_t i = 0;
    for (const LdmRecord* plex : PlexesOf(volume)) {
        for (const LdmRecord* s : SubdisksOf(*plex)) {
            LdmDisk* disk = MemberOfSubdisk(group, *s);
            if (disk == nullptr) {
                LdmLog("GetVolumeLayout: Can't get disk access object for rid = %d",
                       static_cast<int>(s->subdisk.diskId));
                // The entries filled so far stay in the caller's array and count keeps the
                // capacity, so neither is a result after this error.
                return Error(kLayoutTag + 2, Ldm::Codes::kBadRecords);
            }
            LdmExtent& e = entries[i++];
            e.disk = disk;
            e.present = Present(disk) ? 1 : 0;
            // With publicStart 2048 and a subdisk start of 100, a present disk gives 2148;
            // otherwise the entry keeps 100, so check present before using start.
            e.start = e.present ? disk->publicStart + s->subdisk.start : s->subdisk.start;
            e.size = s->subdisk.size;
            e.offset = s->subdisk.volumeOffset;
            e.plex = plex->PlexNumber();
            e.column = s->subdisk.column;
            // Holds the flag bit itself, 0 or 2, and is the same for every extent of the plex;
            // test it against zero, not against 1.
            e.needsResync = plex->plex.flags & kLdmPlexStale;
            e.diskType = e.present ? disk->type : kLdmDiskMissing;
        }
    }
    count = total;
    return Error();
}

// One lost subdisk fails the whole plex. A stalled disk does not count as lost, which leaves it to
// IsPlexStale.
bool IsPlexFailed(const LdmDiskGroup& group, const LdmRecord& plex) {
    for (const LdmRecord* s : SubdisksOf(plex)) {
        const LdmDisk* disk = MemberOfSubdisk(group, *s);
        if (disk == nullptr || disk->type == kLdmDiskMissing || disk->type == kLdmDiskCorrupted)
            return true;
    }
    return false;
}

// Failure is tested first, so a failed plex is never stale, even with the stale flag set. A plex
// can also be neither failed, stale nor healthy, for instance on a basic disk.
bool IsPlexStale(const LdmDiskGroup& group, const LdmRecord& plex) {
    if (IsPlexFailed(group, plex))
        return false;
    if ((plex.plex.flags & kLdmPlexStale) != 0)
        return true;
    for (const LdmRecord* s : SubdisksOf(plex)) {
        const LdmDisk* disk = MemberOfSubdisk(group, *s);
        if (disk == nullptr)
            return false;
        if (disk->type == kLdmDiskStalled)
            return true;
    }
    return false;
}

bool IsPlexHealthy(const LdmDiskGroup& group, const LdmRecord& plex) {
    if (IsPlexFailed(group, plex) || IsPlexStale(group, plex))
        return false;
    for (const LdmRecord* s : SubdisksOf(plex)) {
        const LdmRecord* record = group.FindById(s->subdisk.diskId);
        if (record != nullptr && (record->disk.flags & kLdmDiskMayBeStale) != 0 &&
            record->disk.flags != kLdmDiskPlaceholder)
            return false;
        const LdmDisk* disk = MemberOfSubdisk(group, *s);
        if (disk == nullptr || (disk->type != kLdmDiskDynamic && disk->type != kLdmDiskForeign))
            return false;
    }
    return true;
}

LdmRecord* FirstHealthyPlex(const LdmDiskGroup& group, const LdmRecord& volume) {
    for (LdmRecord* plex : PlexesOf(volume)) {
        if (IsPlexHealthy(group, *plex))
            return plex;
    }
    return nullptr;
}

// Works as a cursor: pass null to start, then the plex last returned. The position is found by
// pointer, so clearing that plex's flag between calls is harmless, but if it has left the volume
// the walk ends with null.
LdmRecord* NextStalePlex(const LdmDiskGroup& group, const LdmRecord& volume,
                         const LdmRecord* after) {
    bool passed = after == nullptr;
    for (LdmRecord* plex : PlexesOf(volume)) {
        if (!passed) {
            passed = plex == after;
            continue;
        }
        if (IsPlexStale(group, *plex))
            return plex;
    }
    return nullptr;
}

namespace {

// Looks at the first plex alone. An unknown column gives an empty list, so it is neither missing
// nor stale and IsColumnHealthy answers true; callers must pass a column that exists.
std::vector<const LdmRecord*> ColumnSubdisks(const LdmRecord& volume, uint32_t column) {
    std::vector<const LdmRecord*> out;
    const LdmRecord* plex = FirstPlex(volume);
    if (plex == nullptr)
        return out;
    for (const LdmRecord* s : SubdisksOf(*plex)) {
        if (s->subdisk.column == column)
            out.push_back(s);
    }
    return out;
}

}  // namespace

bool IsColumnMissing(const LdmDiskGroup& group, const LdmRecord& volume, uint32_t column) {
    for (const LdmRecord* s : ColumnSubdisks(volume, column)) {
        const LdmDisk* disk = MemberOfSubdisk(group, *s);
        if (disk == nullptr || disk->type == kLdmDiskMissing)
            return true;
    }
    return false;
}

// Judges by the disk and its record, not by the subdisk's own stale flag, which IsVolumeHealthy
// reads.
bool IsColumnStale(const LdmDiskGroup& group, const LdmRecord& volume, uint32_t column) {
    for (const LdmRecord* s : ColumnSubdisks(volume, column)) {
        const LdmDisk* disk = MemberOfSubdisk(group, *s);
        if (disk == nullptr)
            return false;
        if (disk->type == kLdmDiskStalled)
            return true;
        const LdmRecord* record = group.FindById(s->subdisk.diskId);
        // The placeholder value 0x214 contains the 0x200 bit, so the second test is needed: flags
        // 0x200 mean stale, flags 0x214 do not.
        if (record != nullptr && (record->disk.flags & kLdmDiskMayBeStale) != 0 &&
            (record->disk.flags & kLdmDiskPlaceholder) != kLdmDiskPlaceholder)
            return true;
    }
    return false;
}

bool IsColumnHealthy(const LdmDiskGroup& group, const LdmRecord& volume, uint32_t column) {
    return !IsColumnMissing(group, volume, column) && !IsColumnStale(group, volume, column);
}

// Reads the records alone and never looks at member disks, so a volume can pass here while
// GetVolumeState reports it failed.
bool IsVolumeHealthy(const LdmRecord& volume) {
    if (Ldm::GetFieldText(volume.volume.state.data(), volume.volume.state.size()) != "ACTIVE")
        return false;
    for (const LdmRecord* plex : PlexesOf(volume)) {
        if (!StateIsActive(plex->plex.state) ||
            (plex->plex.flags & (kLdmPlexStale | kLdmPlexFlag08)) != 0)
            return false;
        for (const LdmRecord* s : SubdisksOf(*plex)) {
            if ((s->subdisk.flags & kLdmSubdiskStale) != 0)
                return false;
        }
    }
    return true;
}

// Scans the group's flat record list instead of one tree, because the disk may carry subdisks of
// several volumes.
Error ReactivateDisk(LdmDiskGroup& group, LdmDisk& disk) {
    for (const auto& record : group.records) {
        if (record->type != kLdmPartitionRecord || record->subdisk.diskId != disk.objectId)
            continue;
        LdmRecord* plex = record->parent;
        LdmRecord* volume = plex != nullptr ? plex->parent : nullptr;
        if (volume == nullptr)
            continue;
        const LdmVolType layout = GetLayout(*volume);
        // A mirror is marked by the whole plex, even if only one of its subdisks lies on this
        // disk; a parity volume by the single subdisk. Other layouts get no mark.
        if (layout == LdmVolType::kMirrored || layout == LdmVolType::kRaid01)
            plex->plex.flags |= kLdmPlexStale;
        else if (layout == LdmVolType::kRaid5 || layout == LdmVolType::kStripeSetWithParity)
            record->subdisk.flags |= kLdmSubdiskStale;
    }
    // The type is set whatever it was before; the callers below check for a stalled disk first.
    disk.type = kLdmDiskDynamic;
    return Error();
}

Error ReactivateVolumeDisks(LdmDiskGroup& group, const LdmRecord& volume) {
    for (const LdmRecord* plex : PlexesOf(volume)) {
        for (const LdmRecord* s : SubdisksOf(*plex)) {
            LdmDisk* disk = MemberOfSubdisk(group, *s);
            // The first reactivation makes the disk dynamic, so further subdisks on it are
            // skipped. It also marks the other volumes that use the disk.
            if (disk != nullptr && disk->type == kLdmDiskStalled) {
                const Error error = ReactivateDisk(group, *disk);
                if (!error.IsEmpty())
                    return error;
            }
        }
    }
    return Error();
}

// Stops at the first unknown disk id, and disks reactivated before it stay so. A repeated id does
// no harm, since the disk is no longer stalled the second time.
Error ReactivateAllocationDisks(LdmDiskGroup& group, const std::vector<LdmAllocation>& list) {
    if (list.empty())
        return Error(kLayoutTag + 3, Ldm::Codes::kBadAllocation,
                     "Space allocation list must contain at least one entry");
    for (const LdmAllocation& entry : list) {
        LdmDisk* disk = MemberById(group, entry.diskId);
        if (disk == nullptr)
            return Error(kLayoutTag + 4, Ldm::Codes::kNoSuchDisk, "No such disk in LDM database");
        if (disk->type == kLdmDiskStalled) {
            const Error error = ReactivateDisk(group, *disk);
            if (!error.IsEmpty())
                return error;
        }
    }
    return Error();
}

}  // namespace Fdisk
