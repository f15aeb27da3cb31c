// The bridge between the disk model's volumes and the layer's volume holders: three functions,
// installed from the start with the disk model's own (its easy-volume step, the model disk of a
// holder's disk, a portion over a range of it). Tests may install others.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/hook_slot.h"

namespace Fdisk {
class IdObject;
class Volume;
}  // namespace Fdisk

class disk_easy_vol;
class holder;

// A volume of the disk model as bind_volume takes it.
struct da_model_volume {
    uint64_t first_sector = 0;
    uint64_t size = 0;
    std::array<uint8_t, 16> volume_id{};
};

namespace Fdisk::Old {

struct Bridge {
    // Creates or updates the holder of the model's volume in the pseudo-disk's snapshot (an
    // existing one found by volume id and extents) and attaches the volume's handler.
    void (*portion_fill_guid)(Fdisk::Volume& volume, disk_easy_vol& pseudo_disk) = nullptr;
    // The disk-model object behind the holder's older-model description; empty for none.
    std::shared_ptr<Fdisk::IdObject> (*disk_object_of)(const holder& h) = nullptr;
    // A new disk-model location over the range of the object, in sectors of the size.
    std::shared_ptr<Fdisk::IdObject> (*make_location)(
        const std::shared_ptr<Fdisk::IdObject>& object, uint64_t first, uint64_t count,
        uint32_t sector_size) = nullptr;
};

// The slot of the bridge (Platform::ScopedHook installs one for a scope).
[[nodiscard]] Platform::HookSlot<Bridge>& BridgeSlot();
// Installs the bridge; answers the one it replaces (restore it afterwards).
Bridge InstallBridge(const Bridge& bridge);

// The installed functions; without one PortionFillGuid does nothing and the others answer empty.
// PortionFillGuid throws what the easy-volume step throws for the volume.
void PortionFillGuid(Fdisk::Volume& volume, disk_easy_vol& pseudo_disk);
[[nodiscard]] std::shared_ptr<Fdisk::IdObject> disk_object_of(const holder& h);
[[nodiscard]] std::shared_ptr<Fdisk::IdObject> make_location(
    const std::shared_ptr<Fdisk::IdObject>& object, uint64_t first, uint64_t count,
    uint32_t sector_size);

}  // namespace Fdisk::Old
