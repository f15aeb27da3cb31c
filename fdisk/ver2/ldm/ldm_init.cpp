// The start-up scan: disks, groups, primary disks, records, links and volume handles.
#include "fdisk/ver2/ldm/ldm_init.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_print.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

namespace {

using Ldm::kSectorSize;
using Ldm::kSlotsPerSector;
using Ldm::kVblkSize;

// Sectors of the config area read by one transfer.
constexpr uint64_t kChunkSectors = 128;

unsigned Low(uint64_t value) {
    return static_cast<unsigned>(value);
}

unsigned High(uint64_t value) {
    return static_cast<unsigned>(value >> 32);
}

// The config area's slots from the VMDB's sector up to the one holding the last slot, read a
// chunk of sectors at a time (the memory taken does not grow with the area); a sector that
// cannot be read is remembered, so that each slot in it is reported on its own. Slots are
// asked for mostly in order, so each chunk is read about once.
class ConfigArea {
public:
    ConfigArea(const LdmDisk& disk, uint64_t sectors) : disk_(disk), sectors_(sectors) {
        SimpleDisk* device = disk.disk != nullptr ? disk.disk->GetSimpleDisk() : nullptr;
        if (device != nullptr && device->GetSectorSize() == kSectorSize)
            device_ = device;
    }

    bool Readable(uint32_t slot) {
        const uint64_t s = slot / kSlotsPerSector;
        return s < sectors_ && Load(s / kChunkSectors) && readable_[s % kChunkSectors];
    }
    // Valid while no other chunk is loaded.
    const uint8_t* Slot(uint32_t slot) {
        const uint64_t s = slot / kSlotsPerSector;
        (void)Load(s / kChunkSectors);
        return bytes_.data() + (s % kChunkSectors) * kSectorSize + Ldm::SlotOffset(slot);
    }

private:
    bool Load(uint64_t chunk) {
        if (chunk == loaded_)
            return true;
        const uint64_t at = chunk * kChunkSectors;
        const uint64_t n = std::min(kChunkSectors, sectors_ - at);
        bytes_.assign(n * kSectorSize, 0);
        readable_.assign(n, false);
        loaded_ = chunk;
        if (device_ != nullptr) {
            AlignedBuffer buffer(static_cast<uint32_t>(n * kSectorSize), kSectorSize);
            if (device_->IoOp(SimpleDisk::kRead, disk_.configStart + at, buffer.GetData(), n)
                    .IsEmpty()) {
                std::memcpy(bytes_.data(), buffer.GetData(), n * kSectorSize);
                readable_.assign(n, true);
                return true;
            }
        }
        // One sector at a time, so that one bad sector loses only its own slots.
        for (uint64_t k = 0; k < n; ++k)
            readable_[k] =
                disk_.ReadSector(disk_.configStart + at + k, bytes_.data() + k * kSectorSize)
                    .IsEmpty();
        return true;
    }

    const LdmDisk& disk_;
    SimpleDisk* device_ = nullptr;
    uint64_t sectors_;
    uint64_t loaded_ = UINT64_MAX;
    std::vector<uint8_t> bytes_;
    std::vector<bool> readable_;
};

bool StartsRecord(const uint8_t* slot) {
    const Ldm::VblkHeader h = Ldm::VblkHeader::From(slot);
    const uint8_t type = slot[0x13] & 0x0F;
    return h.GetFragment() == 0 && big_endian::GetBe16(slot + 0x10) == 0 && type >= 1 && type <= 5;
}

const char* StateText(const LdmVolumeFields& v, std::string& out) {
    out.assign(reinterpret_cast<const char*>(v.state.data()), v.state.size());
    out.resize(std::strlen(out.c_str()));
    return out.c_str();
}

void TraceVolume(const LdmRecord& r) {
    const LdmVolumeFields& v = r.volume;
    std::string state;
    LdmLog("  Volume   = '%s'", r.name.c_str());
    LdmLog("    RID      = %x", Low(r.id));
    LdmLog("    VolType  = '%s'", v.typeText.c_str());
    LdmLog("    Comment  = '%s'", v.text2.c_str());
    LdmLog("    VolState = '%s'", StateText(v, state));
    LdmLog("    VolType  = %x", unsigned{v.typeByte});
    LdmLog("    VolNum   = %x", v.volumeNumber);
    LdmLog("    VolFlags = %x", v.flags);
    LdmLog("    NumChild = %x", v.components);
    LdmLog("    LogComId = %x", Low(v.commitId));
    LdmLog("    Id       = %x", Low(v.secondId));
    LdmLog("    VolSize  = %x", Low(v.size));
    LdmLog("    DrlSize  = %x", Low(v.further));
    LdmLog("    PartType = %x", v.partitionType);
    LdmLog("    GUID     = ");
    LdmLog("    Prefer   = %x", Low(v.opt08));
    LdmLog("    LogRid   = %x", Low(v.opt20));
    LdmLog("    SubVolSiz= %x", Low(v.opt40));
    LdmLog("    Checkpnt = %x", Low(v.opt80));
    LdmLog("    RecverSeq= %x", v.opt10);
    LdmLog("    NtMntName= '%s'", v.driveHint.c_str());
}

void TracePlex(const LdmRecord& r) {
    const LdmPlexFields& p = r.plex;
    LdmLog("  Plex     = '%s'", r.name.c_str());
    LdmLog("    RID      = %x", Low(r.id));
    LdmLog("    PlxState = '%s'", p.state.c_str());
    LdmLog("    Layout   = %x", unsigned{p.layout});
    LdmLog("    PlxFlags = %x", p.flags);
    LdmLog("    NumChild = %x", p.subdisks);
    LdmLog("    LogComId = %x", Low(p.commitId));
    LdmLog("    Unknown  = %x", Low(p.second));
    LdmLog("    Parent   = %x", Low(p.parentId));
    LdmLog("    LogPart  = %x", Low(p.further));
    LdmLog("    StripeSiz= %x", Low(p.stripeSize));
    LdmLog("    NumCol   = %x", p.columns);
    LdmLog("    SnapId   = %x", Low(p.opt20));
    LdmLog("    DcoPlex  = %x", Low(p.opt80));
}

void TraceSubdisk(const LdmRecord& r) {
    const LdmSubdiskFields& s = r.subdisk;
    LdmLog("  Sdisk   = '%s'", r.name.c_str());
    LdmLog("    RID     = %x", Low(r.id));
    LdmLog("    Flags   = %x", s.flags);
    LdmLog("    LogComId= %x", Low(s.logCommitId));
    LdmLog("    Start   = %x", Low(s.start));
    LdmLog("    Size    = %x", Low(s.size));
    LdmLog("    VolOff  = %x", Low(s.volumeOffset));
    LdmLog("    PlexRID = %x", Low(s.parentId));
    LdmLog("    DiskRID = %x", Low(s.diskId));
    LdmLog("    PlexIdx = %x", s.column);
    LdmLog("    Deatach = %x", Low(s.opt10));
    LdmLog("    Detach  = %x", Low(s.opt20));
    LdmLog("    Minor   = %x", Low(s.opt40));
    LdmLog("    HidSec  = %x", Low(s.opt02));
    LdmLog("    OrigRid = %x", Low(s.opt80));
    LdmLog("    OrigPar = %x", Low(s.opt80b));
}

void TraceDiskRecord(const LdmRecord& r) {
    LdmLog("  Disk    = '%s'", r.name.c_str());
    LdmLog("    RID     = %x", Low(r.id));
    LdmLog("    AltName = '%s'", r.disk.text2.c_str());
    LdmLog("    Flags   = %x", r.disk.flags);
    LdmLog("    LogId   = %x", Low(r.disk.commitId));
}

void TraceGroupRecord(const LdmRecord& r) {
    const LdmGroupFields& g = r.group;
    LdmLog("  Dg        = '%s'", r.name.c_str());
    LdmLog("    RID     = %x", Low(r.id));
    LdmLog("    DgGUID  = '%s'", g.guidText.c_str());
    LdmLog("    DgFlags = %x", g.field);
    LdmLog("    LogId   = %x", Low(g.commitId));
    LdmLog("    Ncopy1  = %x", g.configCopies);
    LdmLog("    Ncopy2  = %x", g.logCopies);
    LdmLog("    DgVer   = %x", Low(g.opt20));
    LdmLog("    DgBaseMn= %x", Low(g.opt01));
}

const char* LayoutLine(LdmVolType layout) {
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
            return "    SIMPLE RESTRICTED";
        case LdmVolType::kSimple:
            return "    SIMPLE";
        case LdmVolType::kSpanned:
            return "    SPANNED";
        case LdmVolType::kStriped:
            return "    STRIPED";
        case LdmVolType::kMirrored:
            return "    MIRRORED";
        case LdmVolType::kRaid5:
            return "    RAID 5";
        case LdmVolType::kStripeSetWithParity:
            return "    STRIPE SET W/PARITY (NT4)";
        case LdmVolType::kRaid01:
            return "    RAID 0+1";
        default:
            return "    !!! INVALID !!!";
    }
}

const char* StateLine(uint32_t state) {
    switch (state) {
        case kLdmVolumeHealthy:
            return "    HEALTHY";
        case kLdmVolumeFailedRedundancy:
            return "    FAILED REDUNDANCY";
        case kLdmVolumeFailed:
            return "    FAILED";
        default:
            return "    !!! INVALID !!!";
    }
}

// Compares a member's database with the group's newest so far; the member may become primary.
void CompareMember(LdmDiskGroup& group, LdmDisk& disk) {
    LdmLog("Disk VMDB timestamp = %x%x", High(disk.vmdbTimeStamp), Low(disk.vmdbTimeStamp));
    if (disk.vmdbTimeStamp < group.primaryTimeStamp) {
        LdmLog("Disk Timestamp is early that DB");
        disk.type = kLdmDiskStalled;
        LdmLog("Disk is stalled");
        return;
    }
    if (disk.vmdbTimeStamp == group.primaryTimeStamp) {
        LdmLog("Disk Timestamp is equal to DB");
        return;
    }
    LdmLog("Disk Timestamp is late that DB");
    if (group.primary != nullptr) {
        LdmLog("Replace primary disk");
        group.primary->type = kLdmDiskStalled;
        LdmLog("Disk is stalled");
    } else {
        LdmLog("Select as temp Primary disk");
    }
    group.primary = &disk;
    group.primaryTimeStamp = disk.vmdbTimeStamp;
}

// Chooses the group's primary disk and marks its stale members. A member whose VMDB says
// inconsistent was left by a store that did not finish: it is weighed after the consistent ones
// and becomes primary only when it is newer than all of them.
void ChoosePrimary(LdmDiskGroup& group) {
    std::vector<LdmDisk*> inconsistent;
    for (LdmDisk* disk : group.members) {
        LdmLog("Scan Disk = '%s'", disk->diskGuid.c_str());
        if (!disk->ValidateDatabase().IsEmpty()) {
            LdmLog("Database is invalid");
            continue;
        }
        if (disk->dbState == kLdmDbInconsistent) {
            inconsistent.push_back(disk);
            continue;
        }
        CompareMember(group, *disk);
    }
    for (LdmDisk* disk : inconsistent) {
        if (group.primary != nullptr && disk->vmdbTimeStamp <= group.primaryTimeStamp) {
            LdmLog("Disk VMDB timestamp = %x%x", High(disk->vmdbTimeStamp),
                   Low(disk->vmdbTimeStamp));
            LdmLog("Inconsistent database is not newer than the primary one");
            if (disk->vmdbTimeStamp < group.primaryTimeStamp) {
                disk->type = kLdmDiskStalled;
                LdmLog("Disk is stalled");
            }
            continue;
        }
        CompareMember(group, *disk);
    }
    for (LdmDisk* disk : group.members) {
        if (disk->type == kLdmDiskDynamic && disk->vmdbTimeStamp < group.primaryTimeStamp)
            disk->type = kLdmDiskStalled;
    }
}

// Reads the records of the primary disk's config area into the group.
void ReadRecords(LdmDiskGroup& group, const LdmDisk& primary) {
    const Ldm::Vmdb* vmdb = reinterpret_cast<const Ldm::Vmdb*>(group.vmdb.data());
    const uint32_t highest = vmdb->GetHighestSlot();
    // The VMDB's highest slot as the disk holds it is bounded by the config area: slots past
    // it are not the database's.
    const uint64_t capacity = primary.configSize * kSlotsPerSector;
    if (capacity <= Ldm::kFirstVblkSlot)
        return;
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(highest, capacity - 1));
    if (last < Ldm::kFirstVblkSlot)
        return;
    ConfigArea area(primary, last / kSlotsPerSector + 1);
    // The fragments of records are read through an area of their own, so that the walk in slot
    // order keeps its chunk.
    ConfigArea fragmentArea(primary, last / kSlotsPerSector + 1);
    // Where each fragment of each group number lies: the first slot that holds it.
    std::map<std::pair<uint32_t, uint16_t>, uint32_t> fragments;
    for (uint32_t i = Ldm::kFirstVblkSlot; i <= last; ++i) {
        if (!area.Readable(i))
            continue;
        const Ldm::VblkHeader h = Ldm::VblkHeader::From(area.Slot(i));
        if (h.IsValid() && h.GetFragmentCount() != 0)
            fragments.emplace(std::make_pair(h.GetGroup(), h.GetFragment()), i);
    }
    const uint32_t slots = last - Ldm::kFirstVblkSlot + 1;
    for (uint32_t i = Ldm::kFirstVblkSlot; i <= last; ++i) {
        if (!area.Readable(i)) {
            LdmLog("  Error read record %x", i);
            continue;
        }
        const uint8_t* slot = area.Slot(i);
        const Ldm::VblkHeader h = Ldm::VblkHeader::From(slot);
        if (!h.IsValid() || h.GetFragmentCount() == 0)
            continue;
        LdmLog("Scanning Records %x", i);
        group.highestSlot = i;
        if (!StartsRecord(slot))
            continue;
        LdmLog("  Accept Record");
        const uint16_t count = h.GetFragmentCount();
        auto record = std::make_unique<LdmRecord>();
        record->buffer.assign(size_t{count} * kVblkSize, 0);
        std::memcpy(record->buffer.data(), slot, kVblkSize);
        record->fragments = count;
        if (count < 2) {
            LdmLog("  Single record found");
        } else {
            LdmLog("  Multiple record, len = %d", count);
            // A record needs as many slots as it has fragments.
            bool whole = count <= slots;
            for (uint16_t k = 1; whole && k < count; ++k) {
                const auto at = fragments.find({h.GetGroup(), k});
                if (at == fragments.end()) {
                    whole = false;
                    break;
                }
                if (!fragmentArea.Readable(at->second)) {
                    whole = false;
                    break;
                }
                std::memcpy(record->buffer.data() + size_t{k} * kVblkSize,
                            fragmentArea.Slot(at->second), kVblkSize);
            }
            if (!whole) {
                LdmLog("  Record fragments not found");
                continue;
            }
        }
        if (!record->Unpack().IsEmpty()) {
            LdmLog("  Record cannot be unpacked");
            continue;
        }
        group.AddRecord(std::move(record));
    }
}

// Logs the records and links them: plexes to volumes, subdisks to plexes and disk records,
// disk records to the context's disks (a record without one makes a missing disk).
void Preprocess(LdmContext& context, LdmDiskGroup& group) {
    LdmLog("Dirty Region Mark = %x", group.highestSlot);
    LdmLog("Preprocess Database");
    const std::unordered_map<uint64_t, LdmRecord*> index = group.IdIndex();
    const auto find = [&](uint64_t id) -> const LdmRecord* {
        const auto found = index.find(id);
        return found != index.end() ? found->second : nullptr;
    };
    for (const auto& owned : group.records) {
        const LdmRecord& r = *owned;
        LdmLog("- - - - - - - - - - - - - - - - - - - - - - - - - - - - - -");
        switch (r.type) {
            case kLdmVolumeRecord:
                TraceVolume(r);
                break;
            case kLdmComponentRecord: {
                TracePlex(r);
                const LdmRecord* volume = find(r.plex.parentId);
                if (volume == nullptr || volume->type != kLdmVolumeRecord)
                    LdmLog("    PARENT VOLUME NOT FOUND");
                break;
            }
            case kLdmPartitionRecord: {
                TraceSubdisk(r);
                const LdmRecord* plex = find(r.subdisk.parentId);
                if (plex == nullptr || plex->type != kLdmComponentRecord)
                    LdmLog("    PARENT PLEX NOT FOUND");
                const LdmRecord* disk = find(r.subdisk.diskId);
                if (disk == nullptr || disk->type != kLdmDiskRecord)
                    LdmLog("    PARENT DISK NOT FOUND");
                break;
            }
            case kLdmDiskRecord: {
                TraceDiskRecord(r);
                LdmDisk* disk = group.DiskOfRecord(r);
                if (disk == nullptr) {
                    LdmDisk& placeholder = context.AddDisk(
                        std::make_unique<LdmDisk>(context, group, r, IdObject::NewId()));
                    group.AddMember(placeholder);
                    placeholder.TraceType();
                    break;
                }
                disk->objectId = r.id;
                disk->TraceType();
                LdmLog("     DB Time  = %08x%08x", High(disk->vmdbTimeStamp),
                       Low(disk->vmdbTimeStamp));
                LdmLog("     PubStart = %x", Low(disk->publicStart));
                LdmLog("     PubEnd   = %x", Low(disk->publicStart + disk->publicSize - 1));
                LdmDisk::TraceRegions(disk->partitional, true);
                disk->GetLdmFreeSpaces();
                LdmDisk::TraceRegions(disk->freeSpaces, false);
                break;
            }
            case kLdmDiskGroupRecord:
                TraceGroupRecord(r);
                break;
            default:
                break;
        }
    }
    // The tree is linked once every record is known; a record whose parent is missing stays
    // unlinked.
    group.RebuildTree();
}

void ScanGroup(LdmContext& context, LdmDiskGroup& group) {
    LdmLog("Default Dg DB Timestamp = %x", Low(group.primaryTimeStamp));
    LdmLog("--------------------------");
    LdmLog("Scan Dg = '%s'", group.name.c_str());
    ChoosePrimary(group);
    if (group.primary == nullptr) {
        LdmLog("No primary disk selected");
        return;
    }
    LdmLog("Primary disk selected");
    LdmLog("Read Database from primary disk");
    LdmDisk& primary = *group.primary;
    if (!primary.ReadSector(primary.configStart, group.vmdb.data()).IsEmpty())
        LdmLog("Error read VMDB");
    const Ldm::Vmdb* vmdb = reinterpret_cast<const Ldm::Vmdb*>(group.vmdb.data());
    group.transactionCounter = std::max(vmdb->GetTransactionId(), vmdb->GetTransactionId2());
    group.highestSlot = 0;
    LdmLog("Next Log Commit Id = %x", Low(group.transactionCounter));
    ReadRecords(group, primary);
    Preprocess(context, group);
    group.nextObjectId = group.LargestObjectId() + 1;
    LdmLog("Next Database RID = %x", Low(group.nextObjectId));
    LdmLog("------------ Volume Info --------------");
    // Handles in record-list order.
    std::vector<LdmRecord*> volumes;
    for (const auto& r : group.records) {
        if (r->type == kLdmVolumeRecord)
            volumes.push_back(r.get());
    }
    for (LdmRecord* record : volumes) {
        const LdmVolume& handle = RefreshVolumeHandle(group, *record);
        LdmLog("- - - - - - - - - - - - - - - -");
        LdmLog("  Volume   = '%s'", record->name.c_str());
        LdmLog("    RID      = %x", Low(record->id));
        LdmLog("%s", LayoutLine(handle.layout));
        LdmLog("%s", StateLine(handle.state));
    }
}

}  // namespace

Error LdmInit(const DiskMap& disks, const PortionMap& /*headLayer*/, LdmContext* given) {
    LogOff();
    LdmLog("LDM start init");
    std::unique_ptr<LdmContext> own;
    if (given == nullptr) {
        LogOn();
        LdmLog("******* PANIC:  NO LDM COMPUTER DEFINED ***********");
        own = std::make_unique<LdmContext>();
    }
    LdmContext& context = given != nullptr ? *given : *own;

    for (const auto& [id, disk] : disks) {
        if (disk == nullptr)
            continue;
        LdmDisk& ldm = context.AddDisk(std::make_unique<LdmDisk>(context, disk));
        if (ldm.type == kLdmDiskUnknown)
            // A disk that cannot be classified stays unknown, and is read as a disk without a
            // database
            (void)ldm.Classify();
        if (ldm.type == kLdmDiskDynamic) {
            const Error head = ldm.ReadPrivHead();
            if (!head.IsEmpty() && head.GetCode() == Ldm::Codes::kDatabaseCorrupt) {
                LdmLog("LDM disk PRIVHEADs corrupted");
                ldm.type = kLdmDiskCorrupted;
            }
        }
    }

    LdmLog("Building List of Disk Groups");
    // A new group takes the context's next group index: 1, 2, 3 ... from the reset before the scan.
    // The disk list grows at its head while the groups take their missing members; walk a
    // snapshot of the present disks.
    std::vector<LdmDisk*> present;
    for (const auto& disk : context.disks)
        present.push_back(disk.get());
    for (LdmDisk* disk : present) {
        if (disk->type != kLdmDiskDynamic)
            continue;
        LdmLog("Calculate partitional space");
        disk->ComputePartitionalArea();
        LdmLog("Calculate partitional space finish");
        LdmDiskGroup* group = context.FindGroupForDisk(*disk);
        if (group == nullptr)
            group = &DetectDiskGroup(context, *disk);
        group->AddMember(*disk);
    }

    std::vector<LdmDiskGroup*> groups;
    for (const auto& group : context.groups)
        groups.push_back(group.get());
    for (LdmDiskGroup* group : groups)
        ScanGroup(context, *group);

    LogOn();
    PrintVolumes(context);
    return Error();
}

}  // namespace Fdisk
