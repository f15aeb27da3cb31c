// The command journal as data: the model-changing commands in the order they were given, each
// with its argument and a serial number that is never reused, and the undo position (the first
// undone entry; null when every entry is active). The argument of some commands is a block the
// caller allocated with da_block_alloc; the entry owns it and frees it (da_block_free) when it
// goes. Deleting an entry of command 89 hands its serial number to the user interface's release
// callback instead.
#pragma once

#include <cstddef>
#include <cstdint>

struct da_journal_entry {
    da_journal_entry* next = nullptr;
    da_journal_entry* prev = nullptr;
    uint32_t command = 0;
    // The command's argument; for the commands that pass a block, its address (kept whole).
    uint64_t argument = 0;
    uint32_t serial = 0;
    // The code the entry left in the last replay (0 when it has not been replayed): an execution
    // goes on after a refusal the plan already had.
    uint32_t replay_code = 0;
    // The code the command left when it was given (journaled by da_set_value): what the user saw
    // of it. An execution that carries no operation out after a command that was given and
    // accepted but is refused when it is carried out (a selection the journal does not hold)
    // fails with that refusal, even when a rebuild met the same refusal.
    uint32_t given_code = 0;
    bool given = false;
    // The command, when given, planned a whole operation (an operation command that succeeded
    // and left no edit open). Refused when carried out, that operation is lost whatever else the
    // run carries out, and the run fails with the refusal.
    bool given_whole_operation = false;
};

// Whether the command's argument is a block that its journal entry owns.
[[nodiscard]] bool da_journal_owns_argument(uint32_t command);

// The one allocate/free pair of the blocks that callers pass to the commands whose entries own
// their argument (texts, option records). A block has one owner on every path: the journal entry
// once appended, the entry while it is replayed, otherwise the layer frees it when the command
// is done. da_block_free takes null.
[[nodiscard]] void* da_block_alloc(size_t size);
void da_block_free(void* block);

// Appends an entry and answers its serial number (no coalescing).
uint32_t da_journal_push(uint32_t command, uint64_t argument);
// Appends with the coalescing rule: a set-type, set-hidden, set-label, set-active, move-entry or
// set-disk-attribute command (87, 59, 62, 2, 93, 63) that repeats the one before it on the same
// partition (selection 61) or disk (selection 49), with at most one marker entry between, drops
// the earlier command, the marker and the selection after it. Answers the serial number.
uint32_t da_journal_append(uint32_t command, uint64_t argument);
// In front of the entry being replayed, or appended (without coalescing) when no replay runs.
uint32_t da_journal_insert(uint32_t command, uint64_t argument);
// Deletes the undo position and every entry after it; the undo position is null afterwards.
void da_journal_drop_redo();
// The entry being replayed or executed (null when none): the replay sets it around each command.
[[nodiscard]] da_journal_entry* da_journal_replaying();
void da_journal_set_replaying(da_journal_entry* entry);
// Unlinks and deletes the entry (freeing an owned argument; command 89 releases its user-interface
// operation); the undo position moves on to the next entry when it was this one.
void da_journal_delete_entry(da_journal_entry* entry);
// Deletes every entry and clears the undo position.
void da_journal_clear();
[[nodiscard]] da_journal_entry* da_journal_first();
[[nodiscard]] da_journal_entry* da_journal_last();
[[nodiscard]] uint32_t da_journal_length();
[[nodiscard]] da_journal_entry* da_journal_undo_position();
void da_journal_set_undo_position(da_journal_entry* entry);
