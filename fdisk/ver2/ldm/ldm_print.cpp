#include "fdisk/ver2/ldm/ldm_print.h"

#include "fdisk/ver2/ldm/ldm_log.h"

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

}  // namespace Fdisk
