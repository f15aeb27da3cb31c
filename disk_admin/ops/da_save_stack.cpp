/*
 * Keeps one program-wide stack in a vector whose back is the top, so taking the newest entry moves
 * no other.
 */
#include "disk_admin/ops/da_save_stack.h"

#include <vector>

namespace {

std::vector<da_saved_value>& stack() {
    // Built on the first call, so it is ready even during static initialisation.
    static std::vector<da_saved_value> values;
    return values;
}

}  // namespace

void da_save_stack_push(uint32_t id, uint64_t value) {
    stack().push_back({id, value});
}

bool da_save_stack_pop(da_saved_value* value) {
    // Calling back() on an empty vector is undefined; here the caller's value stays untouched.
    if (stack().empty())
        return false;
    *value = stack().back();
    stack().pop_back();
    return true;
}

bool da_save_stack_peek(da_saved_value* value) {
    if (stack().empty())
        return false;
    *value = stack().back();
    return true;
}

void da_save_stack_clear() {
    stack().clear();
}

uint32_t da_save_stack_depth() {
    return static_cast<uint32_t>(stack().size());
}
