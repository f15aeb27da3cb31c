/*
 * Opens a partition's root directory through one installed opener and passes on its reason for a
 * failure. A refusal with a reason is also noted on the partition's holder, when the id finds one.
 */
#include "disk_admin/fs/volume_root.h"

#include "disk_admin/fs/fs_records.h"
#include "disk_admin/holder/holder_lookups.h"
#include "platform/hook_slot.h"

namespace {

Platform::HookSlot<da_volume_root_opener> g_opener;

}  // namespace

da_volume_root_opener da_set_volume_root_opener(da_volume_root_opener opener) {
    return g_opener.Set(opener);
}

rio_dir* da_open_volume_root(uint32_t partition_id, uint32_t flags) {
    return da_open_volume_root(partition_id, flags, nullptr);
}

rio_dir* da_open_volume_root(uint32_t partition_id, uint32_t flags, Common::Error* reason) {
    // Cleared first, so a caller sees no stale error when no opener is installed.
    if (reason != nullptr)
        *reason = Common::Error();
    const da_volume_root_opener opener = g_opener.Get();
    if (opener == nullptr)
        return nullptr;
    // A local error collects the reason even when the caller passed null, because the note on the
    // holder needs it too.
    Common::Error why;
    rio_dir* root = opener(partition_id, flags, &why);
    // The partition's record keeps the drivers' refusal beside its analysis.
    if (root == nullptr && !why.IsEmpty()) {
        if (const holder* h = da_find_holder(partition_id))
            da_note_volume_refusal(*h, why);
    }
    if (reason != nullptr)
        *reason = why;
    return root;
}
