#include "disk_admin/holder/holder_references.h"

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/fs/fs_records.h"

holder** const* da_holder_references() {
    static holder** const table[] = {
        &da_manager().current_holder, &da_manager().edited_holder, &da_manager().source_holder,
        &da_manager().target_holder,  &da_manager().spare_holder,  nullptr,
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
    da_volumes().unbind_holder(h);
}
