/*
 * Runs one operation on the current selection around a change that the caller supplies. Checks
 * come first, then the volume lock, the snapshot before, the message, the change itself and last
 * the record, and a failed check or lock returns before the change is called. The execute flag,
 * record level and model-only flag of the shared operation state decide which of these steps take
 * place. The caller's function and the helper communicate through the context, which carries the
 * target in and the record's amount and flag out.
 */
#include "disk_admin/ops/da_operation_pattern.h"

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/volume_locks.h"

namespace {

constexpr uint32_t kTakeForOperation = 2;

// Stores and returns the same code, so a caller may use either the answer or the last error.
uint32_t fail(uint32_t code) {
    da_set_last_error(code);
    return code;
}

}  // namespace

uint32_t da_run_operation(const da_operation_desc& desc,
                          const std::function<uint32_t(da_operation_context&)>& change) {
    da_operation_state& m = da_operations();
    da_operation_context context;
    if (desc.needs_holder) {
        context.target = da_selected_holder();
        if (context.target == nullptr || context.target->disk() == nullptr)
            return fail(kDaNoObject);
        context.disk = context.target->disk();
    } else {
        context.disk = da_selected_disk();
        if (context.disk == nullptr)
            return fail(kDaNoDisk);
    }
    // Checked in execute mode only: a plan may run on a disk that cannot be changed, and 22 comes
    // up when it is carried out.
    if (m.execute != 0 && !context.disk->is_modifiable())
        return fail(kDaNotModifiable);
    if (m.model_only == 0) {
        // A disk operation has no target, so the null test sends it to the root volume and also
        // keeps the other branch from dereferencing null.
        const bool taken =
            desc.changes_table || context.target == nullptr
                ? lock_root_volume(*context.disk, kTakeForOperation)
                : da_lock_partition_volume(*context.target, kTakeForOperation, false);
        if (!taken)
            return fail(kDaVolumeNotTaken);
    }
    const bool rebuild = m.record_level != 0;
    holder* pictured = context.target;
    // Has to be taken before the change, which edits this same holder; taken later, both pictures
    // would show the result.
    std::unique_ptr<da_holder_snapshot> before =
        rebuild && pictured != nullptr ? snapshot(*pictured, nullptr) : nullptr;
    // Goes out before the change runs, so an operation that then fails has still sent its message.
    if (m.execute != 0)
        da_send_message(desc.kind);
    const uint32_t code = change(context);
    if (code != 0) {
        if (before)
            delete_snapshot(before);
        return fail(code);
    }
    if (rebuild) {
        // Reads the target again from the context: a change that puts another holder there has
        // that one pictured as the result, and one that sets null gets no second snapshot.
        std::unique_ptr<da_holder_snapshot> after =
            context.target != nullptr ? snapshot(*context.target, nullptr) : nullptr;
        (void)da_add_operation_record(desc.kind, std::move(before), std::move(after), nullptr,
                                      context.amount, context.flag);
    }
    // Answers the stored last error, not code, which is 0 here. Success does not clear an earlier
    // error, so a caller that expects 0 clears it first.
    return m.error_code;
}

void da_holder_snapshot_copy(da_holder_snapshot& to, const da_holder_snapshot& from) {
    // The cast selects the constructor that takes a holder instead of partition_holder's own copy
    // constructor. A source without a holder copy empties the destination's.
    to.copy = from.copy ? std::make_unique<partition_holder>(static_cast<const holder&>(*from.copy))
                        : nullptr;
    to.active = from.active;
    to.hide_code = from.hide_code;
    to.partition_type = from.partition_type;
    to.is_used = from.is_used;
    to.params = from.params;
}
