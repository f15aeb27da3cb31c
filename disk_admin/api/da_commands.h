// The write side of the numeric-id interface: da_set_value runs one command by id. Commands
// change the selection, set the options of the operation being prepared, hand operations to the
// operation manager and drive the layer's own state; the model-changing ones are recorded in the
// command journal in their canonical form. Arguments, journal arguments and saved values are
// 64-bit words: a pointer (a holder of property 60, a caller's block, a directory object) is
// passed whole.
//
// Commands never throw: each leaves its code in the last error (da_get_value (148)). A caller's
// block (commands 55, 56, 62, 66, 67, 76, 77, 79, 109) must come from da_block_alloc; from the
// call on the layer owns it: the journal entry keeps it when the command is journaled, else the
// layer frees it before da_set_value returns. A command replayed from the journal leaves it to
// its entry. The backup option object of command 130 comes from da_block_alloc too and belongs to
// the backup state once stored, else it is freed likewise. A null block, text or object is
// refused with last error 6 before anything runs.
#pragma once

#include <cstdint>

#include "disk_admin/types/da_ids.h"

// Runs the command; answers its own result where it has one, the serial number of the new
// journal entry when it was journaled, else 0. The answer is no success flag: a command's failure
// is its last error, so a caller that needs neither the result nor the serial drops the answer.
uint64_t da_set_value(uint32_t id, uint64_t argument);

// Command 75: pushes (id, da_get_value (id)) on the save stack (value 0 for the marker 172).
// skip is set when the command must not be journaled (ids 125 to 178, the marker).
void da_save_value(uint32_t id, bool* skip);
// Command 74: restores the top entry (id 0 or the entry's id), or with 172 every entry down to
// and including the next marker. Last error 14 when the stack runs empty. skip as above.
void da_restore_value(uint32_t id, bool* skip);
