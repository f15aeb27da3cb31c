#include "disk_admin/volume/model_bridge.h"

#include <memory>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/volume/easy_volumes.h"
#include "disk_admin/volume/volume_owner.h"
#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/old_fdisk/easy_volumes.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk::Old {

namespace {

void fill_volume_guid(Fdisk::Volume& volume, disk_easy_vol& pseudo_disk) {
    FillVolumeGuid(volume, pseudo_disk);
}

// The model's disk standing for the holder's disk (same id as its serial id), in the model
// computer of the disk's own computer, which owns it: the reference lives no longer than that
// model's next refresh.
std::shared_ptr<Fdisk::IdObject> model_disk_of(const holder& h) {
    volume_owner* owner = h.disk() != nullptr ? volume_owner_of(*h.disk()) : nullptr;
    if (owner == nullptr)
        return nullptr;
    try {
        Fdisk::LocalComputer* model = owner->model_computer();
        if (model == nullptr)
            return nullptr;
        Fdisk::LocalComputer& computer = *model;
        auto it = computer.GetDisks().find(h.disk()->serial_id());
        if (it == computer.GetDisks().end())
            return nullptr;
        return std::shared_ptr<Fdisk::IdObject>(std::shared_ptr<void>(), it->second);
    } catch (const Common::Error&) {
        return nullptr;
    }
}

// A portion over the range of the model disk, counted in sectors of sector_size bytes (converted
// to the disk's own sectors when they differ); none when the range does not convert exactly.
std::shared_ptr<Fdisk::IdObject> range_location(const std::shared_ptr<Fdisk::IdObject>& object,
                                                uint64_t first, uint64_t count,
                                                uint32_t sector_size) {
    auto* disk = dynamic_cast<Fdisk::Disk*>(object.get());
    if (disk == nullptr || disk->GetSimpleDisk() == nullptr || sector_size == 0)
        return nullptr;
    Fdisk::SimpleDisk* device = disk->GetSimpleDisk();
    const uint32_t own = device->GetSectorSize() != 0 ? device->GetSectorSize() : sector_size;
    if ((first * sector_size) % own != 0 || (count * sector_size) % own != 0)
        return nullptr;
    const uint64_t start = first * sector_size / own;
    const uint64_t length = count * sector_size / own;
    auto location = std::make_unique<Fdisk::MbrLocation>(disk->GetId(), start, length, length,
                                                         start, 0, device);
    return std::make_shared<Fdisk::PSPortion>(0, std::move(location), true, Fdisk::kViewFull);
}

}  // namespace

Platform::HookSlot<Bridge>& BridgeSlot() {
    static Platform::HookSlot<Bridge> slot(Bridge{fill_volume_guid, model_disk_of, range_location});
    return slot;
}

Bridge InstallBridge(const Bridge& bridge) {
    return BridgeSlot().Set(bridge);
}

void PortionFillGuid(Fdisk::Volume& volume, disk_easy_vol& pseudo_disk) {
    const Bridge installed = BridgeSlot().Get();
    if (installed.portion_fill_guid != nullptr)
        installed.portion_fill_guid(volume, pseudo_disk);
}

std::shared_ptr<Fdisk::IdObject> disk_object_of(const holder& h) {
    const Bridge installed = BridgeSlot().Get();
    return installed.disk_object_of != nullptr ? installed.disk_object_of(h) : nullptr;
}

std::shared_ptr<Fdisk::IdObject> make_location(const std::shared_ptr<Fdisk::IdObject>& object,
                                               uint64_t first, uint64_t count,
                                               uint32_t sector_size) {
    const Bridge installed = BridgeSlot().Get();
    return installed.make_location != nullptr
               ? installed.make_location(object, first, count, sector_size)
               : nullptr;
}

}  // namespace Fdisk::Old
