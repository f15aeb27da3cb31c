/*
 * Looks up a disk's snapshot facet by dynamic_cast; a null disk gives null.
 */
#include "disk_admin/disk/snapshot_facet.h"

disk_snapshot_facet::~disk_snapshot_facet() = default;

volume_snapshot::~volume_snapshot() = default;

disk_snapshot_facet* snapshot_facet_of(Fdisk::SimpleDisk* disk) {
    return dynamic_cast<disk_snapshot_facet*>(disk);
}
