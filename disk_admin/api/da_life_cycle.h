// The life cycle of the numeric-id interface: the registration of the file-system processors at
// program start, the initialisation with its flag word, the rescan that returns every disk to the
// tables it was read with and drops every pending operation, the update after device changes, and
// the shutdown that leaves no computer.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "disk_admin/types/da_init_flags.h"

// Registers the content layer's processors for the codes 9, 10, 8, 7, 5, 4, 2 and 11 and switches
// the file-system codes on; the second step those for 1, 3 and 6. Each answers the registration's
// error (0x1003E9 while the content layer has installed no registration); the codes are switched
// on either way.
[[nodiscard]] Common::Error da_register_fs_processors();
[[nodiscard]] Common::Error da_register_more_fs_processors();

void da_init(uint32_t flags);
[[nodiscard]] bool da_is_initialized();
[[nodiscard]] uint32_t da_init_flags();
void da_rescan();
// Bits of the answer: 1 disks changed, 2 volumes changed (2 is reported as 1 when no command was
// journaled before the update).
[[nodiscard]] uint32_t da_update_after_changes();
void da_shutdown();
