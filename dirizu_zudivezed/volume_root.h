// The one way the file relocation reaches a volume: the root directory of a disk-administration
// volume, opened through the program's own file-system drivers (never through a mount point of
// the host). The opener is a replaceable hook, at start the layer's da_open_volume_root; tests
// install a stand-in.
#pragma once

#include <cstdint>

#include "common/file/dir.h"
#include "platform/hook_slot.h"

namespace dirizu_zudivezed {

// The root of the volume with the handle, owned by the caller, or null. `flag` is 0: the
// volume is reached through the drivers.
using VolumeRootOpener = rio_dir* (*)(uint32_t volume, uint32_t flag);

[[nodiscard]] Platform::HookSlot<VolumeRootOpener>& VolumeRootSlot() noexcept;

// Calls the opener in force; null when none is installed.
[[nodiscard]] rio_dir* open_volume_root(uint32_t volume, uint32_t flag = 0);

class ScopedVolumeRootOpener : public Platform::ScopedHook<VolumeRootOpener> {
public:
    explicit ScopedVolumeRootOpener(VolumeRootOpener opener) noexcept
        : ScopedHook(VolumeRootSlot(), opener) {}
};

}  // namespace dirizu_zudivezed
