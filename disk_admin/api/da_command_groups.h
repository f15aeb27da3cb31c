// The command groups of da_set_value. Each group answers false for an id that is not its own.
#pragma once

#include <cstdint>

class stddisk;

struct da_command {
    uint32_t id = 0;
    uint64_t argument = 0;
    uint64_t result = 0;
    // The form the journal records; the command may change it.
    uint32_t journal_id = 0;
    uint64_t journal_argument = 0;
    // The command's own skip mark (commands 74 and 75).
    bool skip_journal = false;
};

[[nodiscard]] bool da_selection_command(da_command& c);
[[nodiscard]] bool da_option_command(da_command& c);
[[nodiscard]] bool da_state_command(da_command& c);
[[nodiscard]] bool da_operation_command(da_command& c);
[[nodiscard]] bool da_backup_command(da_command& c);

// Whether the disk-walk rule skips the disk.
[[nodiscard]] bool da_walk_skips(const stddisk& disk);
// Whether the id's argument is a block, a text or an object that may not be null.
[[nodiscard]] bool da_command_needs_pointer(uint32_t id);
