// Partition ids. Partitions read from a disk take odd ids from one program-wide counter (219 is
// the first), partitions the layer creates or copies even ids from a second counter (220 is the
// first). The even counter can be saved and restored, so that undoing operations and doing them
// again gives the same ids.
#pragma once

#include <cstdint>

[[nodiscard]] uint32_t da_next_read_id();
[[nodiscard]] uint32_t da_next_created_id();

// The even counter: saved := counter; counter := saved; the saved value; counter := value.
void da_save_id_counter();
void da_restore_id_counter();
[[nodiscard]] uint32_t da_saved_id_counter();
void da_set_id_counter(uint32_t value);
