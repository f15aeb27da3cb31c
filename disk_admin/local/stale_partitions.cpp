/*
 * Keeps one slot in a function static, created on first call.
 */
#include "disk_admin/local/stale_partitions.h"

Platform::HookSlot<stale_partitions_report>& stale_partitions_slot() {
    static Platform::HookSlot<stale_partitions_report> slot;
    return slot;
}
