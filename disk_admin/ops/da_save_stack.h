// The selection save stack: (property id, value) pairs that command 75 pushes and command 74
// pops, newest first.
#pragma once

#include <cstdint>

struct da_saved_value {
    uint32_t id = 0;
    uint64_t value = 0;
};

void da_save_stack_push(uint32_t id, uint64_t value);
// False, with nothing taken, when the stack is empty.
[[nodiscard]] bool da_save_stack_pop(da_saved_value* value);
// The top entry without taking it; false when the stack is empty.
[[nodiscard]] bool da_save_stack_peek(da_saved_value* value);
void da_save_stack_clear();
[[nodiscard]] uint32_t da_save_stack_depth();
