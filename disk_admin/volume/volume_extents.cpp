/*
 * Finds the disk extents behind a directory, starting from the location the directory reports. A
 * partition id leads straight to a holder, whose extents are copied; without one, the location's
 * words are turned into a volume number and that volume's handler is asked. Both ways fill the
 * same outputs, and the entry function clears them before it starts and again after a failure.
 */
#include "disk_admin/volume/volume_extents.h"

#include "common/file/dir.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/holder_owner.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_owner.h"

namespace {

// The kind of a plain volume: the scheme of the disk its first extent lies on.
uint32_t scheme_of_first(const holder_extent* extents, uint32_t count) {
    // The count is tested first because the array may be null when it is 0. An unknown disk gives
    // 0 too, so a plain volume can succeed with kind 0.
    if (count == 0)
        return 0;
    const stddisk* disk = da_find_disk(extents[0].disk_serial);
    return disk != nullptr ? disk->scheme_code() : 0;
}

// The extents of the volume the computer's words name, through the volume's handler.
bool extents_of_volume(const dir_location& location, std::unique_ptr<holder_extent[]>* extents,
                       uint32_t* count, uint32_t* kind) {
    volume_owner* computer =
        volume_owner_of(find_holder_owner(location.computer, local_holder_owner()));
    if (computer == nullptr)
        return false;
    const uint32_t number =
        computer->volume_number_of(location.words[0], location.words[1], location.words[2]);
    vol_handler* handler = computer->volume_handler(number);
    if (handler == nullptr)
        return false;
    // Preset, so a handler that sets no kind is treated as plain.
    uint32_t handlerKind = vol_handler::kPlainExtents;
    const bool known = handler->extents(extents, count, &handlerKind);
    // Released before the result is judged, so the failing returns below need no release of their
    // own. The array belongs to the caller's pointer.
    handler->release();
    if (!known || (*count != 0 && !*extents))
        return false;
    // Extent {0, 2, 34, 100} gets the serial id of disk 2. A serial already set is kept, and an
    // unknown disk number leaves 0.
    for (uint32_t i = 0; i < *count; ++i) {
        holder_extent& extent = (*extents)[i];
        if (extent.disk_serial != 0)
            continue;
        if (const stddisk* disk = find_disk_by_number(computer, extent.disk_number))
            extent.disk_serial = disk->serial_id();
    }
    // Comes after the loop because scheme_of_first looks the disk up by serial id.
    switch (handlerKind) {
        case vol_handler::kPlainExtents:
            *kind = scheme_of_first(extents->get(), *count);
            return true;
        case vol_handler::kVolumeSetExtents:
            *kind = kVolumeSetKind;
            return true;
        case vol_handler::kRaidSetExtents:
            *kind = kRaidSetKind;
            return true;
        default:
            return false;  // a kind this layer does not know says nothing about the disks
    }
}

}  // namespace

bool da_volume_extents_of_directory(rio_dir* directory, std::unique_ptr<holder_extent[]>* extents,
                                    uint32_t* count, uint32_t* kind) {
    extents->reset();
    *count = 0;
    *kind = 0;
    if (directory == nullptr)
        return false;
    dir_location location;
    if (!directory->location(&location) || directory->failed())
        return false;

    bool found = false;
    // A partition id decides the way: if its holder is not found, the words are not tried.
    if (location.partition_id != 0) {
        if (const holder* h = da_find_holder(location.partition_id)) {
            const holder_extent* own = nullptr;
            *count = h->extents(&own);
            if (*count != 0 && own != nullptr) {
                *extents = std::make_unique<holder_extent[]>(*count);
                for (uint32_t i = 0; i < *count; ++i)
                    (*extents)[i] = own[i];
                *kind = scheme_of_first(own, *count);
                found = true;
            }
        }
    } else {
        found = extents_of_volume(location, extents, count, kind);
    }
    // Clears what a late failure left behind, such as an array already filled for a volume of
    // unknown kind.
    if (!found) {
        extents->reset();
        *count = 0;
        *kind = 0;
    }
    return found;
}
