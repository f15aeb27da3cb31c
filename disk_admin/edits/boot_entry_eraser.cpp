/*
 * Forwards each erase request to one shared function pointer, which starts null; while it is null,
 * a request does nothing.
 */
#include "disk_admin/edits/boot_entry_eraser.h"

namespace boot_entry_tracker {

namespace {
eraser installed = nullptr;
}  // namespace

eraser install_erase_for_holder(eraser function) {
    const eraser previous = installed;
    installed = function;
    return previous;
}

void erase_for_holder(holder& h, bool force) {
    if (installed != nullptr)
        installed(h, force);
}

}  // namespace boot_entry_tracker
