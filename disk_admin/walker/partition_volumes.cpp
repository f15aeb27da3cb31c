/*
 * Holds the one maker slot of the process, constructed on first call.
 */
#include "disk_admin/walker/partition_volumes.h"

Platform::HookSlot<partition_volume_maker>& partition_volume_slot() {
    static Platform::HookSlot<partition_volume_maker> slot;
    return slot;
}
