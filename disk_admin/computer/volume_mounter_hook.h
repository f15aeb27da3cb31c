// volume_mounter_hook: what the local computer asks of the file access layer's volume mount
// manager, which owns the drive-letter namespace: a new volume handler for a partition, the free
// letters, giving letters to the media drives once the volumes are bound, and releasing every
// letter when the computer goes. The one live manager registers itself as the current mounter;
// while there is none, the layer creates no volume handlers and assigns no letters.
#pragma once

#include <cstdint>

class vol_handler;

class volume_mounter_hook {
public:
    virtual ~volume_mounter_hook() = default;
    // Gives letters to floppy, removable and CD-ROM drives.
    virtual void scan_removable() {}
    virtual void release_letters() = 0;
    // A new volume handler, owned by the caller.
    [[nodiscard]] virtual vol_handler* create_vol_handler() = 0;
    // The free letters, bit 0 for A.
    [[nodiscard]] virtual uint32_t free_letters() = 0;
};

// The current mounter, or null.
[[nodiscard]] volume_mounter_hook* current_volume_mounter();
// Makes the hook the current mounter (null: none); answers the one it replaces.
volume_mounter_hook* set_current_volume_mounter(volume_mounter_hook* hook);
