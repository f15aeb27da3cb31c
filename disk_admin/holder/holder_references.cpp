/*
 * Clears the manager's pointers to a departing holder through a table of their addresses, then has
 * its file-system records unbound.
 */
#include "disk_admin/holder/holder_references.h"

holder** const* da_holder_references() {
    da_held_holders& held = da_manager_holders();
    // Filled on the first call only, so da_manager_holders() must keep returning the same object.
    static holder** const table[] = {
        &held.current_holder, &held.edited_holder, &held.source_holder,
        &held.target_holder,  &held.spare_holder,  nullptr,
    };
    return table;
}

void da_clear_holder_references(const holder* h) {
    for (holder** const* entry = da_holder_references(); *entry != nullptr; ++entry) {
        if (**entry == h)
            **entry = nullptr;
    }
}

void da_forget_holder(const holder* h) {
    da_clear_holder_references(h);
    da_unbind_holder_records(h);
}
