// The command journal as data: the model-changing commands in the order they were given, each
// with its argument and a serial number that is never reused, and the undo position (the first
// undone entry; null when every entry is active). The argument of some commands is a block the
// caller allocated with std::malloc; the entry owns it and frees it when it goes. Deleting an
// entry of command 89 hands its serial number to the user interface's release callback instead.
#pragma once

#include <cstdint>

struct da_journal_entry {
    da_journal_entry* next = nullptr;
    da_journal_entry* prev = nullptr;
    uint32_t command = 0;
    // The command's argument; for the commands that pass a block, its address (kept whole).
    uint64_t argument = 0;
    uint32_t serial = 0;
};

// Whether the command's argument is a block that its journal entry owns.
[[nodiscard]] bool da_journal_owns_argument(uint32_t command);

// Appends an entry and answers its serial number.
uint32_t da_journal_push(uint32_t command, uint64_t argument);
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
