/*
 * Keeps both counter pairs as file-wide objects that callers change through the returned pointers;
 * closing a range has to notify before the old total is overwritten.
 */
#include "disk_admin/callbacks/da_progress.h"

#include "disk_admin/callbacks/da_callbacks.h"

namespace {
da_progress_pair g_operation{0, 0};
da_progress_pair g_volume{0, 0};
}  // namespace

da_progress_pair* da_progress_counters() {
    return &g_operation;
}

da_progress_pair* da_volume_progress_counters() {
    return &g_volume;
}

void da_set_progress_total(uint32_t total) {
    if (total == 0 && g_operation.total != 0)
        (void)da_notify_progress(nullptr, 0, g_operation.total, g_operation.total);
    g_operation.total = total;
    g_operation.done = 0;
}
