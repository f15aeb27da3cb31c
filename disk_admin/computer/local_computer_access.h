// Making and installing the local computer (the machine's own disks). The maker is the local
// computer kind's own (local_computer.h) unless another was installed in its place.
#pragma once

#include <cstdint>

class da_computer;

// Makes a new local computer for the flags, or null.
using da_local_computer_maker = da_computer* (*)(uint32_t flags);
// Installs the maker; answers the one it replaces.
da_local_computer_maker da_set_local_computer_maker(da_local_computer_maker maker);

// The local computer; made with the installed maker and installed on first use. Null when it
// cannot be made.
[[nodiscard]] da_computer* da_get_local_computer(uint32_t flags);
// Makes the computer the local one, registers it and runs its first update (disks and volumes
// changed).
void da_set_local_computer(da_computer* computer, uint32_t flags);
// Whether the computer is the local one.
[[nodiscard]] bool is_local_computer(const da_computer* computer);
