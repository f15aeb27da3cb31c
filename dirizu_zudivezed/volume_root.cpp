#include "dirizu_zudivezed/volume_root.h"

#include "disk_admin/fs/volume_root.h"

namespace dirizu_zudivezed {

Platform::HookSlot<VolumeRootOpener>& VolumeRootSlot() noexcept {
    // The layer's own opener unless a test installs another.
    static Platform::HookSlot<VolumeRootOpener> slot(&da_open_volume_root);
    return slot;
}

rio_dir* open_volume_root(uint32_t volume, uint32_t flag) {
    const VolumeRootOpener opener = VolumeRootSlot().Get();
    return opener == nullptr ? nullptr : opener(volume, flag);
}

}  // namespace dirizu_zudivezed
