// The holder-reference table: the layer's long-lived holder pointers (the selection, the edited
// holder, the source and target of the operation being prepared and one more of the edit) stand
// in one null-terminated table. Every holder clears the entries that point at it when it goes,
// so no reference outlives its holder, whoever deletes it (a rescan's revert, a disk that went
// away, a removed partition, a computer that is destroyed).
#pragma once

class holder;

// The operation manager's holder pointers, the group of its fields that the holder and walker
// rooms read: the selected holder, the edited holder, the source and target of the operation
// being prepared and the further holder the edit keeps. The manager holds this group under these
// names. The holders reach it through da_manager_holders(), which the manager defines: a holder
// clears its references from its destructor, which every list change, rescan and revert reaches,
// so a parameter would have to be threaded through every holder deletion.
struct da_held_holders {
    holder* current_holder = nullptr;
    holder* edited_holder = nullptr;
    holder* source_holder = nullptr;
    holder* target_holder = nullptr;
    holder* spare_holder = nullptr;
};

[[nodiscard]] da_held_holders& da_manager_holders();

// The table's entries; the last is null.
[[nodiscard]] holder** const* da_holder_references();
// Sets every entry that points at the holder to null.
void da_clear_holder_references(const holder* h);
// What a holder does when it goes: its references are cleared and the file-system records bound
// to it are unbound (a rescan deletes them, or a new holder of the same range takes them over).
void da_forget_holder(const holder* h);
// Unbinds the file-system records bound to the holder; defined with the records (fs/), which sit
// above the holders and keep the list the holder's records are in.
void da_unbind_holder_records(const holder* h);
