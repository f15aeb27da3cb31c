/*
 * Writes the signature to a plain disk's sector 0 under a hold, and only after that succeeded sets
 * the BIOS assignment and refreshes the computer.
 */
#include "disk_admin/walker/disk_identity_assignment.h"

#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/walker_owner.h"

bool da_assign_disk_identity(const da_disk_identity& identity) {
    auto* disk = dynamic_cast<plain_disk*>(identity.target);
    if (disk == nullptr)
        return false;
    const bool wasHeld = disk->held();
    if (!wasHeld && !da_hold_disk(disk, 0))
        return false;
    const bool written =
        disk->write_mbr_code(nullptr, plain_disk::kMbrGivenSignature, identity.signature);
    // A hold taken here is released even when the write failed; one that was already there stays.
    if (!wasHeld)
        (void)disk->release_hold();
    if (!written)
        return false;
    disk->set_assigned_bios_number(identity.bios_number);
    disk->set_assigned_bios_visible(true);
    disk->set_use_assigned_bios(true);
    (void)refresh_holders(walker_owner_of(*disk), 0, disk);
    return true;
}
