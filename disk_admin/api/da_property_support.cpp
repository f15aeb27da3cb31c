/*
 * Turns texts into addresses callers can read, by copying each into a string that outlives the
 * call; an address holds only until its buffer is next rewritten.
 */
#include "disk_admin/api/da_property_support.h"

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"

uint64_t da_error_text(const Common::Error& error, std::u16string& buffer) {
    buffer = error.IsEmpty() ? std::u16string(u"No error") : error.GetMessage();
    return reinterpret_cast<uintptr_t>(buffer.c_str());
}

uint64_t da_keep_path(std::unique_ptr<char16_t[]> path) {
    std::u16string& buffer = da_api_state().path_text;
    if (path == nullptr)
        return 0;
    buffer = path.get();
    return reinterpret_cast<uintptr_t>(buffer.c_str());
}
