// The interim entry points: each operation not built yet refuses its command with last error 6
// and changes nothing. da_edit_begin opens a bare edit record (its kind, the selected disk) so
// that the option commands have somewhere to put their values until the edit is planned.
#include "disk_admin/ops/da_operation_entries.h"

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"

namespace {

// Puts the refusal in the last error and nowhere else, so an entry point with a result has to
// choose its own value to answer beside it.
void not_built() {
    da_set_last_error(kDaUnknownId);
}

}  // namespace

void da_edit_begin(uint32_t kind) {
    da_operation_manager& m = da_manager();
    // An edit that is already open keeps its kind: da_edit_begin(8) followed by da_edit_begin(12)
    // leaves edit_kind at 8 and the target disk as it was.
    if (m.edit_kind != 0)
        return;
    m.edit_kind = kind;
    // 0 stands for no target chosen yet. A disk set before the edit opened is kept; otherwise the
    // edit starts on the current disk.
    if (m.target_disk == 0)
        m.target_disk = m.current_disk;
}

// Sets no error, unlike its neighbours, so placing the edit after an option command does not turn
// that command into a refusal.
void da_edit_place() {}

// The kind comes back unchanged even though the command is refused, so the answer alone does not
// tell the caller of the refusal; the last error does.
uint32_t da_edit_command(uint32_t kind, bool) {
    not_built();
    return kind;
}

// edit_kind is not reset here, so the record stays open and a later da_edit_begin still returns
// early.
void da_edit_end() {
    not_built();
}

void da_edit_set_target_holder(uint32_t) {
    not_built();
}

void da_edit_set_second_source(uint32_t, bool) {
    not_built();
}

void da_edit_set_label(const char16_t*) {
    not_built();
}

void da_set_active(holder&) {
    not_built();
}

void da_delete_partition(holder&) {
    not_built();
}

void da_set_hidden(holder&, uint32_t) {
    not_built();
}

void da_set_drive_letter(holder&, uint32_t) {
    not_built();
}

void da_set_volume_label(holder&, const uint8_t*) {
    not_built();
}

void da_set_partition_type(holder&, uint32_t) {
    not_built();
}

void da_move_table_entry(holder&, uint32_t) {
    not_built();
}

void da_ui_operation(void*) {
    not_built();
}

void da_wipe(uint32_t) {
    not_built();
}

void da_set_disk_attribute(stddisk&, uint32_t) {
    not_built();
}

void da_copy_disk(stddisk&, uint32_t) {
    not_built();
}

void da_take_disk_geometry(stddisk&, uint32_t) {
    not_built();
}

void da_copy_boot_track(stddisk&, uint32_t, bool) {
    not_built();
}

void da_clear_disk(stddisk&, uint32_t) {
    not_built();
}

void da_run_archive(bool) {
    not_built();
}

uint64_t da_merge_create(uint32_t) {
    not_built();
    return 0;
}

void da_merge_set_options(const void*) {
    not_built();
}

void da_merge_add_path(const char16_t*) {
    not_built();
}

uint64_t da_merge_run(void*) {
    not_built();
    return 0;
}

uint64_t da_split_create(uint64_t) {
    not_built();
    return 0;
}

void da_split_add_path(const char16_t*, bool) {
    not_built();
}

void da_split_set_options(const void*) {
    not_built();
}

void da_split_set_ratio(uint64_t) {
    not_built();
}

uint64_t da_split_run() {
    not_built();
    return 0;
}

// The record level is ignored: nothing is replayed, and the model and the operation records stay
// as they were.
void da_rebuild(uint32_t) {
    not_built();
}
