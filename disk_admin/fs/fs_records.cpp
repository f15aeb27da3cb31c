/*
 * Keeps the records of disk ranges and decides when the file system on each must be detected or
 * analysed. da_fs_record_for finds or makes a record, binds it to a holder and may run the
 * detection; refresh_fs_record asks needs_refresh and then runs the analysis through the holder's
 * volume. Unless cancelled, both merge the outcome with a driver's refusal through
 * da_fs_error_with_refusal. The list from da_volumes owns the records, while a record only borrows
 * its holder, so the holder must be unbound before it goes.
 */
#include "disk_admin/fs/fs_records.h"

#include <memory>

#include "common/canceled.h"
#include "common/file/dir.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/fs/volume_queries.h"
#include "disk_admin/fs/volume_root.h"
#include "disk_admin/holder/holder_references.h"
#include "disk_admin/util/linked_list.h"
#include "disk_admin/volume/vol_handler.h"
#include "fdisk/ver2/simple_disk.h"

namespace {

vol_handler* volume_of(const da_fs_record& record) {
    return record.bound_holder != nullptr ? record.bound_holder->volume() : nullptr;
}

// Whether the record's sectors meet [first, first + count] widened by one sector each side.
bool meets(const da_fs_record& record, uint64_t first, uint64_t count) {
    const uint64_t start = record.params.start;
    const uint64_t size = record.params.sectorCount;
    // An empty record counts as the one sector at its start. A record of 100 sectors from 100 ends
    // at 199: a query of 200+10 has low 199 and meets it, 201+10 has low 200 and does not. At the
    // other end, 50+49 gives high 100 and meets it, 50+48 gives 99 and misses.
    const uint64_t last = size == 0 ? start : start + size - 1;
    const uint64_t low = first == 0 ? 0 : first - 1;
    const uint64_t high = first + count + 1;
    return start <= high && last >= low;
}

// The drivers' refusal of the volume of a record the detection or the analysis did not take (an
// error, or no file system found), on a partition whose type names a file system: empty when a
// driver opens it, or none knows it.
Common::Error refusal_of(const da_fs_record& record) {
    const holder* h = record.bound_holder;
    // A type without an error counts as taken even before an analysis, so a plain successful
    // detection does not open the volume.
    const bool taken =
        record.params.valid != 0 || (record.params.error.IsEmpty() && record.params.fsType != 0);
    if (taken || h == nullptr || h->id() == 0 || da_fs_from_partition_type(h->type()) == 0)
        return Common::Error();
    Common::Error reason;
    // A driver of the program's own: a volume the mount manager has mounted says nothing of the
    // file system on the partition.
    const std::unique_ptr<rio_dir> root(
        da_open_volume_root(h->id(), kDaVolumeRootOwnDriver, &reason));
    // The opened root is only a probe: it is released on return, and only the reason for a failure
    // is kept.
    return root != nullptr ? Common::Error() : reason;
}

}  // namespace

Common::Error da_fs_error_with_refusal(const PartitionParameters& params,
                                       const Common::Error& refusal) {
    // Tag and code identify an error here, not its text or causes. An empty first error matches
    // nothing.
    const auto same = [](const Common::Error& a, const Common::Error& b) {
        return a && a.GetTag() == b.GetTag() && a.GetCode() == b.GetCode();
    };
    // Noted once already (the opener's caller and the refresh both note what they were handed).
    if (refusal.IsEmpty() || same(params.error, refusal) || same(params.error.GetCause(), refusal))
        return params.error;
    if (params.valid != 0 && params.error.IsEmpty())
        return params.error;
    if (params.fsType == 0) {
        // The analysis found no file system: the driver that knew it says more.
        Common::Error wins = refusal;
        // A refusal that brings its own cause keeps it, and the analysis's error is then left out.
        // Otherwise, with type 0, refusal 0x4000D and analysis error 0x70005, the result is
        // 0x4000D caused by 0x70005.
        if (params.error && wins.GetCause().IsEmpty())
            wins.SetCause(params.error);
        return wins;
    }
    Common::Error kept = params.error;
    if (kept.GetCause().IsEmpty())
        kept.SetCause(refusal);
    return kept;
}

void da_note_volume_refusal(const holder& h, const Common::Error& refusal) {
    if (refusal.IsEmpty())
        return;
    virt_fs* fs = holder_fs(h);
    if (fs == nullptr)
        return;
    // The record and the file system hold separate parameters, so each error is worked out from
    // its own copy and the two may differ.
    if (fs->fs_record != nullptr)
        fs->fs_record->params.error = da_fs_error_with_refusal(fs->fs_record->params, refusal);
    fs->params.error = da_fs_error_with_refusal(fs->params, refusal);
}

da_fs_record::da_fs_record() {
    for (uint32_t i = 0; i < kLetterSchemes; ++i) {
        letters[i] = kNoLetter;
        scheme_values[i] = 0;
    }
    for (uint32_t& number : numbers)
        number = kNoNumber;
}

// Takes a snapshot: later changes to the holder's letters or numbers show only after another bind.
// Pointing the holder's file system at this record is left to the caller.
void da_fs_record::bind(holder& h) {
    bound_holder = &h;
    for (uint32_t i = 0; i < kLetterSchemes; ++i) {
        const auto scheme = static_cast<da_letter_scheme>(i);
        letters[i] = h.letter(scheme);
        scheme_values[i] = h.number(scheme);
    }
    for (uint32_t i = 0; i < kPartitionNumbers; ++i)
        numbers[i] = h.partition_number(i);
}

void da_fs_record::detect_fs(uint32_t mode) {
    const uint32_t used = da_fs_codes_enabled() ? mode : 0;
    // The detection's outcome stays in the record's error.
    (void)da_detect_volume_fs(params, volume_of(*this), used);
    if (!Common::IsCanceled(params.error))
        params.error = da_fs_error_with_refusal(params, refusal_of(*this));
    // Keeps the mode asked for, not the one used, so a record detected while the codes are off is
    // not detected again by da_fs_record_for.
    detected = static_cast<uint8_t>(mode);
}

bool da_fs_record::needs_refresh(uint32_t flags) {
    uint64_t count = 0;
    const vol_handler* volume = volume_of(*this);
    // A failed query may have left anything in count. Zero then stands for the write count, as it
    // does for a record without a volume.
    if (volume != nullptr && !volume->write_count(&count))
        count = 0;
    if (count != params.writeCount() && params.valid != 0) {
        const uint32_t volume_flags = volume != nullptr ? volume->flags() : 0;
        const bool ignore_all = (volume_flags & vol_handler::kIgnoreAll) != 0;
        const bool taken = (volume_flags & (vol_handler::kTaken | vol_handler::kKeptTaken)) != 0;
        // A changed count is passed over only when the volume is both taken and in ignore-all mode
        // and the flag is absent. The old count then stays in the record, so a later call still
        // notices the change.
        if ((flags & kRefreshEvenIgnored) != 0 || !ignore_all || !taken) {
            // Marked as detected so that da_fs_record_for does not run the detection on a record
            // that only waits for a new analysis.
            detected = 1;
            params.valid = 0;
            params.error = Common::Error();
        }
    }
    if (params.valid != 0 || !params.error.IsEmpty())
        return false;
    // Until an analysis sets valid or an error, further calls keep answering true.
    params.setWriteCount(count);
    return true;
}

uint32_t da_volume_list::count() const {
    uint32_t n = 0;
    for (const da_fs_record* record = first_; record != nullptr; record = record->next)
        ++n;
    return n;
}

// The list owns the record from here on and frees it with delete, so it must come from new and be
// in no list yet.
void da_volume_list::append(da_fs_record* record) {
    da_list::link_after<da_fs_record, &da_fs_record::next, &da_fs_record::prev>(first_, last_,
                                                                                record, last_);
}

da_fs_record* da_volume_list::find(const Fdisk::SimpleDisk* disk, uint64_t start,
                                   uint64_t size) const {
    for (da_fs_record* record = first_; record != nullptr; record = record->next) {
        // Bound records are passed over, so a range can be reused only after its record was
        // unbound. The start must match exactly, but a record of 4096 sectors also answers a
        // request for 100.
        if (record->bound_holder == nullptr && record->params.disk == disk &&
            record->params.start == start && record->params.sectorCount >= size)
            return record;
    }
    return nullptr;
}

da_fs_record* da_volume_list::find_overlapping(const Fdisk::SimpleDisk* disk, uint64_t first,
                                               uint64_t count) const {
    for (da_fs_record* record = first_; record != nullptr; record = record->next) {
        if (record->params.disk == disk && meets(*record, first, count))
            return record;
    }
    return nullptr;
}

uint32_t da_volume_list::delete_overlapping(const Fdisk::SimpleDisk* disk, uint64_t first,
                                            uint64_t count) {
    uint32_t deleted = 0;
    // The search restarts from the head each time, since the deleted record can no longer lead to
    // its successor.
    while (da_fs_record* record = find_overlapping(disk, first, count)) {
        delete_record(record);
        ++deleted;
    }
    return deleted;
}

void da_volume_list::delete_of_disk(const Fdisk::SimpleDisk* disk) {
    for (da_fs_record* record = first_; record != nullptr;) {
        // Read before the deletion, which frees the record holding the link.
        da_fs_record* next = record->next;
        if (record->params.disk == disk)
            delete_record(record);
        record = next;
    }
}

void da_volume_list::delete_unbound() {
    for (da_fs_record* record = first_; record != nullptr;) {
        da_fs_record* next = record->next;
        if (record->bound_holder == nullptr)
            delete_record(record);
        record = next;
    }
}

void da_volume_list::unbind_all() {
    for (da_fs_record* record = first_; record != nullptr; record = record->next)
        record->bound_holder = nullptr;
}

void da_volume_list::clear_seen() {
    for (da_fs_record* record = first_; record != nullptr; record = record->next)
        record->seen = 0;
}

// The pointer is only compared, never followed, so this also works for a holder already being
// destroyed.
void da_volume_list::unbind_holder(const holder* h) {
    for (da_fs_record* record = first_; record != nullptr; record = record->next) {
        if (record->bound_holder == h)
            record->bound_holder = nullptr;
    }
}

void da_volume_list::delete_record(da_fs_record* record) {
    // The holder's file system lets go of the record first, so that it never points at a
    // deleted one.
    if (record->bound_holder != nullptr) {
        // The holder may have no file system, or one that points at another record; only a pointer
        // to this record is cleared.
        if (virt_fs* fs = holder_fs(*record->bound_holder);
            fs != nullptr && fs->fs_record == record)
            fs->fs_record = nullptr;
    }
    da_list::unlink<da_fs_record, &da_fs_record::next, &da_fs_record::prev>(first_, last_, record);
    record->params.error = Common::Error();
    delete record;
}

// delete_record follows bound_holder, so holders still bound must be alive here, also when the
// list's destructor calls this at program exit.
void da_volume_list::clear() {
    while (first_ != nullptr)
        delete_record(first_);
}

void da_unbind_holder_records(const holder* h) {
    da_volumes().unbind_holder(h);
}

da_volume_list& da_volumes() {
    static da_volume_list list;
    return list;
}

da_fs_record* da_fs_record_for(holder* h, std::atomic<uint8_t>* cancel, uint32_t mode,
                               Fdisk::SimpleDisk* disk, uint64_t start, uint64_t size) {
    // A record found this way keeps its own sectorCount, which may be larger than size.
    da_fs_record* record = da_volumes().find(disk, start, size);
    const bool created = record == nullptr;
    if (created) {
        record = new da_fs_record;
        record->params.disk = disk;
        record->params.sectorSize = disk != nullptr ? disk->GetSectorSize() : 0;
        record->params.start = start;
        record->params.sectorCount = size;
        da_volumes().append(record);
    }
    if (h != nullptr)
        record->bind(*h);
    if ((created || (record->params.valid == 0 && record->detected == 0)) && mode != 0) {
        record->params.fsType =
            static_cast<int32_t>(da_fs_from_partition_type(h != nullptr ? h->type() : 0));
        record->params.candidateTypes = -1;
        record->detect_fs(mode);
        // Set after the detection, which therefore runs without this flag. The record keeps the
        // bare pointer, so the flag must live as long as the record may use it.
        record->params.cancelFlag = cancel;
    }
    return record;
}

Common::Error refresh_fs_record(da_fs_record& record, uint32_t flags, bool* changed) {
    // Marked even when no analysis follows, so after clear_seen the mark tells which records a
    // pass has reached.
    record.seen = 1;
    if (changed != nullptr)
        *changed = false;
    // The empty answer means only that nothing was analysed; an earlier error may still stand in
    // record.params.error.
    if (!record.needs_refresh(flags))
        return Common::Error();
    da_progress_pair* counters = da_progress_counters();
    // A refresh outside a counted run has total 0 and is shown as one step: 0 of 1, then 1 of 1.
    const uint32_t total = counters->total == 0 ? 1 : counters->total;
    (void)da_notify_progress(record.bound_holder, 0, counters->done, total);
    const bool taken = record.bound_holder != nullptr && holder_volume_taken(*record.bound_holder);
    Common::Error error = da_analyse_volume(record.params, volume_of(record), taken);
    if (!Common::IsCanceled(error))
        record.params.error = da_fs_error_with_refusal(record.params, refusal_of(record));
    // With a total of 3, the third analysis reports 3 of 3 and resets both counters for the next
    // run. Failed and cancelled analyses count as steps too.
    if (++counters->done >= total) {
        (void)da_notify_progress(record.bound_holder, 0, total, total);
        counters->done = 0;
        counters->total = 0;
    }
    if (changed != nullptr)
        *changed = true;
    // Reports the analysis's own error, not the merged one now in the record.
    if (!error.IsEmpty() && !Common::IsCanceled(error) && (flags & kRefreshQuiet) == 0) {
        const uint32_t id = record.bound_holder != nullptr ? record.bound_holder->id() : 0;
        (void)da_report_error(record.bound_holder, id, kRefreshMessage, error,
                              (flags & kRefreshReportedOnly) != 0 ? da_error_flag::kReportedOnly
                                                                  : da_error_flag::kOperationEnded);
    }
    return error;
}
