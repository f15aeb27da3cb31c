// da_set_value: the steps every command goes through (last error and stop flag, verify mode,
// recording, the edit that options open, the command, the journal step), and the ownership of
// the caller's blocks.
#include "disk_admin/api/da_commands.h"

#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/volume_locks.h"

using namespace da;

namespace {

constexpr uint32_t kFirstRecorded = 93;
constexpr uint32_t kLastRecorded = 122;
constexpr uint32_t kReleaseForOperation = 2;

bool rejected(uint32_t id) {
    if (id < 2 || id > 178)
        return true;
    switch (id) {
        case 22:
        case 35:
        case 36:
        case 37:
        case 73:
        case 92:
        case 94:
        case 122:
        case 123:
        case 124:
        case 138:
        case 172:
            return true;
        default:
            return false;
    }
}

// Ids 23 to 34 and 125 to 178 are never journaled.
bool journaled_id(uint32_t id) {
    return !(id >= 23 && id <= 34) && !(id >= 125 && id <= 178);
}

bool journal_step_applies(const da_command& c) {
    const da_operation_manager& m = da_manager();
    const da_state& s = da_api_state();
    return journaled_id(c.id) && m.record_level == 0 && m.model_only == 0 && m.execute == 0 &&
           !c.skip_journal && s.record_view == 0 && s.backup.recorded == 0;
}

uint64_t journal(const da_command& c, bool whole_operation) {
    da_journal_drop_redo();
    if (da_api_state().no_auto_release == 0 && da_journal_first() == nullptr)
        release_all_volumes(kReleaseForOperation);
    da_api_state().model_rebuilt = 0;
    const uint32_t serial = da_journal_append(c.journal_id, c.journal_argument);
    if (da_journal_entry* entry = da_journal_last(); entry != nullptr && entry->serial == serial) {
        entry->given = true;
        entry->given_code = da_manager().error_code;
        entry->given_whole_operation = whole_operation;
    }
    return serial;
}

// Runs the command; answers whether the operation group took it.
bool run(da_command& c) {
    if (da_selection_command(c) || da_option_command(c) || da_state_command(c))
        return false;
    if (da_operation_command(c))
        return true;
    if (!da_backup_command(c))
        da_set_last_error(kDaUnknownId);
    return false;
}

// Whether the command's block stays with the journal entry that is being replayed.
bool entry_keeps(uint32_t id, uint64_t argument) {
    const da_journal_entry* entry = da_journal_replaying();
    return entry != nullptr && entry->command == id && entry->argument == argument;
}

// Runs the command and answers its result and whether the journal took the argument.
uint64_t set_value(da_command& c, bool* journaled) {
    da_operation_manager& m = da_manager();
    da_state& s = da_api_state();
    if (c.id != DAC_STOP)
        da_set_last_error(0);
    if (da_journal_replaying() == nullptr)
        m.cancel = 0;

    // In a verify section every entry names a property (the limits 195 and 259 to 266 among
    // them, which are no commands) and the value it had when the section was written.
    if (s.verify != 0 && c.id != DAC_VERIFY_MODE) {
        if (da_get_value(c.id) != c.argument)
            da_set_last_error(kDaVerifyDiffers);
        else
            da_set_last_error(0);
        return 0;
    }
    if (rejected(c.id) || (da_command_needs_pointer(c.id) && c.argument == 0)) {
        da_set_last_error(kDaUnknownId);
        return 0;
    }
    // A block (command 109's label) is not recorded: it has its owner already, and command 31
    // would hand the same block to a second command.
    if (s.recording != 0 && c.id >= kFirstRecorded && c.id <= kLastRecorded &&
        !da_journal_owns_argument(c.id)) {
        s.recorded[c.id - kFirstRecorded].set = 1;
        s.recorded[c.id - kFirstRecorded].value = c.argument;
    }
    const bool option = c.id >= DAC_OPT_USE_SOURCE && c.id <= DAC_OPT_121;
    if (option) {
        da_edit_begin(DAC_BEGIN_FS_EDIT);
        if (m.error_code != 0)
            return 0;
        m.params_live = 1;
    }
    const bool operation = run(c);
    if (option)
        da_edit_place();
    if (!journal_step_applies(c))
        return c.result;
    *journaled = true;
    // An operation command that succeeded and left no edit open planned a whole operation (an
    // edit's opener leaves it open for the commands that follow).
    return journal(c, operation && m.error_code == 0 && m.edit_kind == 0);
}

}  // namespace

bool da_command_needs_pointer(uint32_t id) {
    switch (id) {
        case DAC_SELECT_ARCHIVE_DISK_BY_NAME:  // the archive disk's name
        case DAC_QUEUE_FILE_REPLACEMENT_FIRST:
        case DAC_QUEUE_FILE_REPLACEMENT_LAST:
        case DAC_SELECT_PARTITION_OF_DIRECTORY:  // directory objects
        case DAC_SET_VOLUME_LABEL:
        case DAC_MRG_PARAM_FIRST:
        case DAC_MRG_PARAM_FIRST + 1:
        case DAC_MRG_PARAM_LAST:   // user-interface objects
        case DAC_ADD_COMPUTER_70:  // the creation objects of computers
        case DAC_ADD_EMULATED_COMPUTER:
        case DAC_SPLIT_PARAM_FIRST:
        case DAC_SPLIT_PARAM_LAST:
        case DAC_SPLIT_PARAM_2_FIRST:
        case DAC_SELECT_COMPUTER_BY_PATH:  // object paths
        case DAC_SELECT_DISK_BY_PATH:
        case DAC_SELECT_PARTITION_BY_PATH:
        case DAC_UI_OPERATION:
        case DAC_OPT_LABEL:
        case DAC_SELECT_BY_PATH:
        case DAC_VOLUME_TYPE_OF_DIRECTORY:
            return true;
        default:
            return false;
    }
}

uint64_t da_set_value(uint32_t id, uint64_t argument) {
    da_command c;
    c.id = id;
    c.argument = argument;
    c.journal_id = id;
    c.journal_argument = argument;
    bool journaled = false;
    const uint64_t result = set_value(c, &journaled);
    // A block that neither the new entry nor the entry being replayed keeps is freed here.
    const bool taken = journaled && c.journal_id == id && c.journal_argument == argument;
    void* block = reinterpret_cast<void*>(static_cast<uintptr_t>(argument));
    if (da_journal_owns_argument(id) && argument != 0 && !taken && !entry_keeps(id, argument))
        da_block_free(block);
    // The backup option object belongs to the backup state once stored; a command that did not
    // store it (verify mode, a refusal) frees it.
    if (id == DAC_BACKUP_SET_OPTION_OBJECT && block != nullptr &&
        da_api_state().backup.option_object != block)
        da_block_free(block);
    return result;
}

uint64_t da_run_command(uint32_t id, uint64_t argument) {
    return da_set_value(id, argument);
}
