// The interim entry points: each operation not built yet refuses its command with last error 6
// and changes nothing. The edits that make a partition are in da_edits.cpp.
#include "disk_admin/ops/da_operation_entries.h"

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"

namespace {

void not_built() {
    da_set_last_error(kDaUnknownId);
}

}  // namespace

void da_queue_replacement_text(bool, const char16_t*) {
    not_built();
}

void da_apply_replacements() {
    not_built();
}
