// The holder-reference table: the layer's long-lived holder pointers (the selection, the edited
// holder, the source and target of the operation being prepared and one more of the edit) stand
// in one null-terminated table. Every holder clears the entries that point at it when it goes,
// so no reference outlives its holder, whoever deletes it (a rescan's revert, a disk that went
// away, a removed partition, a computer that is destroyed).
#pragma once

class holder;

// The table's entries; the last is null.
[[nodiscard]] holder** const* da_holder_references();
// Sets every entry that points at the holder to null.
void da_clear_holder_references(const holder* h);
// What a holder does when it goes: its references are cleared and the file-system records bound
// to it are unbound (a rescan deletes them, or a new holder of the same range takes them over).
void da_forget_holder(const holder* h);
