#include "disk_admin/ops/da_relocation.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"

using dirizu_zudivezed::MainOperation;
using dirizu_zudivezed::RelocationOptions;

namespace {

constexpr uint32_t kMergeKind = 8;
constexpr uint32_t kSplitKind = 81;

struct pending {
    MainOperation* merge = nullptr;
    MainOperation* split = nullptr;
    uint32_t partner = 0;
    ~pending() {
        delete merge;
        delete split;
    }
};

pending& the_pending() {
    static pending p;
    return p;
}

bool fail(uint32_t code) {
    da_set_last_error(code);
    return false;
}

bool model_only_mode() {
    const da_operation_state& m = da_operations();
    return m.model_only != 0 && m.execute == 0;
}

// The checks of the setting and running commands: the operation exists (6), the current holder
// is a partition (7), a merge's partner exists (7).
holder* checked(MainOperation* op, bool merge) {
    if (op == nullptr) {
        fail(kDaNoRelocation);
        return nullptr;
    }
    holder* h = da_selected_holder();
    if (h == nullptr || !h->is_volume()) {
        fail(kDaNoObject);
        return nullptr;
    }
    if (merge && da_find_holder(the_pending().partner) == nullptr) {
        fail(kDaNoObject);
        return nullptr;
    }
    return h;
}

dirizu_zudivezed::StepProgress step_callback() {
    return da_get_operation_step_callback();
}

// Creating: closes the open edit, makes the operation, and in model-only mode checks it at once.
uint64_t create(MainOperation*& slot, bool merge, uint32_t partner, void* ui_object) {
    if (slot != nullptr) {
        fail(kDaNoRelocation);
        return 0;
    }
    holder* h = da_selected_holder();
    if (h == nullptr || !h->is_volume() || (merge && da_find_holder(partner) == nullptr)) {
        fail(kDaNoObject);
        return 0;
    }
    if (da_operations().edit_kind != 0)
        da_edit_close();
    const dirizu_zudivezed::RelocationMakers makers = da_relocation_makers_slot().Get();
    auto* maker = merge ? makers.merge : makers.split;
    MainOperation* op = maker != nullptr ? maker(step_callback()) : nullptr;
    if (op == nullptr) {
        fail(kDaBusy);
        return 0;
    }
    if (merge) {
        op->SetPartner(partner);
        the_pending().partner = partner;
    }
    slot = op;
    if (!model_only_mode())
        return 0;
    slot = nullptr;
    const uint32_t code = op->Check(1);
    da_set_last_error(code);
    void* result = op->UiObject();
    if (!merge && ui_object != nullptr) {
        op->SetUiObject(ui_object, h->id());
        result = ui_object;
    }
    if (code == 0 && result != nullptr) {
        slot = op;
        return reinterpret_cast<uintptr_t>(result);
    }
    delete op;
    return 0;
}

uint64_t run(MainOperation*& slot, bool merge, void* ui_object) {
    da_operation_state& m = da_operations();
    MainOperation* op = slot;
    holder* h = checked(op, merge);
    if (h == nullptr)
        return 0;
    const uint32_t id = h->id();
    holder* partner = merge ? da_find_holder(the_pending().partner) : nullptr;
    uint32_t result = 0;
    std::unique_ptr<da_holder_snapshot> before, partner_before;
    const uint32_t level = m.record_level;
    if (m.execute != 0) {
        da_send_message(merge ? kMergeKind : kSplitKind);
        result = op->Execute();
    } else if (level != 0) {
        before = snapshot(*h, nullptr);
        if (partner != nullptr)
            partner_before = snapshot(*partner, nullptr);
        m.relocation_busy = 1;
        m.record_level = 0;
        result = op->ApplyToModel();
        m.record_level = level;
        m.relocation_busy = 0;
        const RelocationOptions& o = op->Options();
        if (merge) {
            m.relocation_results |= (o.words[1] != 0 ? 32u : 0u) | (o.words[2] != 0 ? 64u : 0u);
        } else {
            m.relocation_results |= (o.words[0] != 0 ? 8u : 0u) | (o.flags != 0 ? 16u : 0u);
        }
    } else if (m.model_only != 0) {
        if (ui_object == nullptr)
            return 0;
        op->SetUiObject(ui_object, id);
        da_set_last_error(op->Check(0));
        return reinterpret_cast<uintptr_t>(op->OptionsCopy());
    } else {
        m.relocation_busy = 1;
        result = op->ApplyToModel();
        m.relocation_busy = 0;
    }

    // The model may have been rebuilt: the holder is found again by its id.
    holder* current = da_find_holder(id);
    if (result != 0 && current != nullptr) {
        if (merge) {
            if (m.execute == 0)
                da_set_used_sectors(*current, op->UsedSectors());
        } else {
            da_set_used_sectors(*current, op->UsedSectors());
            if (holder* made = da_find_holder(result))
                da_set_used_sectors(*made, op->UsedSectorsBegin());
        }
    } else {
        fail(kDaDiskOperationFailed);
    }
    if (level != 0 && m.execute == 0) {
        holder* third = merge ? da_find_holder(the_pending().partner) : da_find_holder(result);
        (void)da_add_operation_record(merge ? kMergeKind : kSplitKind, std::move(before),
                                      current != nullptr ? snapshot(*current, nullptr) : nullptr,
                                      third != nullptr ? snapshot(*third, nullptr) : nullptr,
                                      op->Description(), 0);
    }
    if (ui_object == nullptr) {
        delete op;
        slot = nullptr;
    }
    return result;
}

}  // namespace

Platform::HookSlot<dirizu_zudivezed::RelocationMakers>& da_relocation_makers_slot() {
    static Platform::HookSlot<dirizu_zudivezed::RelocationMakers> slot;
    return slot;
}

MainOperation* da_pending_merge() {
    return the_pending().merge;
}

MainOperation* da_pending_split() {
    return the_pending().split;
}

void da_drop_relocations() {
    pending& p = the_pending();
    delete p.merge;
    delete p.split;
    p.merge = nullptr;
    p.split = nullptr;
    p.partner = 0;
}

void da_set_used_sectors(holder& h, uint64_t used) {
    virt_fs* fs = holder_fs(h);
    if (fs == nullptr || fs->params.blockSize == 0)
        return;
    const uint64_t size = h.size();
    fs->params.freeBlocks = used >= size ? 0 : (size - used) / fs->params.blockSize;
}

uint64_t da_merge_create(uint32_t second_holder_id) {
    return create(the_pending().merge, true, second_holder_id, nullptr);
}

uint64_t da_split_create(uint64_t value) {
    return create(the_pending().split, false, 0,
                  reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

void da_merge_set_options(const void* options) {
    if (checked(the_pending().merge, true) != nullptr && options != nullptr)
        the_pending().merge->SetOptions(*static_cast<const RelocationOptions*>(options));
}

void da_split_set_options(const void* options) {
    if (checked(the_pending().split, false) != nullptr && options != nullptr)
        the_pending().split->SetOptions(*static_cast<const RelocationOptions*>(options));
}

void da_merge_add_path(const char16_t* path) {
    if (checked(the_pending().merge, true) != nullptr)
        the_pending().merge->AddPath(path, false);
}

void da_split_add_path(const char16_t* path, bool second_list) {
    if (checked(the_pending().split, false) != nullptr)
        the_pending().split->AddPath(path, second_list);
}

void da_split_set_ratio(uint64_t ratio) {
    if (checked(the_pending().split, false) != nullptr)
        the_pending().split->SetRatio(static_cast<double>(ratio) / 10000.0);
}

uint64_t da_merge_run(void* ui_object) {
    return run(the_pending().merge, true, ui_object);
}

uint64_t da_split_run(void* ui_object) {
    return run(the_pending().split, false, ui_object);
}
