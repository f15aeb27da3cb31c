// The boot repair after a clone or a move: before the pending operations run it records the GRUB
// state of every disk and a snapshot of the layout; afterwards it points the boot.ini files, the
// Windows boot-manager stores, GRUB and the SYSTEM hives of the installed Windows systems at the
// disks and partitions as they are now. Nothing is reported to the caller: the repair traces what
// it does and skips what it cannot find or read.
#pragma once

#include <memory>

namespace oss {

class computers_workspace;

class boot_restore {
public:
    virtual ~boot_restore() = default;
    // Once, before the operations, over the layout as it is on the disks.
    virtual void collect_info(computers_workspace& workspace) = 0;
    // Once, after the operations, over the new layout.
    virtual void restore_boot(computers_workspace& workspace) = 0;

    // A new repair that has recorded nothing yet.
    [[nodiscard]] static std::unique_ptr<boot_restore> create();
};

}  // namespace oss
