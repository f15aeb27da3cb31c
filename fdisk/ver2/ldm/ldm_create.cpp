/*
 * Turns a basic disk into a member of a dynamic disk group, turns an empty dynamic disk back into
 * a basic one, and takes a disk out of the volumes that use it. Creation first checks the
 * partitions and works out a shared plan, then changes partitions in the memory of the partition
 * drivers, writes the database, commits the drivers and finally enters the disk in the group's
 * records. The partition steps run twice, once to check and once to change, and must see the same
 * pieces both times. With delayed writing the sector writes and commits are left out, while the
 * group and the drivers' memory still change.
 */
#include "fdisk/ver2/ldm/ldm_create.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/gpt/driver_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_lower_layer_visitor.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/ps_driver.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

namespace {

// Base of the error tags here: each failing place adds its own small number, so a tag leads back
// to one check.
constexpr uint64_t kCreateTag = 0x4C444D4352540001ull;
constexpr uint8_t kLdmMbrType = 0x42;
// The partition-type byte of the simple volume a GPT basic-data partition becomes.
constexpr uint32_t kBasicDataVolumeType = 0x07;

// One partition or free space of the disk in the layer below the driver.
struct Piece {
    // Names the partition or free space in calls to its driver.
    uint32_t portionId = 0;
    uint32_t driverId = 0;
    bool free = false;
    uint64_t start = 0, size = 0;
    // Stays 0 for a piece of a GPT disk, just as gptType stays at its default for an MBR one.
    uint32_t mbrType = 0;
    Common::Guid gptType;
};

// A partition whose data becomes a simple volume.
struct Kept {
    uint64_t start = 0, size = 0;
    uint32_t partitionType = 0;
};

std::vector<Piece> PiecesOf(const PortionMap& layer, uint32_t diskId, bool gpt) {
    std::vector<Piece> pieces;
    for (const auto& [id, portion] : layer) {
        // The visitor tells which scheme the portion belongs to and gives its location there. A
        // portion of another disk or of the other scheme is skipped.
        LdmLowerLayerVisitor visitor(portion);
        Piece p;
        p.portionId = id;
        p.driverId = portion.GetDriverId();
        p.free = portion.IsEmpty();
        if (gpt && visitor.gptFlag && visitor.gptLocation->GetDiskId() == diskId) {
            p.start = visitor.gptLocation->GetStart();
            p.size = visitor.gptLocation->GetSize();
            p.gptType = visitor.gptLocation->GetTypeGuid();
        } else if (!gpt && visitor.mbr && visitor.mbrLocation->GetDiskId() == diskId) {
            p.start = visitor.mbrLocation->GetStart();
            p.size = visitor.mbrLocation->GetSize();
            p.mbrType = visitor.mbrLocation->GetType();
        } else {
            continue;
        }
        pieces.push_back(p);
    }
    return pieces;
}

bool HasGptPieces(const PortionMap& layer, uint32_t diskId) {
    for (const auto& [id, portion] : layer) {
        LdmLowerLayerVisitor visitor(portion);
        // One GPT portion is enough, and a free space counts too. A disk without any is handled as
        // MBR, even if it has no portions at all.
        if (visitor.gptFlag && visitor.gptLocation->GetDiskId() == diskId)
            return true;
    }
    return false;
}

AdvancedLocus LocusOf(Disk& disk) {
    // A geometry stored with the disk wins over the device's own. A last sector of 0 means that
    // none was stored.
    const AdvancedLocus locus = disk.GetVars().GetDefault(Keys::AdvancedLocusKey, AdvancedLocus());
    if (locus.GetLastSector() != 0)
        return locus;
    // With no device to ask, the caller gets the locus with last sector 0.
    const SimpleDisk* device = disk.GetSimpleDisk();
    if (device == nullptr)
        return locus;
    return AdvancedLocus(device->GetSectorsPerTrack(), device->GetMaxHead(),
                         device->GetLastSector());
}

NamedVars::VarContainer PortionVars(uint32_t portionId) {
    NamedVars::VarContainer vars;
    (void)vars.Set(Keys::PortionID, static_cast<unsigned long>(portionId));
    return vars;
}

// Runs a driver call; a driver the factory does not hold, or one that throws, gives its error.
template <typename Call>
Error WithDriver(PSDriverFactory& factory, uint32_t driverId, Call call) {
    // The driver lookup sits inside the try as well, so a missing driver and a failing call reach
    // the caller in the same form. Exceptions of other types pass through.
    try {
        return call(factory.GetDriver(driverId));
    } catch (const Common::Error& error) {
        return Error(error);
    }
}

Error NoRoom(uint64_t tag, const char* text) {
    LdmLog("%s", text);
    return Error(tag, Ldm::Codes::kNoRoomForDatabase, text);
}

// Writes one sector of the new database; the first failure is kept.
void Put(const LdmDisk& disk, uint64_t sector, const uint8_t* bytes, Error& first) {
    // A failure does not stop the caller: later calls still write, and the caller looks at the
    // first error once at the end.
    const Error written = disk.WriteSector(sector, bytes);
    if (!written.IsEmpty() && first.IsEmpty()) {
        LdmLog("Error write new LDM database");
        first = LdmSectorError(kCreateTag + 1, Ldm::Codes::kSectorIo,
                               "Error write new LDM database", disk, sector, written);
    }
}

struct Layout {
    uint64_t c = 0;  // the private region's first sector
    uint64_t publicStart = 0, publicSize = 0;
};

// MBR: checks, then the partitions become 0x42 in the driver's memory.
Error MbrSteps(PSDriverFactory& factory, const LdmDisk& disk, const std::vector<Piece>& pieces,
               const Layout& layout, std::vector<Kept>& kept, std::set<uint32_t>& drivers,
               bool change) {
    // This pass looks at the partitions before anything is changed, so a refusal leaves the
    // drivers' memory untouched. It runs again in the changing call, where the kept list is not
    // filled a second time.
    for (const Piece& p : pieces) {
        if (p.free)
            continue;
        // The end is exclusive, so a partition may touch the private region. With the region at
        // 997952, a partition at 63 of 997889 sectors ends exactly there and passes; one sector
        // more is refused.
        if (p.start + p.size > layout.c)
            return NoRoom(kCreateTag + 2, "No space on disk for create LDM database");
        if (p.start < layout.publicStart)
            return NoRoom(kCreateTag + 3, "Partition lies before the public region of the disk");
        if (!change)
            kept.push_back({p.start, p.size, p.mbrType});
    }
    if (!change)
        return Error();
    for (const Piece& p : pieces) {
        // The driver is noted even if its piece needs no change, because the later search for a
        // 0x42 partition and the listing of the partitional area ask just these drivers.
        drivers.insert(p.driverId);
        if (p.free) {
            NamedVars::VarContainer vars;
            (void)vars.Set(Keys::DiskID, static_cast<unsigned long>(disk.GetDiskId()));
            (void)vars.Set(Mbr::Keys::Start, static_cast<unsigned long long>(p.start));
            (void)vars.Set(Mbr::Keys::Size, static_cast<unsigned long long>(p.size));
            (void)vars.Set(Mbr::Keys::Type, static_cast<unsigned long>(kLdmMbrType));
            Error made;
            // A primary partition is tried first and a non-primary one if that fails. The error of
            // the last try is the one judged below.
            for (bool primary : {true, false}) {
                (void)vars.Set(Mbr::Keys::PrimaryFlag, primary);
                made = WithDriver(factory, p.driverId,
                                  [&](PSDriver& d) { return d.CreatePortion(vars).error; });
                if (made.IsEmpty())
                    break;
            }
            // A gap too small for an aligned partition stays out of the partitional area.
            const bool tooSmall = made.GetCode() == Mbr::Codes::kEndNotAlignable ||
                                  made.GetCode() == Mbr::Codes::kEmptyAfterAlignment;
            if (!made.IsEmpty() && !tooSmall) {
                LdmLog("CreateDatabase: can't make free space at %llx a 0x42 partition",
                       static_cast<unsigned long long>(p.start));
                return made;
            }
        } else if (p.mbrType != kLdmMbrType) {
            // The type is the one value set, so the request names no new start or size for the
            // partition. Partitions that are already 0x42 are left alone.
            NamedVars::VarContainer vars = PortionVars(p.portionId);
            (void)vars.Set(Mbr::Keys::Type, static_cast<unsigned long>(kLdmMbrType));
            const Error changed =
                WithDriver(factory, p.driverId, [&](PSDriver& d) { return d.ChangePortion(vars); });
            if (!changed.IsEmpty())
                return changed;
        }
    }
    return Error();
}

// GPT: checks (the Microsoft Reserved partition present and larger than 2048 sectors, data only
// behind its first 2048 sectors), then the metadata and data partitions in the driver's memory.
Error GptSteps(PSDriverFactory& factory, const LdmDisk& disk, const std::vector<Piece>& pieces,
               Layout& layout, std::vector<Kept>& kept, std::set<uint32_t>& drivers, bool change) {
    const Piece* msr = nullptr;
    uint64_t end = 0;
    for (const Piece& p : pieces) {
        // Free spaces count too, so the public region reaches to the end of the last piece,
        // whatever order the pieces come in.
        end = std::max(end, p.start + p.size);
        if (!p.free && msr == nullptr && p.gptType == Gpt::kMicrosoftReservedType)
            msr = &p;
    }
    if (msr == nullptr)
        return NoRoom(kCreateTag + 4, "Microsoft Reserved partition not found");
    // Equal is not enough: the reserved partition gives up its first 2048 sectors and must have
    // something left.
    if (msr->size <= Ldm::kPrivateRegionSize)
        return NoRoom(kCreateTag + 5, "No space on disk for create LDM database");
    layout.c = msr->start;
    layout.publicStart = msr->start + Ldm::kPrivateRegionSize;
    // With the reserved partition at 34 and the last piece ending at 1000034, the private region
    // starts at 34, the public one at 2082, and its size is 997952.
    layout.publicSize = end - layout.publicStart;
    if (!change) {
        // Partitions of other types are neither kept as volumes nor changed. They stay in the
        // table beside the new ones.
        for (const Piece& p : pieces) {
            if (p.free || p.gptType != Gpt::kBasicDataType)
                continue;
            if (p.start < layout.publicStart)
                return NoRoom(kCreateTag + 6,
                              "Basic data partition lies before the Microsoft Reserved partition");
            kept.push_back({p.start, p.size, kBasicDataVolumeType});
        }
        return Error();
    }
    // The reserved partition's driver also makes the new partitions and reports the free spaces to
    // fill.
    const uint32_t driverId = msr->driverId;
    drivers.insert(driverId);
    for (const Piece& p : pieces) {
        // The deletions come before the driver is asked for its free spaces, so that the room of
        // these partitions is among them. Their places are already in the kept list from the
        // checking run.
        if (!p.free && p.gptType == Gpt::kBasicDataType) {
            const Error deleted = WithDriver(factory, p.driverId, [&](PSDriver& d) {
                return d.DeletePortion(PortionVars(p.portionId));
            });
            if (!deleted.IsEmpty())
                return deleted;
        }
    }
    // The reserved partition loses its front: one at 34 of 32768 sectors becomes one at 2082 of
    // 30720. This has to come before the metadata partition, which takes the sectors set free.
    NamedVars::VarContainer shrink = PortionVars(msr->portionId);
    (void)shrink.Set(Mbr::Keys::Start,
                     static_cast<unsigned long long>(msr->start) + Ldm::kPrivateRegionSize);
    (void)shrink.Set(Mbr::Keys::Size,
                     static_cast<unsigned long long>(msr->size) - Ldm::kPrivateRegionSize);
    Error step =
        WithDriver(factory, driverId, [&](PSDriver& d) { return d.ChangePortion(shrink); });
    if (!step.IsEmpty())
        return step;
    const auto create = [&](uint64_t start, uint64_t size, const Common::Guid& type,
                            const char16_t* name) {
        NamedVars::VarContainer vars;
        (void)vars.Set(Keys::DiskID, static_cast<unsigned long>(disk.GetDiskId()));
        (void)vars.Set(Mbr::Keys::Start, static_cast<unsigned long long>(start));
        (void)vars.Set(Mbr::Keys::Size, static_cast<unsigned long long>(size));
        (void)vars.Set(Gpt::Keys::PartitionType, type);
        (void)vars.Set(Gpt::Keys::FriendlyName, UString(name));
        return WithDriver(factory, driverId,
                          [&](PSDriver& d) { return d.CreatePortion(vars).error; });
    };
    // Covers exactly the private region, from its first sector to the start of the public one.
    step = create(msr->start, Ldm::kPrivateRegionSize, Gpt::kLdmMetadataType,
                  u"LDM metadata partition");
    if (!step.IsEmpty())
        return step;
    // The driver's free spaces as they are now, the basic-data partitions' among them. Those
    // before the public region hold no volume and stay free.
    PortionMap now;
    step = WithDriver(factory, driverId, [&](PSDriver& d) {
        now = d.GetPortions();
        return Error();
    });
    for (const Piece& p : PiecesOf(now, disk.GetDiskId(), true)) {
        // A free space that reaches across the start of the public region is still used whole; the
        // part before the region is cut off when the partitional area is listed.
        if (!p.free || p.start + p.size <= layout.publicStart)
            continue;
        step = create(p.start, p.size, Gpt::kLdmDataType, u"LDM data partition");
        if (!step.IsEmpty())
            return step;
    }
    return Error();
}

// Drivers are committed in ascending order of their ids, once each. The first failure ends the
// loop, and drivers committed before it stay committed.
Error CommitDrivers(PSDriverFactory& factory, const std::set<uint32_t>& drivers) {
    for (uint32_t id : drivers) {
        const Error committed = WithDriver(factory, id, [](PSDriver& d) { return d.Commit(); });
        if (!committed.IsEmpty())
            return committed;
    }
    return Error();
}

// What the steps of a database's creation share: where the disk's partitions are and of which
// scheme, where the database and the public region go, and the drivers the steps change.
struct DatabasePlan {
    // The id is kept here because the steps compare each portion's disk with it.
    uint32_t diskId = 0;
    bool gpt = false;
    std::vector<Piece> pieces;
    Layout layout;
    // Filled by the checking run alone; CreateDatabase lays the volumes over these ranges at the
    // end.
    std::vector<Kept> kept;
    std::set<uint32_t> drivers;
};

// The blocks of a new database: its private header, table of contents, log and header of the
// config area.
struct DatabaseBlocks {
    std::string guidText;
    Ldm::PrivHead head;
    Ldm::TocBlock toc;
    Ldm::Klog klog;
    Ldm::Vmdb vmdb;
};

// Finds where the database and the public region go, trying the partitions' changes without
// making them.
Error PlanDatabase(PSDriverFactory& factory, LdmDisk& disk, DatabasePlan& plan) {
    const PortionMap& layer = disk.context->headLayer;
    plan.diskId = disk.GetDiskId();
    // The scheme is decided first, since it selects which portions count as pieces and which steps
    // run.
    plan.gpt = HasGptPieces(layer, plan.diskId);
    plan.pieces = PiecesOf(layer, plan.diskId, plan.gpt);
    if (plan.gpt)
        return GptSteps(factory, disk, plan.pieces, plan.layout, plan.kept, plan.drivers, false);
    const AdvancedLocus locus = LocusOf(*disk.disk);
    const uint64_t lastTrackEnd = locus.GetLastTrackEnd();
    const uint64_t t = locus.GetSectorsPerTrack();
    // Guards the unsigned subtractions below. With 63 sectors a track the smallest end accepted is
    // 2112, which puts the private region at 64 and leaves a public region of one sector at 63.
    if (lastTrackEnd < Ldm::kPrivateRegionSize + t + 1)
        return NoRoom(kCreateTag + 8, "No space on disk for create LDM database");
    // The private region is the last 2048 sectors before the final track end. For an end of
    // 1000000 it starts at 997952, and with 63 sectors a track the public region holds 997889
    // sectors.
    plan.layout.c = lastTrackEnd - Ldm::kPrivateRegionSize;
    plan.layout.publicStart = t;
    plan.layout.publicSize = plan.layout.c - t;
    return MbrSteps(factory, disk, plan.pieces, plan.layout, plan.kept, plan.drivers, false);
}

// Changes the partitions in the drivers' memory: a step that fails leaves the disk as it was.
Error ChangePartitions(PSDriverFactory& factory, LdmDisk& disk, DatabasePlan& plan) {
    const Error steps =
        plan.gpt ? GptSteps(factory, disk, plan.pieces, plan.layout, plan.kept, plan.drivers, true)
                 : MbrSteps(factory, disk, plan.pieces, plan.layout, plan.kept, plan.drivers, true);
    // On GPT the metadata partition was asked for by name and its failure already returned, so the
    // search below is for MBR alone.
    if (!steps.IsEmpty() || plan.gpt)
        return steps;
    // The readers know a dynamic MBR disk by its 0x42 partition: a disk too small for one (the
    // driver ends partitions on cylinder ends) cannot be made dynamic.
    bool found = false;
    for (uint32_t id : plan.drivers) {
        // A driver that cannot be reached offers no LDM partition: the search then answers that
        // there is no room
        (void)WithDriver(factory, id, [&](PSDriver& d) {
            for (const Piece& p : PiecesOf(d.GetPortions(), plan.diskId, false))
                found = found || (!p.free && p.mbrType == kLdmMbrType);
            return Error();
        });
    }
    // Also the answer for a disk without any pieces, since no driver was noted for it.
    if (!found)
        return NoRoom(kCreateTag + 10, "No space on disk for create LDM database");
    return Error();
}

// The blocks of a new database of the group, for the private and public regions of the layout.
DatabaseBlocks MakeDatabaseBlocks(LdmDiskGroup& group, const Layout& layout) {
    DatabaseBlocks blocks;
    // The disk gets a new GUID of its own, while host GUID, group GUID and name come from the
    // group. FindGroupForDisk matches a disk to its group by those three.
    const Common::Guid diskGuid = group.context->MakeGuid();
    blocks.guidText = Ldm::LdmGuidText(diskGuid.bytes);
    Ldm::PrivHead& head = blocks.head;
    head.SetMagic();
    head.SetVersion(2, 12);
    head.SetTimeStamp(0);
    head.SetSequence(1);
    // The same header block is written to each of its places, so it names the positions of the
    // copies in the private region instead of its own. Seal follows once the fields are set.
    head.SetLastCopy(Ldm::kLastPrivHead);
    head.SetSecondCopy(Ldm::kSecondPrivHead);
    head.SetDiskGuid(blocks.guidText);
    head.SetHostGuid(group.hostGuid);
    head.SetGroupGuid(group.groupGuid);
    head.SetGroupName(group.name);
    head.SetPublic(layout.publicStart, layout.publicSize);
    head.SetPrivate(layout.c, Ldm::kPrivateRegionSize);
    head.SetConstants();
    head.Seal();
    Ldm::TocBlock& toc = blocks.toc;
    toc.SetMagic();
    toc.SetSequence(1);
    toc.SetEntry(0, "config", Ldm::kConfigStart, Ldm::kConfigSize);
    toc.SetEntry(1, "log", Ldm::kLogStart, Ldm::kLogSize);
    toc.Seal();
    std::memcpy(blocks.klog.Bytes().data(), Ldm::Klog::kMagic, 4);
    blocks.klog.Bytes()[0x13] = 2;
    Ldm::Vmdb& vmdb = blocks.vmdb;
    vmdb.SetMagic();
    // A new database starts with the slot limit of its own config area; the group takes this
    // header over if the disk becomes its primary.
    vmdb.SetHighestSlot(Ldm::kNewHighestSlot);
    vmdb.SetLayout();
    vmdb.SetState(1);
    vmdb.SetVersion(4, 10);
    vmdb.SetGroupName(group.name);
    vmdb.SetGroupGuid(group.groupGuid);
    return blocks;
}

// Writes the new database into the private region that starts at c, with the config area's
// slots emptied. Answers the first write that failed.
Error WriteDatabase(LdmDisk& disk, uint64_t c, bool gpt, DatabaseBlocks& blocks) {
    Error written;
    // Put reports through the error variable and does not return early from here, so a failed
    // write still leads to Unlock.
    disk.Lock();
    Put(disk, c + Ldm::kLastPrivHead, blocks.head.Data(), written);
    Put(disk, c + Ldm::kSecondPrivHead, blocks.head.Data(), written);
    // An MBR disk has a third copy at a fixed sector outside the private region. On GPT both
    // copies lie inside it.
    if (!gpt)
        Put(disk, Ldm::kMbrPrivHeadSector, blocks.head.Data(), written);
    // Two copies of the table of contents lie near each end of the private region. For a region at
    // 34 they are sectors 35, 36, 2079 and 2080.
    for (uint64_t at : {uint64_t{1}, uint64_t{2}, uint64_t{2045}, uint64_t{2046}})
        Put(disk, c + at, blocks.toc.Data(), written);
    Put(disk, c + Ldm::kLogStart, blocks.klog.Data(), written);
    // The second log sector differs from the first in this byte, so the block is changed between
    // the two writes. That is why the blocks are not passed as const.
    blocks.klog.Bytes()[0x17] = 1;
    Put(disk, c + Ldm::kLogStart + 1, blocks.klog.Data(), written);
    // The slots of the new config area start empty: nothing an earlier use of these sectors
    // left there may read as a record.
    for (uint64_t s = 1; s < Ldm::kConfigSize && written.IsEmpty(); ++s) {
        uint8_t sector[Ldm::kSectorSize] = {};
        // Empty slots still carry their own number, counted from the start of the config area.
        // With four slots a sector, sector 1 holds slots 4 to 7 and sector 2 starts at 8.
        for (uint32_t i = 0; i < Ldm::kSlotsPerSector; ++i) {
            Ldm::VblkHeader h;
            h.Set(static_cast<uint32_t>(s * Ldm::kSlotsPerSector + i), 0, 0, 0);
            h.WriteTo(sector + i * Ldm::kVblkSize);
        }
        Put(disk, c + Ldm::kConfigStart + s, sector, written);
    }
    Put(disk, c + Ldm::kConfigStart, blocks.vmdb.Data(), written);
    disk.Unlock();
    return written;
}

// Makes the disk a member of the group: its disk record, and the disk's own fields from the
// new database.
void JoinGroup(LdmDiskGroup& group, LdmDisk& disk, const DatabasePlan& plan,
               const DatabaseBlocks& blocks, bool writeNow) {
    // The first member becomes the primary and gives the group its VMDB. In a group that has a
    // primary, the group's own VMDB stays as it is.
    if (group.primary == nullptr) {
        group.primary = &disk;
        SetGroupVmdb(group, blocks.vmdb);
        group.highestSlot = 0;
    }
    auto record = std::make_unique<LdmRecord>();
    // A new record uses one number for both ids. Subdisk records name their disk by this id.
    record->id = record->objectId = group.NextObjectId();
    record->type = record->recordType = kLdmDiskRecord;
    record->version = 3;
    record->name = record->displayName = group.NameDiskRecord();
    record->disk.guidText = blocks.guidText;
    record->disk.commitId = group.NextTransactionId();
    // The group owns the record from here on; the reference serves to copy its id and name into
    // the disk.
    LdmRecord& diskRecord = group.AddRecord(std::move(record));

    const uint64_t c = plan.layout.c;
    const bool gpt = plan.gpt;
    // This links the disk to its record: ConvertDiskToBasic finds the record and the disk's
    // subdisks through it.
    disk.objectId = diskRecord.id;
    disk.displayName = diskRecord.name;
    disk.type = kLdmDiskDynamic;
    disk.gpt = gpt;
    disk.diskGuid = blocks.guidText;
    disk.hostGuid = group.hostGuid;
    disk.groupGuid = group.groupGuid;
    disk.groupName = group.name;
    disk.privateStart = c;
    disk.privateSize = Ldm::kPrivateRegionSize;
    disk.publicStart = plan.layout.publicStart;
    disk.publicSize = plan.layout.publicSize;
    disk.primaryToc = blocks.toc;
    disk.configStart = c + Ldm::kConfigStart;
    disk.configSize = Ldm::kConfigSize;
    disk.logStart = c + Ldm::kLogStart;
    disk.logSize = Ldm::kLogSize;
    // There are three places to fill. On GPT, which has two copies, the third repeats the first.
    disk.privHeadLocations = {c + Ldm::kLastPrivHead, c + Ldm::kSecondPrivHead,
                              gpt ? c + Ldm::kLastPrivHead : Ldm::kMbrPrivHeadSector};
    disk.privHead = blocks.head;
    // Marks whether the sectors on the disk already hold this database or it exists in memory so
    // far.
    disk.dbState = writeNow ? kLdmDbValid : kLdmDbNotWritten;
    group.AddMember(disk);
}

// The partitional area: the dynamic-disk partitions the drivers hold now, in the public region.
void ListPartitionalArea(PSDriverFactory& factory, LdmDisk& disk, const DatabasePlan& plan) {
    const bool gpt = plan.gpt;
    // The list is rebuilt from nothing, so an earlier state of the disk leaves no ranges behind.
    disk.partitional.clear();
    for (uint32_t id : plan.drivers) {
        PortionMap current;
        // A driver that cannot be reached has no pieces to list; the creation's own driver calls
        // report it
        (void)WithDriver(factory, id, [&](PSDriver& d) {
            // The portions are asked for again, because the plan's pieces show the disk as it was
            // before the changes.
            current = d.GetPortions();
            return Error();
        });
        for (const Piece& p : PiecesOf(current, plan.diskId, gpt)) {
            if (p.free || (gpt ? p.gptType != Gpt::kLdmDataType : p.mbrType != kLdmMbrType))
                continue;
            // A partition may stick out of the public region, so the range is cut to it. With a
            // public region from 63 to 997952, a partition from 63 to 1000000 is listed as 63 with
            // 997889 sectors. A range with nothing left is dropped.
            const uint64_t from = std::max(p.start, disk.publicStart);
            const uint64_t to = std::min(p.start + p.size, disk.publicStart + disk.publicSize);
            if (from < to)
                disk.partitional.push_front({from, to - from});
        }
    }
}

}  // namespace

Error CreateDatabase(LdmDiskGroup& group, LdmDisk& disk, PSDriverFactory& factory, bool writeNow) {
    LdmLog("CreateDatabase: new LDM database");
    if (disk.disk == nullptr)
        return Error(kCreateTag + 7, Fdisk::Codes::kIoRefused);
    // The plan is checked in full before the first change, and a failure up to JoinGroup leaves
    // the group's records and members untouched.
    DatabasePlan plan;
    if (const Error e = PlanDatabase(factory, disk, plan); !e.IsEmpty())
        return e;
    if (const Error e = ChangePartitions(factory, disk, plan); !e.IsEmpty())
        return e;

    DatabaseBlocks blocks = MakeDatabaseBlocks(group, plan.layout);
    // The database is written before the partition changes are committed, so a failed write
    // returns with the partition drivers not yet committed.
    if (writeNow) {
        if (const Error written = WriteDatabase(disk, plan.layout.c, plan.gpt, blocks);
            !written.IsEmpty())
            return written;
        if (const Error committed = CommitDrivers(factory, plan.drivers); !committed.IsEmpty())
            return committed;
    }
    // The disk has to be a member with a record and an object id before volumes can be placed on
    // it.
    JoinGroup(group, disk, plan, blocks, writeNow);
    ListPartitionalArea(factory, disk, plan);
    // The free spaces follow from the partitional area just listed, and the kept partitions'
    // volumes are laid into them next.
    disk.GetLdmFreeSpaces();
    for (const Kept& k : plan.kept)
        (void)CreateVolumeOver(group, disk, k.start, k.size, k.partitionType);
    // Taken again, since the new volumes now cover part of the space.
    disk.GetLdmFreeSpaces();
    return Error();
}

Error ConvertDiskToBasic(LdmDiskGroup& group, LdmDisk& disk, PSDriverFactory& factory) {
    // One subdisk on the disk is enough to refuse, and the search comes before any change to
    // drivers or group.
    for (const auto& r : group.records) {
        if (r->type == kLdmPartitionRecord && r->subdisk.diskId == disk.objectId) {
            LdmLog("ConvertDiskToBasic: Disk is not empty");
            return Error(kCreateTag + 9, Ldm::Codes::kDiskNotEmpty,
                         "Disk not empty (contatin volumes)");
        }
    }
    const uint32_t diskId = disk.GetDiskId();
    const bool gpt = disk.gpt;
    std::set<uint32_t> drivers;
    for (const Piece& p : PiecesOf(disk.context->headLayer, diskId, gpt)) {
        // On MBR the partitions all go. On GPT just the metadata and data partitions do, and
        // others, such as the shortened reserved partition, stay.
        if (p.free || (gpt && p.gptType != Gpt::kLdmDataType && p.gptType != Gpt::kLdmMetadataType))
            continue;
        drivers.insert(p.driverId);
        const Error deleted = WithDriver(factory, p.driverId, [&](PSDriver& d) {
            return d.DeletePortion(PortionVars(p.portionId));
        });
        // Up to here the deletions are not committed, so returning now leaves the group and its
        // records as they were.
        if (!deleted.IsEmpty())
            return deleted;
    }
    // A failed commit does not end the conversion: the steps below still run, and this error is
    // the one returned, as Put keeps the first.
    Error result = CommitDrivers(factory, drivers);
    if (!gpt) {
        // On MBR the header copies are overwritten with zeros, so that none of them is left to
        // mark the disk as dynamic.
        uint8_t zero[Ldm::kSectorSize] = {};
        for (uint32_t i = 0; i < 3; ++i) {
            // A location of 0 stands for no copy and is skipped, which also keeps sector 0, the
            // MBR itself, from being wiped.
            const uint64_t at = disk.PrivHeadLocation(i);
            if (at != 0)
                Put(disk, at, zero, result);
        }
    }
    // The lookup needs the disk's object id, so it has to come before the id is set to 0 below.
    // The type test keeps a record of another kind from being removed.
    if (LdmRecord* record = group.FindById(disk.objectId);
        record != nullptr && record->type == kLdmDiskRecord)
        group.RemoveRecord(*record).reset();
    group.RemoveMember(disk);
    disk.type = kLdmDiskBasic;
    disk.objectId = 0;
    // The disk has left the group in memory by now, whether or not the result is an error.
    return result;
}

void RemoveDiskFromVolumes(LdmDiskGroup& group, uint64_t diskObjectId) {
    // Handling a volume removes records from the list being searched, so the search starts again
    // from the top after each one. It ends because every branch leaves the volume without a
    // subdisk on the disk, or deletes it.
    for (;;) {
        LdmRecord* volume = nullptr;
        for (const auto& r : group.records) {
            if (r->type == kLdmVolumeRecord && LdmDiskGroup::HasSubdiskOnDisk(*r, diskObjectId)) {
                volume = r.get();
                break;
            }
        }
        if (volume == nullptr)
            return;
        const LdmVolType layout = GetLayout(*volume);
        // A parity volume can do without one column, so it is kept if no more than that is
        // missing.
        if (layout == LdmVolType::kRaid5 || layout == LdmVolType::kStripeSetWithParity) {
            LdmRecord* plex = FirstPlex(*volume);
            const std::optional<uint32_t> column =
                plex != nullptr ? LdmDiskGroup::ColumnOfDisk(*plex, diskObjectId) : std::nullopt;
            if (column) {
                // The whole column goes, including subdisks of it that lie on other disks, since a
                // column with a gap is of no use.
                for (LdmRecord* s : SubdisksOf(*plex)) {
                    if (s->subdisk.column == *column)
                        group.RemoveRecord(*s).reset();
                }
                group.RecomputeFreeSpaces();
            }
            // Columns are collected in a set because one column can consist of several subdisks.
            std::set<uint32_t> left;
            if (plex != nullptr) {
                for (const LdmRecord* s : SubdisksOf(*plex))
                    left.insert(s->subdisk.column);
            }
            // With 4 columns, 3 left give 3 + 1 = 4 and the volume stays; 2 left give 3, which is
            // less than 4, and it is deleted. A volume without a first plex has no column to
            // remove and is deleted too.
            const uint32_t columns = plex != nullptr ? plex->plex.columns : 0;
            // A subdisk on the disk outside the first plex would keep the volume in the search.
            if (!column || left.size() + 1 < columns ||
                LdmDiskGroup::HasSubdiskOnDisk(*volume, diskObjectId))
                DeleteVolume(group, *volume, 0);
        } else if (layout == LdmVolType::kMirrored || layout == LdmVolType::kRaid01) {
            for (LdmRecord* plex : PlexesOf(*volume)) {
                // One subdisk on the disk condemns its whole plex: a copy with a hole cannot serve
                // as a mirror. The subdisks are removed before the plex that holds them.
                if (LdmDiskGroup::HasSubdiskOnDisk(*plex, diskObjectId)) {
                    for (LdmRecord* s : SubdisksOf(*plex))
                        group.RemoveRecord(*s).reset();
                    group.RemoveRecord(*plex).reset();
                }
            }
            group.RecomputeFreeSpaces();
            // A mirror of two plexes with one on the disk lives on with the other. Its handle
            // stores layout, size and state as values of its own, so it must be refreshed; with no
            // plex left the volume goes.
            if (PlexesOf(*volume).empty())
                DeleteVolume(group, *volume, 0);
            else
                RefreshVolumeHandle(group, *volume);
        } else {
            // The remaining layouts hold no second copy or parity to fall back on, so losing one
            // disk ends the volume.
            DeleteVolume(group, *volume, 0);
        }
    }
}

}  // namespace Fdisk
