// The backup commands of da_set_value (24, 126, 127, 129, 130, 132, 133, 134); none is journaled.
#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/backup/da_backup.h"
#include "disk_admin/ops/da_journal.h"

namespace {

// The argument word carries a pointer; going through uintptr_t narrows it to the platform's
// pointer size.
da_backup_target* target_of(uint64_t argument) {
    return reinterpret_cast<da_backup_target*>(static_cast<uintptr_t>(argument));
}

}  // namespace

// Runs the command if its id belongs to this group. False means the id is foreign and nothing was
// changed; it does not report a failed command.
bool da_backup_command(da_command& c) {
    da_backup_words& s = da_api_state().backup;
    const uint64_t v = c.argument;
    switch (c.id) {
        case 24:
            da_backup_reset();
            return true;
        case 126:
            s.message_id = static_cast<uint32_t>(v);
            return true;
        case 127:
            da_backup_run(target_of(v));
            return true;
        case 129:
            // Any nonzero argument counts as 1, so 5 switches recording on just as 1 does.
            c.result = da_backup_record_operations(v != 0 ? 1 : 0);
            return true;
        case 130:
            // Storing the pointer that is already held must not free it, or the state would keep a
            // dead block.
            if (s.option_object != reinterpret_cast<void*>(static_cast<uintptr_t>(v)))
                da_block_free(s.option_object);
            s.option_object = reinterpret_cast<void*>(static_cast<uintptr_t>(v));
            return true;
        case 132:
            da_backup_set_target(target_of(v));
            return true;
        case 133:
            s.option_word = static_cast<uint32_t>(v);
            return true;
        case 134:
            s.file_access = v != 0 ? 1 : 0;
            return true;
        default:
            return false;
    }
}
