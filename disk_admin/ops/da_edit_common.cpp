/*
 * Holds the one open partition edit and the helpers that classify it, locate its content and end
 * it. The kind tests, together with the source type and the format flag, decide whether content is
 * carried over or made anew. take_content_of and place_of turn holders into the disk and start
 * sector that the content jobs use, going through a volume where the disk itself is not the way
 * in. All of them read or write the shared state, so an edit must be open before most results mean
 * anything.
 */
#include "disk_admin/ops/da_edit_common.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/vol_handler.h"

using namespace da;
using namespace da_edit_common;

namespace da_edit_common {

da_edit_state state;

da_remembered_boot remembered_boot;

holder* last_made = nullptr;

bool makes_partition(uint32_t kind) {
    return kind == kCopyKind || kind == kCopyParametersKind || kind == kNewKind;
}

bool changes_partition(uint32_t kind) {
    return kind == kChangeKind || kind == kFormatKind;
}

bool is_real_edit() {
    return makes_partition(state.kind) ||
           (changes_partition(state.kind) && state.edited != nullptr);
}

// A format request wins over the kind. A copy accepts type 0 but a change needs a type above 0, so
// for a change of type 0 run_content_job formats instead of copying.
bool has_content() {
    if (state.format_requested)
        return false;
    // A copy keeps kind 10 only for a source with file-system state; type 0 (no recognised file
    // system) is then copied sector by sector.
    if (state.kind == kCopyKind)
        return state.source_params.fsType >= 0;
    return state.kind == kChangeKind && state.source_params.fsType > 0;
}

bool kept_place() {
    return state.volume_edit || state.target != nullptr;
}

bool on_volume_disk(const holder& h) {
    const stddisk* disk = h.disk();
    const da_computer* computer = disk != nullptr ? disk->computer() : nullptr;
    return computer != nullptr && computer->volume_disk() == disk && h.volume() != nullptr;
}

// A target holder takes precedence over the edited one. With a volume-backed holder starting at
// 1000, start 1500 becomes sector 500 of its volume; a start before the holder falls back to the
// disk.
content_place place_of(stddisk* disk, uint64_t start) {
    const holder* h = state.target != nullptr ? state.target : state.edited;
    if (h != nullptr && kept_place() && (on_volume_disk(*h) || !h->disk()->is_modifiable()) &&
        h->volume() != nullptr && start >= h->start())
        return {h->volume(), start - h->start()};
    return {disk, start};
}

// The file-system record is copied first because the holder's own disk, start and size then
// override it.
void take_content_of(const holder& h, PartitionParameters& params) {
    if (const virt_fs* fs = holder_fs(h); fs != nullptr)
        params.CopyFrom(fs->params);
    if (h.disk() == nullptr) {
        // A partition of an archive: its record says where its content is.
        if (params.sectorSize == 0)
            params.sectorSize = 512;
        if (params.sectorCount == 0)
            params.sectorCount = h.size();
        // Disk and start stay as the record gave them, since there is no model disk to replace
        // them with.
        return;
    }
    params.sectorSize = h.disk()->GetSectorSize();
    params.sectorCount = h.size();
    if (on_volume_disk(h)) {
        params.disk = h.volume();
        params.start = 0;
    } else {
        params.disk = h.disk();
        params.start = h.start();
    }
}

holder* subject_holder() {
    return state.source != nullptr ? state.source : state.edited;
}

// A holder without file-system state succeeds with params untouched. Cancellation is tested
// separately from the error, so a cancelled refresh fails even if the update reported none.
bool refresh_content_of(holder& h, PartitionParameters& params) {
    virt_fs* fs = holder_fs(h);
    if (fs == nullptr)
        return true;
    bool changed = false;
    const Common::Error error = fs->update_fs_info(0, &changed);
    if (!error.IsEmpty() || da_operations().cancel != 0) {
        da_set_last_error(kDaRefreshFailed);
        return false;
    }
    if (changed)
        take_content_of(h, params);
    return true;
}

// Without extents the holder's own disk decides. An extent whose serial matches no known disk
// counts as not writable.
bool disks_under_writable(const holder& h) {
    const holder_extent* extents = nullptr;
    const uint32_t count = h.extents(&extents);
    if (count == 0)
        return h.disk() != nullptr && h.disk()->is_modifiable();
    for (uint32_t i = 0; i < count; ++i) {
        const stddisk* d = da_find_disk(extents[i].disk_serial);
        if (d == nullptr || !d->is_modifiable())
            return false;
    }
    return true;
}

void unmark_all() {
    if (state.replaced != nullptr && state.replaced->removal_mark() != 0)
        (void)mark_for_removal(*state.replaced, false);
    if (state.second != nullptr && state.second->removal_mark() != 0)
        (void)mark_for_removal(*state.second, false);
    if (state.edited != nullptr && state.edited->removal_mark() != 0)
        (void)mark_for_removal(*state.edited, false);
}

// The letter and the marks are undone before state is overwritten, because both are found through
// it. Unlike da_edit_forget, this keeps last_made and remembered_boot.
void drop_state() {
    da_release_letter(state.letter, state.letter_computer);
    unmark_all();
    state = da_edit_state();
    da_operations().source_holder = nullptr;
    da_operations().new_partition = 0;
}

bool is_letter(uint8_t l) {
    return l >= kFirstLetter && l <= kLastLetter;
}

}  // namespace da_edit_common

const da_edit_state& da_current_edit() {
    return state;
}

// Clears without releasing the letter or touching removal marks, and also drops the holder and
// disk pointers kept between edits.
void da_edit_forget() {
    state = da_edit_state();
    da_operations().new_partition = 0;
    last_made = nullptr;
    remembered_boot = {};
}

bool da_in_place_range(uint64_t old_start, uint64_t old_size, uint64_t new_start,
                       uint64_t new_size) {
    // Testing the order first keeps the unsigned subtraction from wrapping. For an old start of
    // 2048, 1985 passes (63 before) while 1984 and 2049 fail.
    if (new_start > old_start || old_start - new_start > kInPlaceLead)
        return false;
    // The new end may not fall before the old one, so shrinking never qualifies.
    return new_start + new_size >= old_start + old_size;
}

void da_holder_range_with_table(const holder& h, uint64_t& start, uint64_t& size) {
    start = h.start();
    size = h.size();
    const holder* table = h.parent();
    if (!h.is_primary() && table != nullptr && table->start() < start) {
        // The size grows before start is overwritten, as it needs the old value: a logical
        // partition at 163 of size 1000 with its table at 100 yields start 100, size 1063.
        size += start - table->start();
        start = table->start();
    }
}
