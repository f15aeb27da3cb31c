#include "fdisk/ver2/ldm/ldm_import.h"

#include <algorithm>
#include <cstdio>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"

namespace Fdisk {

namespace {

constexpr uint64_t kImportTag = 0x4C444D494D500001ull;

// A copy of a record's fields without its links, packed form or marks.
std::unique_ptr<LdmRecord> FieldsOf(const LdmRecord& source, uint64_t id, const std::string& name) {
    auto r = std::make_unique<LdmRecord>(source);
    r->next = r->parent = r->parent2 = r->firstChild = r->sibling = r->sibling2 = nullptr;
    r->childCount = 0;
    r->buffer.clear();
    r->fragments = r->position = r->dataLength = 0;
    r->handle = 0;
    r->scratch = false;
    r->importState = 0;
    r->deletion = false;
    r->id = r->objectId = id;
    r->name = r->displayName = name;
    return r;
}

bool IsMember(const LdmDiskGroup& group, const LdmDisk* disk) {
    return std::find(group.members.begin(), group.members.end(), disk) != group.members.end();
}

}  // namespace

Error PartialImportForeignDisk(LdmDiskGroup& root, const LdmDisk& disk) {
    if (LdmRecord* present = root.FindDiskRecordByGuid(disk.diskGuid)) {
        LdmLog("PartialImportForeignDisk: disk already present in root dg");
        if ((present->disk.flags & kLdmDiskPlaceholder) == kLdmDiskPlaceholder)
            present->importState = 1;
        return Error();
    }
    auto record = std::make_unique<LdmRecord>();
    record->id = record->objectId = root.NextObjectId();
    record->type = record->recordType = kLdmDiskRecord;
    record->version = 3;
    record->name = record->displayName = root.NameDiskRecord();
    record->disk.guidText = disk.diskGuid;
    record->disk.commitId = root.NextTransactionId();
    record->importState = 1;
    root.AddRecord(std::move(record));
    return Error();
}

Error ImportForeignVolume(LdmDiskGroup& root, LdmDiskGroup& foreign, const LdmRecord& source) {
    if (root.FindVolumeByGuid(LdmDiskGroup::VolumeGuid(source)) != nullptr)
        return Error(kImportTag + 1, Ldm::Codes::kVolumePresent);
    std::unique_ptr<LdmRecord> volume =
        FieldsOf(source, root.NextObjectId(), root.NameVolume(GetLayout(source)));
    volume->type = kLdmVolumeRecord;
    volume->volume.volumeNumber = root.FirstFreeVolumeNumber();
    volume->volume.components = 0;
    volume->volume.commitId = root.NextTransactionId();
    volume->volume.secondId = root.NextTransactionId();
    for (const LdmRecord* sourcePlex : PlexesOf(source)) {
        LdmRecord& plex =
            root.AddRecord(FieldsOf(*sourcePlex, root.NextObjectId(), root.NamePlex(*volume)));
        plex.plex.subdisks = 0;
        plex.plex.parentId = volume->id;
        plex.plex.commitId = root.NextTransactionId();
        root.AddChild(*volume, plex);
        for (const LdmRecord* sourceSubdisk : SubdisksOf(*sourcePlex)) {
            const LdmRecord* foreignDisk = foreign.FindById(sourceSubdisk->subdisk.diskId);
            if (foreignDisk == nullptr || foreignDisk->type != kLdmDiskRecord)
                return Error(kImportTag + 2, Ldm::Codes::kBadRecords);
            LdmRecord* rootDisk = root.FindDiskRecordByGuid(foreignDisk->disk.guidText);
            if (rootDisk == nullptr) {
                std::unique_ptr<LdmRecord> placeholder =
                    FieldsOf(*foreignDisk, root.NextObjectId(), root.NameDiskRecord());
                placeholder->disk.flags = kLdmDiskPlaceholder;
                placeholder->disk.commitId = root.NextTransactionId();
                placeholder->importState = 2;
                rootDisk = &root.AddRecord(std::move(placeholder));
            }
            LdmRecord& subdisk = root.AddRecord(
                FieldsOf(*sourceSubdisk, root.NextObjectId(), root.NameSubdisk(*rootDisk)));
            subdisk.subdisk.parentId = plex.id;
            subdisk.subdisk.diskId = rootDisk->id;
            subdisk.subdisk.logCommitId = root.NextTransactionId();
            root.AddChild(plex, subdisk);
            root.AddChild(*rootDisk, subdisk);
        }
    }
    LdmRecord& added = root.AddRecord(std::move(volume));
    RefreshVolumeHandle(root, added);
    return Error();
}

Error ImportForeignDatabase(LdmDiskGroup& root, LdmDiskGroup& foreign) {
    std::vector<const LdmRecord*> volumes;
    for (const auto& r : foreign.records) {
        if (r->type == kLdmVolumeRecord)
            volumes.push_back(r.get());
    }
    for (const LdmRecord* volume : volumes) {
        bool missing = false, imported = false;
        for (const LdmRecord* plex : PlexesOf(*volume)) {
            for (const LdmRecord* s : SubdisksOf(*plex)) {
                const LdmRecord* foreignDisk = foreign.FindById(s->subdisk.diskId);
                if (foreignDisk == nullptr || foreignDisk->type != kLdmDiskRecord) {
                    missing = true;
                    continue;
                }
                const LdmRecord* rootDisk = root.FindDiskRecordByGuid(foreignDisk->disk.guidText);
                if (rootDisk != nullptr && rootDisk->importState == 1)
                    imported = true;
            }
        }
        // A subdisk without its disk record (code 6), or none on a disk imported now (code 10):
        // the volume stays where it is.
        if (missing || !imported)
            continue;
        if (!ImportForeignVolume(root, foreign, *volume).IsEmpty())
            LdmLog("ImportForeignDatabase: Import Foreign Volume Failed");
    }
    return Error();
}

Error FinalImportForeignDisk(LdmDiskGroup& root, LdmDisk& disk) {
    Error first;
    disk.Lock();
    for (uint32_t i = 0; i < (disk.gpt ? 2u : 3u); ++i) {
        const uint64_t at = disk.PrivHeadLocation(i);
        Ldm::PrivHead head;
        const Error read = at == 0 ? Error(kImportTag + 3, Ldm::Codes::kSectorIo)
                                   : disk.ReadSector(at, head.Bytes().data());
        if (!read.IsEmpty()) {
            // Not rewritten: only what was read is written back.
            LdmLog("FinalImportForeignDisk: error read PRIVHEAD");
            if (first.IsEmpty())
                first =
                    LdmSectorError(kImportTag + 4, Ldm::Codes::kSectorIo,
                                   "FinalImportForeignDisk: error read PRIVHEAD", disk, at, read);
            continue;
        }
        head.SetHostGuid(root.hostGuid);
        head.SetGroupGuid(root.groupGuid);
        head.SetGroupName(root.name);
        head.Seal();
        const Error written = disk.WriteSector(at, head.Data());
        if (!written.IsEmpty()) {
            LdmLog("FinalImportForeignDisk: error write PRIVHEAD");
            if (first.IsEmpty())
                first = LdmSectorError(kImportTag + 5, Ldm::Codes::kSectorIo,
                                       "FinalImportForeignDisk: error write PRIVHEAD", disk, at,
                                       written);
        }
    }
    disk.Unlock();
    disk.privHead.SetHostGuid(root.hostGuid);
    disk.privHead.SetGroupGuid(root.groupGuid);
    disk.privHead.SetGroupName(root.name);
    disk.privHead.Seal();
    return first;
}

Error ImportForeignDisks(LdmDiskGroup& root, LdmDiskGroup& foreign,
                         const std::vector<LdmDisk*>& disks) {
    for (const LdmDisk* disk : disks) {
        if (!IsMember(foreign, disk)) {
            LdmLog("ImportForeignDisks: LdmDisk is not member of foreign dg");
            return Error(kImportTag + 6, Ldm::Codes::kNoSuchDisk, "No such disk in LDM database");
        }
    }
    for (const LdmDisk* disk : disks)
        // Never fails: a disk already in the root group is only marked for the import
        (void)PartialImportForeignDisk(root, *disk);
    // Never fails: a volume the root group holds already is left as it is
    (void)ImportForeignDatabase(root, foreign);
    Error first;
    for (LdmDisk* disk : disks) {
        if (foreign.primary == disk)
            // No other member can take over: the next line leaves the group without a primary
            (void)foreign.ChooseNewPrimary();
        if (foreign.primary == disk)
            foreign.primary = nullptr;
        const Error final = FinalImportForeignDisk(root, *disk);
        if (first.IsEmpty() && !final.IsEmpty())
            first = final;
        foreign.members.remove(disk);
        disk->hostGuid = root.hostGuid.substr(0, 64);
        disk->groupGuid = root.groupGuid.substr(0, 64);
        disk->groupName = root.name.substr(0, 31);
        if (LdmRecord* record = root.FindDiskRecordByGuid(disk->diskGuid)) {
            disk->objectId = record->id;
            record->disk.flags = 0;
        }
        root.AddMember(*disk);
        // A root group without a disk of its own stores through the first imported one.
        if (root.primary == nullptr && disk->type == kLdmDiskDynamic) {
            root.primary = disk;
            Ldm::Vmdb vmdb = GroupVmdb(foreign);
            vmdb.SetGroupName(root.name);
            vmdb.SetGroupGuid(root.groupGuid);
            SetGroupVmdb(root, vmdb);
            root.highestSlot = std::max(root.highestSlot, foreign.highestSlot);
        }
    }
    root.RecomputeFreeSpaces();
    return first;
}

}  // namespace Fdisk
