#include "disk_admin/volume/model_bridge.h"

namespace Fdisk::Old {

namespace {
Bridge installed;
}  // namespace

Bridge InstallBridge(const Bridge& bridge) {
    const Bridge previous = installed;
    installed = bridge;
    return previous;
}

void PortionFillGuid(Fdisk::Volume& volume, disk_easy_vol& pseudo_disk) {
    if (installed.portion_fill_guid != nullptr)
        installed.portion_fill_guid(volume, pseudo_disk);
}

std::shared_ptr<Fdisk::IdObject> disk_object_of(const holder& h) {
    return installed.disk_object_of != nullptr ? installed.disk_object_of(h) : nullptr;
}

std::shared_ptr<Fdisk::IdObject> make_location(const std::shared_ptr<Fdisk::IdObject>& object,
                                               uint64_t first, uint64_t count,
                                               uint32_t sector_size) {
    return installed.make_location != nullptr
               ? installed.make_location(object, first, count, sector_size)
               : nullptr;
}

}  // namespace Fdisk::Old
