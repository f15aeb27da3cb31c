/*
 * Ties four parameter controls to the layer's current edit and searches for a file system that
 * fits the selected free space. The edit is shared layer state: the search writes options with
 * da_set_value and reads the outcome back with da_get_value. A caller selects the free space
 * first, then runs PrepareInFreeSpace, and only then adjusts the controls.
 */
#include "processor/diskadm_batch/create_operation.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/parameter_controls.h"

namespace DaProcessor {

namespace {

// Cylinder steps, values in bytes.
constexpr uint32_t kSizeFlags = DaValueControl::kCylinderStep | DaValueControl::kBytes;

}  // namespace

Create::Create(FsManager* fsManager) : fsManager_(fsManager) {
    SetControl(kSizeKey, new DaValueControl(this, da::DAC_OPT_SIZE, da::DAV_LIMIT_FREE_AFTER_MAX,
                                            kSizeFlags));
    SetControl(kSpaceBeforeKey, new DaSpaceBefore(this, da::DAC_OPT_START,
                                                  da::DAV_LIMIT_FREE_AFTER_MIN, kSizeFlags));
    SetControl(kSpaceAfterKey,
               new DaSpaceAfter(this, da::DAC_OPT_START, da::DAV_LIMIT_FREE_AFTER_MIN, kSizeFlags));
    SetControl(kLabelKey, new DaLabel(this));
}

Ref<> Create::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId)
        return Ref<Create>(this);
    // Both bases have their own QueryInterface, so each is asked in turn; the context's answer is
    // final, even when empty.
    if (Ref<> answer = OperationImpl::QueryInterface(id))
        return answer;
    return OperationContextImpl::QueryInterface(id);
}

bool Create::PrepareInFreeSpace() {
    // This failure comes before any command, so no edit is left open.
    if (fsManager_ == nullptr)
        return false;
    // Disk and start are read before the edit opens, while the free space is still the current
    // selection.
    const uint64_t disk = da_get_value(da::DAV_PART_DISK_ID);
    const uint64_t begin = da_get_value(da::DAV_PART_START);
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(da::DAC_SET_TARGET_DISK, disk);
    if (da_set_value(da::DAC_TAKE_DISK_TABLE_VOLUME, 1) == 0)
        return false;
    (void)da_set_value(da::DAC_OPT_START, begin);

    const uint32_t first = fsManager_->IndexOf(fsManager_->GetDefault());
    const uint32_t count = fsManager_->GetCount();
    // The first pass as the edit stands, the second with the other kind of entry.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t step = 0; step < count; ++step) {
            // The modulo wraps to codes listed before the default: with 11 codes and first = 1,
            // step 10 reads index 0.
            const uint32_t code = fsManager_->Get((first + step) % count);
            if (!fsManager_->IsAvailable(code))
                continue;
            (void)da_set_value(da::DAC_OPT_FS_TYPE, code);
            if (da_get_value(da::DAV_LIMITS_PRESENT) != 0) {
                NotifyControls(nullptr);
                return true;
            }
        }
        // The edit's own choice: the value 118 reads is the selected free space's.
        (void)da_set_value(da::DAC_OPT_PRIMARY, da_manager().primary == 0 ? 1 : 0);
    }
    // The entry kind was flipped after both passes, so it is back at its initial choice.
    return false;
}

}  // namespace DaProcessor
