/*
 * Keeps a partition's own parameters beside a pointer to its file-system record and brings the two
 * into step. A refresh works on the record first; its parameters are copied here only when it
 * reports a change, so values held here otherwise stay as they are.
 */
#include "disk_admin/fs/virt_fs.h"

#include <cstring>

#include "disk_admin/fs/da_run_modes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/holder/holder.h"

virt_fs::~virt_fs() = default;

void virt_fs::refresh() {
    if (da_manager_modes().record_level == 0 && fs_record != nullptr)
        (void)fs_record->needs_refresh(0);
}

user_holder_data* virt_fs::clone() const {
    auto* copy = new virt_fs;
    copy->params = params;
    // The copy points to the same record as this object; no second record is made.
    copy->fs_record = fs_record;
    copy->fs_options = fs_options;
    copy->flag_a = flag_a;
    copy->flag_b = flag_b;
    copy->flag_c = flag_c;
    copy->extra_word = extra_word;
    copy->in_operation = in_operation;
    copy->edit_kept = edit_kept;
    copy->part_type = part_type;
    copy->wanted_letter = wanted_letter;
    copy->explicit_letter = explicit_letter;
    copy->holder_flags = holder_flags;
    copy->requested_start = requested_start;
    copy->requested_size = requested_size;
    copy->label = label;
    std::memcpy(copy->extra_bytes, extra_bytes, sizeof extra_bytes);
    std::memcpy(copy->words, words, sizeof words);
    return copy;
}

Common::Error virt_fs::update_fs_info(uint32_t flags, bool* changed) {
    if (changed != nullptr)
        *changed = false;
    if (fs_record == nullptr)
        return Common::Error();
    bool refreshed = false;
    Common::Error result = refresh_fs_record(*fs_record, flags, &refreshed);
    if (refreshed) {
        params.CopyFrom(fs_record->params);
        // CopyFrom has just replaced the label with the record's, so a label set in the options is
        // put back over it.
        if (fs_options.SetVolumeLabel)
            std::memcpy(params.volumeLabel, fs_options.VolumeLabel, sizeof params.volumeLabel);
    }
    if (changed != nullptr)
        *changed = refreshed;
    return result;
}

virt_fs* holder_fs(const holder& h) {
    // The cast gives null both for a holder without user data and for user data of another class.
    return dynamic_cast<virt_fs*>(h.user_data());
}
