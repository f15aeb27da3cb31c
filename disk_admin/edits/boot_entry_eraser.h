// Erasing a disk's stored boot entry when the partition it lies in goes away. The boot-entry
// tracker installs the function; until then removing a partition erases nothing.
#pragma once

class holder;

namespace boot_entry_tracker {

using eraser = void (*)(holder& h, bool force);
// Installs the function; answers the one it replaces.
eraser install_erase_for_holder(eraser function);
// Erases a stored boot entry inside the holder's range (on its disk, and on the disk itself).
void erase_for_holder(holder& h, bool force);

}  // namespace boot_entry_tracker
