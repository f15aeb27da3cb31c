// da_get_value: the global values, the dispatch to the groups, and the operation-record view.
#include <algorithm>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_property_groups.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/backup/da_backup.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_relocation.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/types/da_ids.h"

using namespace da;

namespace {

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
        case DAV_COMPUTER_ID:
            *value = m.current_computer;
            return true;
        case DAV_WALK_VOLUME_DISKS:
            *value = s.walk_volume_disks;
            return true;
        case DAV_MRG_OPTIONS:
        case DAV_SPLIT_OPTIONS: {
            // The options of the merge or the split, as a new copy for the caller.
            dirizu_zudivezed::MainOperation* op =
                id == DAV_MRG_OPTIONS ? da_pending_merge() : da_pending_split();
            if (op == nullptr) {
                da_set_last_error(kDaNoRelocation);
                *value = 0;
            } else {
                *value = reinterpret_cast<uintptr_t>(op->OptionsCopy());
            }
            return true;
        }
        case DAV_BACKUP_ANY_SELECTED:
            *value = da_backup_any_selected() ? 1 : 0;
            return true;
        case DAV_BACKUP_RECORDED:
            *value = s.backup.recorded;
            return true;
        case DAV_BACKUP_OPTION_OBJECT:
            *value = reinterpret_cast<uintptr_t>(s.backup.option_object);
            return true;
        case DAV_BACKUP_OPTION_WORD:
            *value = s.backup.option_word;
            return true;
        case DAV_BACKUP_FILE_ACCESS:
            *value = s.backup.file_access;
            return true;
        case DAV_STOP_REPLAY:
            *value = m.cancel.load();
            return true;
        case DAV_VERIFY_MODE:
            *value = s.verify;
            return true;
        case DAV_BOOT_ENTRY_PARTITION:
            *value = s.boot_entry_partition;
            return true;
        case DAV_NO_AUTO_REPLAY:
            *value = s.no_auto_release;
            return true;
        case DAV_RECORD_VIEW_NEW:
            *value = s.record_view_new;
            return true;
        case DAV_RECORD_VIEW:
            *value = s.record_view;
            return true;
        case DAV_RECORD_CURSOR_VALID:
            *value = cursor != nullptr ? 1 : 0;
            return true;
        case DAV_RECORD_VIEW_TARGET:
            *value = s.record_view_target;
            return true;
        case DAV_HOLDER_COPY_VIEW:
            *value = s.holder_copy_view;
            return true;
        case DAV_BUSY:
            *value = da_notification_depth() >= 0 ? 1 : 0;
            return true;
        case DAV_BUSY_COUNT:
            *value = static_cast<uint32_t>(da_notification_depth());
            return true;
        case DAV_OPT_163:
            *value = s.options.flag_163;
            return true;
        case DAV_OPT_164:
            *value = s.options.value_164;
            return true;
        case DAV_OPT_165:
            *value = s.options.flag_165;
            return true;
        case DAV_OPT_166:
            *value = s.options.value_166;
            return true;
        case DAV_OPTION_INDEX:
            *value = s.options.scheme_167;
            return true;
        case DAV_OPT_168:
            *value = s.options.value_168;
            return true;
        case DAV_OPT_169:
            *value = s.options.flag_169;
            return true;
        case DAV_OPTION_INDEX_2:
            *value = s.options.index_170;
            return true;
        case DAV_OPT_171:
            *value = s.options.flag_171;
            return true;
        case DAV_MODEL_ONLY:
            *value = m.model_only;
            return true;
        case DAV_BOOT_STATE_A:
            *value = s.boot_state_a;
            return true;
        case DAV_BOOT_STATE_B:
            *value = s.boot_state_b;
            return true;
        case DAV_VOLUME_COUNT:
            *value = da_volumes().count();
            return true;
        case DAV_JOURNAL_LENGTH:
            *value = da_journal_length();
            return true;
        case DAV_RECORD_KIND:
            *value = cursor != nullptr ? cursor->kind : 0;
            return true;
        case DAV_RECORD_FLAGS:
            // The work estimate of the record, the weight of its step in a run's progress; the
            // record's flag word stays readable as its parameter (302).
            *value = cursor != nullptr ? std::min<uint64_t>(cursor->cost, 0xFFFFFFFFu) : 0;
            return true;
        case DAV_RECORD_COUNT:
            *value = da_operation_records().count();
            return true;
        case DAV_ERROR_CODE:
            *value = m.error_record.IsEmpty() ? 0 : m.error_record.GetCode();
            return true;
        case DAV_ERROR_TEXT:
            *value = da_error_text(m.error_record, da_api_state().error_text);
            return true;
        case DAV_LOCAL_DISK_ID:
            *value = 0;  // the local computer keeps no holder pool
            return true;
        case DAV_SAVE_DEPTH:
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
        case DAV_OP_FLAG_95:
            return m.use_source;
        case DAV_OP_PARAM_99:
            return m.requested_start;
        case DAV_OP_PARAM_101:
            return o.BlockSize;
        case DAV_OP_PARAM_104:
            return o.FATCount;
        case DAV_OP_PARAM_105:
            return static_cast<uint32_t>(o.FS);
        case DAV_OP_PARAM_106:
            return o.BytesPerInode;
        case DAV_OP_ROOT_ENTRIES:
            return uint64_t{o.RootSize} * 16;
        case DAV_OP_PARAM_120:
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
        case DAV_PART_NUMBER:
            if (m.current_holder == nullptr) {
                *value = 0;
                return true;
            }
            return false;
        case DAV_DISK_ID:
            *value = m.current_disk;
            return true;
        case DAV_PART_CURSOR:
            *value = reinterpret_cast<uintptr_t>(m.current_holder);
            return true;
        case DAV_SECONDARY_VALUE:
            *value = m.ui_value;
            return true;
        case DAV_SELECTION_PATH:
            if (m.current_holder != nullptr)
                *value = da_keep_path(da_partition_path(*m.current_holder));
            else if (const stddisk* disk = da_selected_disk())
                *value = da_keep_path(da_disk_path(*disk));
            else
                *value = da_keep_path(da_computer_path());
            return true;
        case DAV_ANY_COMPUTER_CHANGED:
            *value = any_computer_changed() ? 1 : 0;
            return true;
        case DAV_OP_PREPARING:
            *value = m.target_holder != nullptr ? 1 : 0;
            return true;
        case DAV_OP_RESULT_FLAGS:
            // The result flags of the last merge or split applied to the model.
            *value = m.relocation_results;
            return true;
        default:
            break;
    }
    if (id == DAV_OP_FLAG_95 || (id >= DAV_OP_PARAM_99 && id <= DAV_OP_PARAM_120)) {
        *value = prepared_value(id);
        return true;
    }
    // The limits of the edit being prepared; none computed while nothing is placed.
    return da_edit_limit(id, value);
}

}  // namespace

uint64_t da_get_value(uint32_t id) {
    if (id == DAV_LAST_ERROR)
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

uint64_t da_read_value(uint32_t id) {
    return da_get_value(id);
}
