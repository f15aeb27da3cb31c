/*
 * Hands all callers the same slot, built on the first call.
 */
#include "disk_admin/disk/tree_removal_slot.h"

Platform::HookSlot<tree_removal>& tree_removal_slot() {
    static Platform::HookSlot<tree_removal> slot;
    return slot;
}
