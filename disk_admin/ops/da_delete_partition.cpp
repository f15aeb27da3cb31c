// Command 13: a partition deleted by the common operation pattern. An open edit that copies the
// partition is closed first, so that it never works on a holder that is gone.
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/edits/type_normalisation.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_pattern.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"

using namespace da;

namespace {}  // namespace

void da_delete_partition_with(holder& h, bool keep, bool silent) {
    da_operation_state& m = da_operations();
    auto* partition = dynamic_cast<partition_holder*>(&h);
    if (partition == nullptr || h.disk() == nullptr) {
        da_set_last_error(kDaNoObject);
        return;
    }
    if (!h.disk()->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    if (m.model_only != 0) {
        da_set_last_error(kDaDeleteRefused);
        return;
    }
    const da_edit_state& edit = da_current_edit();
    if (edit.source == &h || edit.edited == &h || edit.second == &h || edit.target == &h)
        da_edit_close();
    if (m.error_code != 0)
        return;
    da_operation_desc desc;
    desc.kind = DAC_DELETE_PARTITION;
    const uint8_t record_level = m.record_level;
    if (keep || silent)
        m.record_level = 0;
    m.select_holder(&h);
    (void)da_run_operation(desc, [&](da_operation_context& context) -> uint32_t {
        if (m.execute != 0 && !holder_volume_taken(h))
            return kDaVolumeNotTaken;
        stddisk* disk = h.disk();
        uint8_t letter = h.assigned_letter();
        da_computer* computer = disk->computer();
        const bool execute = m.execute != 0;
        const Fdisk::Error error =
            remove_partition(partition, !keep && execute, execute, nullptr, keep);
        // The holder is gone: nothing may picture it afterwards.
        context.target = nullptr;
        m.select_holder(nullptr);
        m.select_disk(disk);
        if (!error.IsEmpty())
            return kDaDiskOperationFailed;
        // The types the removal changed are written too; a write that fails fails the delete.
        const Fdisk::Error retyped =
            normalize_partition_types(computer, disk->disk_type() != 0, disk, execute);
        da_release_letter(letter, computer);
        return retyped.IsEmpty() ? 0 : kDaDiskOperationFailed;
    });
    m.record_level = record_level;
}

void da_delete_partition(holder& h) {
    da_delete_partition_with(h, false, false);
}
