/*
 * Presents a disk of the older layer as a disk of this model, copying its geometry and controller
 * address into variables once, at construction, and holding its serial id reserved until
 * destruction.
 */
#include "fdisk/ver2/old_fdisk/old_disk.h"

#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_log.h"

namespace Fdisk::Old {

// The older disk must not be null, as the body reads from it at once.
Disk::Disk(OlderDisk* disk) : disk_(disk), device_(disk, kViewFull) {
    SetId(disk->serial_id());
    // New ids skip reserved ones, so a disk built later by a driver cannot collide with this
    // serial id.
    IdObject::ReserveId(GetId());
    NamedVars::VarContainer& vars = GetVars();
    (void)vars.Set(Keys::SectorSize, disk->GetSectorSize());
    (void)vars.Set(
        Keys::AdvancedLocusKey,
        AdvancedLocus(disk->GetSectorsPerTrack(), disk->GetMaxHead(), disk->GetLastSector()));
    (void)vars.Set(Keys::HDInterfaceHost, disk->interface_host());
    (void)vars.Set(Keys::HDInterfaceBus, disk->interface_bus());
    (void)vars.Set(Keys::HDInterfaceTarget, disk->interface_target());
    (void)vars.Set(Keys::HDInterfaceTypeKey, HDInterfaceType(disk->interface_type()));
    (void)vars.Set(Keys::DiskNumber, disk->disk_number());
    // The MD driver finds the whole disks of the kernel's arrays by these.
    uint32_t major = 0, minor = 0;
    // Without known numbers both variables stay unset, so 0:0 is not mistaken for a device.
    if (disk->device_numbers(major, minor)) {
        (void)vars.Set(Keys::Major, static_cast<int>(major));
        (void)vars.Set(Keys::Minor, static_cast<int>(minor));
    }
    Log("Fdisk2: Use Disk %d host= %d bus = %d target = %d", static_cast<int>(GetId()),
        static_cast<int>(disk->interface_host()), static_cast<int>(disk->interface_bus()),
        static_cast<int>(disk->interface_target()));
}

Disk::~Disk() {
    // Reservations are counted, so this gives back one and leaves another holder's in place.
    IdObject::ReleaseId(GetId());
}

}  // namespace Fdisk::Old
