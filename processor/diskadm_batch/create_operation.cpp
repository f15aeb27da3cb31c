#include "processor/diskadm_batch/create_operation.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "processor/diskadm/parameter_controls.h"

namespace DaProcessor {

namespace {

constexpr uint32_t kCreateEdit = 12;
constexpr uint32_t kDisk = 97;
constexpr uint32_t kBegin = 99;
constexpr uint32_t kFs = 105;
constexpr uint32_t kPrimary = 118;
constexpr uint32_t kSize = 120;
constexpr uint32_t kTakePartitionStructure = 151;
constexpr uint32_t kFullBegin = 259;
constexpr uint32_t kFullSize = 260;
constexpr uint32_t kPlaced = 266;
// Cylinder steps, values in bytes.
constexpr uint32_t kSizeFlags = DaValueControl::kCylinderStep | DaValueControl::kBytes;

}  // namespace

Create::Create(FsManager* fsManager) : fsManager_(fsManager) {
    SetControl(kSizeKey, new DaValueControl(this, kSize, kFullSize, kSizeFlags));
    SetControl(kSpaceBeforeKey, new DaSpaceBefore(this, kBegin, kFullBegin, kSizeFlags));
    SetControl(kSpaceAfterKey, new DaSpaceAfter(this, kBegin, kFullBegin, kSizeFlags));
    SetControl(kLabelKey, new DaLabel(this));
}

Ref<> Create::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId)
        return Ref<Create>(this);
    if (Ref<> answer = OperationImpl::QueryInterface(id))
        return answer;
    return OperationContextImpl::QueryInterface(id);
}

bool Create::PrepareInFreeSpace() {
    if (fsManager_ == nullptr)
        return false;
    const uint64_t disk = da_get_value(kDisk);
    const uint64_t begin = da_get_value(kBegin);
    (void)da_set_value(kCreateEdit, 0);
    (void)da_set_value(kDisk, disk);
    if (da_set_value(kTakePartitionStructure, 1) == 0)
        return false;
    (void)da_set_value(kBegin, begin);

    const uint32_t first = fsManager_->IndexOf(fsManager_->GetDefault());
    const uint32_t count = fsManager_->GetCount();
    // The first pass as the edit stands, the second with the other kind of entry.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t step = 0; step < count; ++step) {
            const uint32_t code = fsManager_->Get((first + step) % count);
            if (!fsManager_->IsAvailable(code))
                continue;
            (void)da_set_value(kFs, code);
            if (da_get_value(kPlaced) != 0) {
                NotifyControls(nullptr);
                return true;
            }
        }
        // The edit's own choice: the value 118 reads is the selected free space's.
        (void)da_set_value(kPrimary, da_manager().primary == 0 ? 1 : 0);
    }
    return false;
}

}  // namespace DaProcessor
