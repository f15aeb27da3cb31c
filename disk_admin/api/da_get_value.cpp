// da_get_value: the global values, the dispatch to the groups, and the operation-record view.
#include <algorithm>

#include "disk_admin/api/da_journal.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_property_groups.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_save_stack.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/backup/da_backup.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_relocation.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/paths/object_path.h"

namespace {

constexpr uint32_t kLastErrorId = 148;

bool any_computer_changed() {
    for (const da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        if (c->letters_changed())
            return true;
    }
    return false;
}

// Answers the global ids; false for any other.
bool global_value(uint32_t id, uint64_t* value) {
    const da_state& s = da_api_state();
    const da_operation_manager& m = da_manager();
    const da_operation_record* cursor = s.record_cursor;
    switch (id) {
        case 41:
            *value = m.current_computer;
            return true;
        case 54:
            *value = s.walk_volume_disks;
            return true;
        case 66:
        case 79: {
            // The options of the merge or the split, as a new copy for the caller.
            dirizu_zudivezed::MainOperation* op =
                id == 66 ? da_pending_merge() : da_pending_split();
            if (op == nullptr) {
                da_set_last_error(kDaNoRelocation);
                *value = 0;
            } else {
                *value = reinterpret_cast<uintptr_t>(op->OptionsCopy());
            }
            return true;
        }
        case 127:
            *value = da_backup_any_selected() ? 1 : 0;
            return true;
        case 129:
            *value = s.backup.recorded;
            return true;
        case 130:
            *value = reinterpret_cast<uintptr_t>(s.backup.option_object);
            return true;
        case 133:
            *value = s.backup.option_word;
            return true;
        case 134:
            *value = s.backup.file_access;
            return true;
        case 135:
            *value = m.cancel.load();
            return true;
        case 137:
            *value = s.verify;
            return true;
        case 138:
            *value = s.boot_entry_partition;
            return true;
        case 153:
            *value = s.no_auto_release;
            return true;
        case 154:
            *value = s.record_view_new;
            return true;
        case 155:
            *value = s.record_view;
            return true;
        case 156:
            *value = cursor != nullptr ? 1 : 0;
            return true;
        case 157:
            *value = s.record_view_target;
            return true;
        case 158:
            *value = s.holder_copy_view;
            return true;
        case 160:
            *value = da_notification_depth() >= 0 ? 1 : 0;
            return true;
        case 161:
            *value = static_cast<uint32_t>(da_notification_depth());
            return true;
        case 163:
            *value = s.options.flag_163;
            return true;
        case 164:
            *value = s.options.value_164;
            return true;
        case 165:
            *value = s.options.flag_165;
            return true;
        case 166:
            *value = s.options.value_166;
            return true;
        case 167:
            *value = s.options.scheme_167;
            return true;
        case 168:
            *value = s.options.value_168;
            return true;
        case 169:
            *value = s.options.flag_169;
            return true;
        case 170:
            *value = s.options.index_170;
            return true;
        case 171:
            *value = s.options.flag_171;
            return true;
        case 175:
            *value = m.model_only;
            return true;
        case 176:
            *value = s.boot_state_a;
            return true;
        case 177:
            *value = s.boot_state_b;
            return true;
        case 256:
            *value = da_volumes().count();
            return true;
        case 261:
            *value = da_journal_length();
            return true;
        case 294:
            *value = cursor != nullptr ? cursor->kind : 0;
            return true;
        case 295:
            // The work estimate of the record, the weight of its step in a run's progress; the
            // record's flag word stays readable as its parameter (302).
            *value = cursor != nullptr ? std::min<uint64_t>(cursor->cost, 0xFFFFFFFFu) : 0;
            return true;
        case 296:
            *value = da_operation_records().count();
            return true;
        case 303:
            *value = m.error_record.IsEmpty() ? 0 : m.error_record.GetCode();
            return true;
        case 304:
            *value = da_error_text(m.error_record, da_api_state().error_text);
            return true;
        case 310:
            *value = 0;  // the local computer keeps no holder pool
            return true;
        case 311:
            *value = da_save_stack_depth();
            return true;
        default:
            return false;
    }
}

// The values the option commands gave the operation being prepared (all clear after a reset).
uint64_t prepared_value(uint32_t id) {
    const da_operation_manager& m = da_manager();
    const FsOptions& o = m.fs_options;
    switch (id) {
        case 95:
            return m.use_source;
        case 196:
            return m.requested_start;
        case 197:
            return o.BlockSize;
        case 198:
            return o.FATCount;
        case 199:
            return static_cast<uint32_t>(o.FS);
        case 200:
            return o.BytesPerInode;
        case 208:
            return uint64_t{o.RootSize} * 16;
        case 209:
            return m.requested_size;
        default: {
            const uint32_t bit = da_option_bit(id);
            if ((o.FSOptionsMask & bit) == 0)
                return 0;
            return (o.FSOptions & bit) != 0 ? 2 : 1;
        }
    }
}

// The ids answered without a selected partition, from the operation being prepared.
bool operation_value(uint32_t id, uint64_t* value) {
    const da_operation_manager& m = da_manager();
    switch (id) {
        case 48:
            if (m.current_holder == nullptr) {
                *value = 0;
                return true;
            }
            return false;
        case 49:
            *value = m.current_disk;
            return true;
        case 60:
            *value = reinterpret_cast<uintptr_t>(m.current_holder);
            return true;
        case 89:
            *value = m.ui_value;
            return true;
        case 174:
            if (m.current_holder != nullptr)
                *value = da_keep_path(da_partition_path(*m.current_holder));
            else if (const stddisk* disk = da_selected_disk())
                *value = da_keep_path(da_disk_path(*disk));
            else
                *value = da_keep_path(da_computer_path());
            return true;
        case 191:
            *value = any_computer_changed() ? 1 : 0;
            return true;
        case 265:
            *value = m.target_holder != nullptr ? 1 : 0;
            return true;
        case 292:
            // The result flags of the last merge or split applied to the model.
            *value = m.relocation_results;
            return true;
        default:
            break;
    }
    if (id == 95 || (id >= 196 && id <= 209)) {
        *value = prepared_value(id);
        return true;
    }
    // The limits of the edit being prepared; none computed while nothing is placed.
    return da_edit_limit(id, value);
}

}  // namespace

uint64_t da_get_value(uint32_t id) {
    if (id == kLastErrorId)
        return da_manager().error_code;
    da_set_last_error(0);
    uint64_t value = 0;
    if (global_value(id, &value) || da_computer_value(id, &value) || da_disk_value(id, &value))
        return value;
    const da_state& s = da_api_state();
    if (s.record_view != 0 || s.backup.recorded != 0)
        return da_record_value(id);
    if (operation_value(id, &value))
        return value;
    return da_partition_value(id);
}
