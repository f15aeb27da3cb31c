#include "fdisk/ver2/ldm/ldm_print.h"

#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"

namespace Fdisk {

const char* LdmDiskTypeName(uint32_t type) {
    switch (type) {
        case kLdmDiskUnknown:
            return "unknown";
        case kLdmDiskUninitialized:
            return "uninitialized";
        case kLdmDiskBasic:
            return "basic";
        case kLdmDiskDynamic:
            return "dynamic";
        case kLdmDiskMissing:
            return "missing";
        case kLdmDiskStalled:
            return "stalled";
        case kLdmDiskIncompatible:
            return "veritas";
        case kLdmDiskCorrupted:
            return "corrupted";
        default:
            return "internal error";
    }
}

void PrintVolumes(const LdmContext& context) {
    LdmLog("------ Volumes Objects ------");
    for (const auto& volume : context.volumes)
        LdmLog("VOLUME: %08x: %x '%s'", volume->index, static_cast<uint32_t>(volume->objectId),
               volume->name.c_str());
    LdmLog("LDM initialization complete");
}

void PrintDisks(const LdmContext& context) {
    LdmLog("-------- Disk Objects --------");
    // The number shown first is the disk's identifier in the disk model.
    for (const auto& disk : context.disks)
        LdmLog("DISK: %x '%s' dgaidx=%d", disk->GetDiskId(), LdmDiskTypeName(disk->type),
               disk->group != nullptr ? static_cast<int>(disk->group->index) : 0);
}

void DeleteVolumeByIndex(LdmContext& context, uint32_t index) {
    for (const auto& volume : context.volumes) {
        if (volume->index == index && volume->group != nullptr && volume->record != nullptr) {
            LdmLog("Deleting Volume");
            DeleteVolume(*volume->group, *volume->record, 0);
            return;
        }
    }
    LdmLog("Volume not found");
}

Error FlushAllGroups(LdmContext* context) {
    if (context == nullptr) {
        LdmLog("No LDM computer found");
        return Error();
    }
    Error first;
    for (const auto& group : context->groups) {
        LdmLog("Flush group");
        const Error stored = StoreGroup(*group);
        if (first.IsEmpty() && !stored.IsEmpty())
            first = stored;
    }
    return first;
}

}  // namespace Fdisk
