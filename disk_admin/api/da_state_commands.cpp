// The commands of the layer's own state: recording and its replay (31, 173), the save stack
// (34, 74, 75), the views and flags, the option values 163 to 171, and the stored words.
#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"

using namespace da;

namespace {

constexpr uint32_t kFrameMarker = 172;
constexpr uint32_t kFrameIds[] = {163, 165, 166, 167, 168, 169, 170, 171};
constexpr uint32_t kTakeForOperation = 1;
constexpr uint32_t kReleaseForOperation = 1;

bool unjournaled_id(uint32_t id) {
    return id >= 125 && id <= 178;
}

void refresh_computers() {
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        if (c->refreshes_holders())
            (void)refresh_holders(c, 0, nullptr);
    }
}

void apply_recorded() {
    da_state& s = da_api_state();
    s.recording = 0;
    for (uint32_t id = 93; id <= 122; ++id) {
        da_state::recorded_parameter& slot = s.recorded[id - 93];
        if (slot.set == 0)
            continue;
        slot.set = 0;
        (void)da_set_value(id, slot.value);
    }
}

bool option_value_command(da_command& c) {
    da_option_record& o = da_api_state().options;
    const auto v = static_cast<uint32_t>(c.argument);
    const auto flag = static_cast<uint8_t>(v != 0 ? 1 : 0);
    bool refresh = true;
    switch (c.id) {
        case DAC_OPT_163:
            o.flag_163 = flag;
            break;
        case DAC_OPT_164:
            o.value_164 = v;
            break;
        case DAC_OPT_165:
            o.flag_165 = flag;
            break;
        case DAC_OPT_166:
            o.value_166 = v;
            break;
        case DAC_SET_OPTION_INDEX:
            o.scheme_167 = v;
            refresh = o.flag_169 == 0 && o.value_168 == 1;
            break;
        case DAC_OPT_168:
            o.value_168 = v;
            break;
        case DAC_OPT_169:
            o.flag_169 = flag;
            break;
        case DAC_SET_OPTION_INDEX_2:
            o.index_170 = v;
            refresh = o.flag_169 != 0 && o.value_168 == 1;
            break;
        case DAC_OPT_171:
            o.flag_171 = flag;
            break;
        default:
            return false;
    }
    if (refresh)
        refresh_computers();
    return true;
}

}  // namespace

void da_save_value(uint32_t id, bool* skip) {
    *skip = id == kFrameMarker || unjournaled_id(id);
    if (da_journal_owns_argument(id)) {
        // The value read back for such an id is no caller's block; restoring it would hand the
        // layer's own memory to a command that frees its argument.
        da_set_last_error(kDaUnknownId);
        return;
    }
    const uint64_t value = id == kFrameMarker ? 0 : da_get_value(id);
    da_save_stack_push(id, value);
}

void da_restore_value(uint32_t id, bool* skip) {
    *skip = true;
    if (id == kFrameMarker) {
        da_saved_value top;
        while (da_save_stack_peek(&top)) {
            if (top.id == kFrameMarker) {
                (void)da_save_stack_pop(&top);
                return;
            }
            bool inner = false;
            da_restore_value(0, &inner);
        }
        da_set_last_error(kDaSaveStackEmpty);
        return;
    }
    da_saved_value entry;
    if (!da_save_stack_pop(&entry)) {
        da_set_last_error(kDaSaveStackEmpty);
        return;
    }
    if (entry.id == kFrameMarker)
        return;
    da_operation_manager& m = da_manager();
    if (unjournaled_id(entry.id)) {
        (void)da_set_value(entry.id, entry.value);
        return;
    }
    const uint8_t model_only = m.model_only;
    m.model_only = 1;
    (void)da_set_value(entry.id, entry.value);
    m.model_only = model_only;
    *skip = false;
}

bool da_state_command(da_command& c) {
    da_state& s = da_api_state();
    da_operation_manager& m = da_manager();
    const uint64_t v = c.argument;
    const auto flag = static_cast<uint8_t>(v != 0 ? 1 : 0);
    if (option_value_command(c))
        return true;
    switch (c.id) {
        case DAC_APPLY_RECORDED:
            apply_recorded();
            return true;
        case DAC_RECORDING:
            for (da_state::recorded_parameter& slot : s.recorded)
                slot = {};
            s.recording = flag;
            return true;
        case DAC_SAVE_FRAME:
            da_save_stack_push(kFrameMarker, 0);
            for (uint32_t id : kFrameIds)
                da_save_stack_push(id, da_get_value(id));
            return true;
        case DAC_RESTORE:
            da_restore_value(static_cast<uint32_t>(v), &c.skip_journal);
            c.journal_argument = v;
            return true;
        case DAC_SAVE:
            da_save_value(static_cast<uint32_t>(v), &c.skip_journal);
            return true;
        case DAC_WALK_VOLUME_DISKS:
            s.walk_volume_disks = flag;
            return true;
        case DAC_NOP:
            return true;
        case DAC_SET_COMPUTER_VOLUME_MODE:
            if (da_computer* computer = da_selected_computer())
                set_volume_modes(*computer, flag);
            else
                da_set_last_error(kDaNoComputer);
            return true;
        case DAC_STOP:
            m.cancel = 1;
            return true;
        case DAC_SET_COMPUTER_VALUE:
            if (da_computer* computer = da_selected_computer())
                computer->set_archive_word(static_cast<uint32_t>(v));
            else
                da_set_last_error(kDaNoComputer);
            return true;
        case DAC_VERIFY_MODE:
            s.verify = v == 1 ? 1 : 0;
            return true;
        case DAC_REBUILD:
            if (da_journal_undo_position() != nullptr || flag != 0) {
                da_journal_drop_redo();
                da_rebuild(1);
            }
            return true;
        case DAC_SET_LAST_ERROR:
            da_set_last_error(static_cast<uint32_t>(v));
            return true;
        case DAC_LOCAL_VOLUME:
            if (da_computer* local = da_local_computer())
                c.result = lock_class2_volume(*local, flag != 0,
                                              flag != 0 ? kTakeForOperation : kReleaseForOperation)
                               ? 1
                               : 0;
            return true;
        case DAC_NO_AUTO_RELEASE:
            s.no_auto_release = flag;
            return true;
        case DAC_RECORD_VIEW_NEW:
            s.record_view_new = flag;
            return true;
        case DAC_RECORD_VIEW:
            if (flag != 0 && s.record_view == 0)
                da_rebuild(1);
            s.record_view = flag;
            return true;
        case DAC_RECORD_CURSOR:
            s.record_cursor = v == 0                       ? da_operation_records().first()
                              : s.record_cursor != nullptr ? s.record_cursor->next
                                                           : nullptr;
            return true;
        case DAC_RECORD_VIEW_TARGET:
            s.record_view_target = flag;
            return true;
        case DAC_HOLDER_COPY_VIEW:
            s.holder_copy_view = flag;
            return true;
        case DAC_UPDATE_ENABLE:
            da_enable_notifications(flag != 0);
            return true;
        case DAC_UPDATE_HOLD:
            da_suspend_notifications(flag != 0);
            return true;
        case DAC_MODEL_ONLY:
            m.model_only = flag;
            return true;
        case DAC_SET_BOOT_STATE_A:
            s.boot_state_a = static_cast<uint32_t>(v);
            return true;
        case DAC_SET_BOOT_STATE_B:
            s.boot_state_b = static_cast<uint32_t>(v);
            return true;
        default:
            return false;
    }
}
