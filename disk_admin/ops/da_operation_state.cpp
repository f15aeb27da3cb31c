#include "disk_admin/ops/da_operation_state.h"

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_relocation.h"
#include "disk_admin/ops/file_replacements.h"

void da_operation_state::reset(bool execute_mode, uint32_t level, bool keep_selection) {
    record_level = level;
    execute = execute_mode ? 1 : 0;
    if (!keep_selection) {
        error_code = 0;
        current_disk = 0;
        current_holder = nullptr;
        ui_value = 0;
        select_computer(da_local_computer());
        copied_option = (option_flags & kOptionCopiedBit) != 0 ? 1 : 0;
    }
    for (uint8_t& flag : edit_flags)
        flag = 0;
    if (!keep_selection) {
        drop_edit();
        da_drop_relocations();
        clear_replacements();
    }
}

void da_operation_state::drop_edit() {
    edit_kind = 0;
    fs_options = FsOptions();
    params_live = 0;
    use_source = 0;
    target_disk = 0;
    requested_start = 0;
    flag_100 = 0;
    fs_flag_110 = 0;
    primary = 0;
    entry_index = 4;
    requested_size = 0;
    value_121 = 0;
    source_active = 0;
    source_letter = 0;
    letter = 0;
    second_record = nullptr;
    keep_second_source = 0;
    if (owns_edited_record)
        delete edited_record;
    edited_record = nullptr;
    owns_edited_record = false;
    edited_holder = nullptr;
    relocation_busy = 0;
    da_edit_forget();
}

void da_operation_state::select_computer(const da_computer* computer) {
    current_computer = da_computer_id(computer);
    computer_word = computer != nullptr ? computer->archive_word() : 0;
}

void da_operation_state::select_disk(const stddisk* disk) {
    current_disk = da_disk_serial(disk);
    if (disk != nullptr)
        select_computer(disk->computer());
}

void da_operation_state::select_holder(holder* h) {
    current_holder = h;
    // An archived partition's disk is the archive disk that lists it.
    if (h != nullptr)
        select_disk(h->listing_disk());
}

void da_set_last_error(uint32_t code) {
    da_operations().error_code = code;
}

da_computer* da_selected_computer() {
    return da_find_computer(da_operations().current_computer);
}

stddisk* da_selected_disk() {
    const uint32_t serial = da_operations().current_disk;
    if (serial == 0)
        return nullptr;
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (d->serial_id() == serial)
                return d;
        }
    }
    return nullptr;
}

holder* da_selected_holder() {
    holder* h = da_operations().current_holder;
    if (h == nullptr)
        return nullptr;
    return da_holder_exists(h) || da_find_holder_in_tables(h) ? h : nullptr;
}

void da_forget_holder_records(const holder& h) {
    da_operation_state& manager = da_operations();
    const virt_fs* fs = holder_fs(h);
    if (fs == nullptr)
        return;
    if (manager.edited_record == fs) {
        if (manager.owns_edited_record)
            delete manager.edited_record;
        manager.edited_record = nullptr;
        manager.owns_edited_record = false;
    }
    if (manager.second_record == fs)
        manager.second_record = nullptr;
}

void da_forget_disk_records(stddisk& disk) {
    for (const holder* h = disk.holders().first(); h != nullptr; h = h->next_holder)
        da_forget_holder_records(*h);
}
