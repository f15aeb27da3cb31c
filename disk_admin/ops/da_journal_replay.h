// Undo, redo, rebuild and execution of the command journal. The model is never edited for good:
// every disk goes back to the table it was read with and the active part of the journal runs
// again, at a record level (a rebuild that lists the pending operations) or in execute mode (the
// commit, which carries the journal out on the disks and empties it).
#pragma once

#include <cstdint>

// What the caller of da_execute hears before the first command touches a disk and after the
// holders were rescanned (also after a failure), before the volumes are released.
class da_api_boot_restore {
public:
    virtual ~da_api_boot_restore() = default;
    virtual void before_execute() = 0;
    virtual void after_execute() = 0;
};

// Moves the undo position by whole operations (marker entries, command 69) and rebuilds.
void da_undo_redo(bool redo, bool all, uint32_t index);
// The marker argument that the move would reach; 0 when there is none.
[[nodiscard]] uint64_t da_peek_undo_redo(bool redo, uint32_t index);
// Replays the journal (all of it, or the active part) on a freshly reverted model at the record
// level. Each entry keeps the code it left, so that an execution can tell a new failure from a
// refusal the plan already had.
void da_replay(uint32_t record_level, bool all);
// The model-level open modes of the volumes: recorded as pending operations (kind 90), or
// applied to the volumes in execute mode.
void da_apply_volume_modes(bool execute);
// Carries the journal out on the disks (null: no client). The last error is what the failed
// entry left, 0 when every entry went through.
void da_execute(da_api_boot_restore* client);
// Deletes the verify sections written by da_journal_guard_limits.
void da_journal_drop_verify_sections();
// Inserts a verify section in front of the entry being replayed.
void da_journal_guard_limits(bool reselect);
// Whether an execution stops after an entry that left the code (the code its last rebuild left
// is given: a refusal the plan had already goes on).
[[nodiscard]] bool da_execute_stops_on(uint32_t code, uint32_t planned_code);
