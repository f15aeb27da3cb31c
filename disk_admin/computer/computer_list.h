// The program-wide list of computers, and the local computer (the machine's own disks).
#pragma once

#include <cstdint>

class da_computer;

// Appends the computer to the list (once).
void register_computer(da_computer* computer);
// Takes it out of the list when it is in it.
void unregister_computer(da_computer* computer);

// The computer after the given one (the first for null) that passes the predicate when one is
// given; null at the end.
using da_computer_predicate = bool (*)(const da_computer* computer);
[[nodiscard]] da_computer* da_next_computer(const da_computer* computer,
                                            da_computer_predicate predicate = nullptr);
[[nodiscard]] da_computer* da_first_computer();

// destroy on every computer that passes the predicate (all for null).
void da_destroy_computers(da_computer_predicate predicate = nullptr);
// By computer id; null when none has it.
[[nodiscard]] da_computer* da_find_computer(uint32_t computer_id);
// With identifier 0 the computer given; otherwise the first computer that the identifier names
// (differs_from answers false), or null.
[[nodiscard]] da_computer* da_find_computer_by_identifier(uint64_t identifier,
                                                          da_computer* computer);
// Its computer id, 0 for null.
[[nodiscard]] uint32_t da_computer_id(const da_computer* computer);
// For every computer: the free letters into the working mask, or back.
void da_save_free_letters();
void da_restore_free_letters();
// Whether some computer may get a new partition somewhere.
[[nodiscard]] bool da_any_can_create();

// The local computer, or null. Set by the local computer's installation; a destroyed computer
// that was the local one leaves none.
[[nodiscard]] da_computer* da_local_computer();
void set_local_computer_pointer(da_computer* computer);

// The emulated computer, or null.
[[nodiscard]] da_computer* da_emulated_computer();
void set_emulated_computer_pointer(da_computer* computer);
// A computer that goes is no longer the local or the emulated one.
void forget_program_wide_pointers(const da_computer* computer);
