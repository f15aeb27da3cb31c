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

// The local computer, or null. Set by the local computer's installation; a destroyed computer
// that was the local one leaves none.
[[nodiscard]] da_computer* da_local_computer();
void set_local_computer_pointer(da_computer* computer);
