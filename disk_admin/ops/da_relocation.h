// Merge and split of partitions at the file level. The work is done by the file-relocation
// operations, which stand above this layer: the operation manager sees them through
// MainOperation and has them made by the makers the file-relocation library installs. It owns at
// most one pending merge and one pending split and runs them on the model or on the disks.
#pragma once

#include <cstdint>

#include "platform/hook_slot.h"

namespace dirizu_zudivezed {

// The options record of a merge or a split as the commands hand it over (66, 79).
struct RelocationOptions {
    uint32_t words[3] = {};
    uint32_t flags = 0;
};

class MainOperation {
public:
    virtual ~MainOperation() = default;
    // A DA error code: 0, or 32, 33, 36, 37 when the operation refuses (mode 0 or 1).
    [[nodiscard]] virtual uint32_t Check(uint32_t mode) = 0;
    // The id of the resulting partition, 0 on failure.
    [[nodiscard]] virtual uint32_t ApplyToModel() = 0;
    // As ApplyToModel on the disks; reports its own failures through da_report_error.
    [[nodiscard]] virtual uint32_t Execute() = 0;
    // The merge has one list, the split two.
    virtual void AddPath(const char16_t* path, bool second_list) = 0;
    virtual void SetUiObject(void* ui_object, uint32_t holder_id) = 0;
    [[nodiscard]] virtual void* UiObject() const = 0;
    // A new copy of the options (a da_block_alloc block the caller owns).
    [[nodiscard]] virtual RelocationOptions* OptionsCopy() const = 0;
    virtual void SetOptions(const RelocationOptions& options) = 0;
    [[nodiscard]] virtual const RelocationOptions& Options() const = 0;
    [[nodiscard]] virtual uint64_t Description() const = 0;
    // The merge's partner partition.
    virtual void SetPartner(uint32_t holder_id) {}
    virtual void SetRatio(double ratio) {}
    [[nodiscard]] virtual double Ratio() const { return 0; }
    // Used sectors after a run: the merge's one figure, the split's end and begin figures.
    [[nodiscard]] virtual uint64_t UsedSectors() const { return 0; }
    [[nodiscard]] virtual uint64_t UsedSectorsBegin() const { return 0; }
};

using StepProgress = void (*)(uint32_t step, uint32_t steps);
// Makes a merge or a split; null when it cannot be made.
struct RelocationMakers {
    MainOperation* (*merge)(StepProgress step) = nullptr;
    MainOperation* (*split)(StepProgress step) = nullptr;
};

}  // namespace dirizu_zudivezed

// The makers' slot (Platform::ScopedHook installs makers for a scope).
[[nodiscard]] Platform::HookSlot<dirizu_zudivezed::RelocationMakers>& da_relocation_makers_slot();

// The pending operations (null when none), and dropping both (a reset of the manager).
[[nodiscard]] dirizu_zudivezed::MainOperation* da_pending_merge();
[[nodiscard]] dirizu_zudivezed::MainOperation* da_pending_split();
void da_drop_relocations();

// A figure u of used sectors on the holder's record: its free clusters become
// (size - u) / cluster size, never below 0; nothing with cluster size 0.
void da_set_used_sectors(class holder& h, uint64_t used);
