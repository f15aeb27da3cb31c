/*
 * Walks the selected holders of the computers in several passes, one for each stage of a backup,
 * and hands their disks and partitions to a da_backup_target. da_backup_run takes the volumes,
 * checks file systems, announces partitions, makes the main pass and finishes, then unlocks the
 * volumes and clears the levels. The passes are visitors that share the filter in visit and differ
 * in what they do with a holder. They work together through the words behind state(), the cancel
 * flag and the error record. Levels must be set before the target is stored or run, because the
 * visitors skip unselected holders.
 */
#include "disk_admin/backup/da_backup.h"

#include <memory>
#include <vector>

#include "common/canceled.h"
#include "common/file/dir.h"
#include "disk_admin/backup/da_backup_target.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/computer/archive_records.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/disk/transfer_errors.h"
#include "disk_admin/edits/boot_entry_tracker.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"

namespace {

// Read from a holder's tag only: a disk level of 3 would not exclude anything but count as a level
// above 1.
constexpr uint32_t kExcluded = 3;
constexpr uint32_t kTakeForBackup = vol_handler::kTaken | vol_handler::kKeptTaken;
// The same numbers mark a step in the recorded operation list and in the message sent when a run
// reaches that step.
constexpr uint32_t kDiskOperation = 128;
constexpr uint32_t kPartitionOperation = 131;
constexpr uint32_t kMessageOperation = 126;
constexpr uint32_t kRunMessage = 127;
// The open modes add up: 4 or 5 as the base, plus 2 when file access is wanted, which gives 4 to
// 7.
constexpr uint32_t kOpenLocked = 4;
constexpr uint32_t kOpenShared = 5;
constexpr uint32_t kOpenFileAccess = 2;
constexpr uint64_t kTagDiskTooLarge = 0x42414B5550000001ull;

da_backup_words& state() {
    return da_run_words().backup;
}

bool cancelled() {
    return da_operations().cancel != 0;
}

// Either of the two bits is enough; a holder without a volume counts as not taken.
bool volume_taken(const holder& h) {
    const vol_handler* volume = h.volume();
    return volume != nullptr && (volume->flags() & kTakeForBackup) != 0;
}

virt_fs* fs_of(const holder& h) {
    return holder_fs(h);
}

// The next disk is read after fn returns, so fn may change a disk but must not unlink it.
template <typename Fn>
void for_each_disk(Fn fn) {
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk())
            fn(*d);
    }
}

// Runs ahead of lock_loop to give its progress a total. Volumes that already carry any flag are
// left out of the total, though lock_loop still visits them.
class count_locks_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    uint32_t visit_holder(holder& h) override {
        if (h.is_volume() && h.volume() != nullptr && h.volume()->flags() == 0)
            ++da_volume_progress_counters()->total;
        return 0;
    }
};

class lock_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    uint32_t visit_holder(holder& h) override {
        // Not quiet: a volume that cannot be taken has been put to the user, whose answer the run
        // follows
        (void)da_lock_partition_volume(h, kTakeForBackup, false);
        // Read after each volume, so a cancel raised while this one was being taken ends the walk
        // before the next.
        return cancelled() ? 1 : 0;
    }
};

// Gives check_loop its progress total, counting only taken volumes whose record asks for a
// refresh.
class count_checks_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    uint32_t visit_holder(holder& h) override {
        virt_fs* fs = fs_of(h);
        if (volume_taken(h) && fs != nullptr && fs->fs_record != nullptr &&
            fs->fs_record->needs_refresh(0))
            ++da_progress_counters()->total;
        return 0;
    }
};

class check_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    // Volumes that are not taken are passed over, so a target that needs no locks normally gets no
    // refresh here. The result of the refresh is dropped and does not end the walk; only a cancel
    // does.
    uint32_t visit_holder(holder& h) override {
        if (virt_fs* fs = fs_of(h); volume_taken(h) && fs != nullptr)
            (void)fs->update_fs_info(kRefreshReportedOnly, nullptr);
        return cancelled() ? 1 : 0;
    }
};

class prepare_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    // Answers 0 in all cases, so a partition without a file-system record is left out but does not
    // keep the others from being announced.
    uint32_t visit_holder(holder& h) override {
        virt_fs* fs = fs_of(h);
        if (fs == nullptr || fs->fs_record == nullptr || target == nullptr)
            return 0;
        archive_partition_info info;
        da_fill_partition_info(h, &info);
        target->add_partition_info(fs->fs_record, info);
        return 0;
    }
};

// The used-sector map of a disk: one bit per two sectors; whole marks every unit, a level of 0
// none, any other level the table sectors and the partitions' ranges.
std::vector<uint8_t> used_sector_map(stddisk& disk, uint32_t level, uint64_t* units) {
    *units = (disk.GetLastSector() + 2) / 2;
    // Units are rounded up so that a lone last sector has its bit: last sector 6 means 7 sectors,
    // 4 units and a map of 1 byte.
    std::vector<uint8_t> map((*units + 7) / 8, 0);
    // Unit s / 2 is kept in byte s / 16, lowest bit first. Units past the end are dropped, so a
    // range that runs beyond the disk does not write outside the map.
    const auto mark = [&](uint64_t first, uint64_t count) {
        for (uint64_t s = first; s < first + count && s / 2 < *units; s += 2)
            map[s / 16] |= static_cast<uint8_t>(1u << ((s / 2) % 8));
        // Steps of two from an odd first can miss the unit of the last sector: for sectors 3 and 4
        // the loop sees only s = 3, unit 1, and this adds unit 2. The test of count keeps an empty
        // range from wrapping below zero.
        if (count != 0 && (first + count - 1) / 2 < *units)
            map[(first + count - 1) / 16] |=
                static_cast<uint8_t>(1u << (((first + count - 1) / 2) % 8));
    };
    if (level > 1) {
        mark(0, disk.GetLastSector() + 1);
    } else if (level != 0 && disk.current_root() != nullptr) {
        // A table adds just its first sector; the rest of its range is marked only where another
        // holder covers it.
        for_each_tree_holder(disk.current_root(), [&](holder& h) {
            if (h.is_table())
                mark(h.start(), 1);
            else
                mark(h.start(), h.size());
        });
    }
    return map;
}

class op_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    // One selected partition is enough to bring its disk here, so the disk's own level may be 0,
    // and the record then has length 0. Otherwise the length is in whole units: a disk of 7
    // sectors is recorded as 8.
    uint32_t visit_disk(stddisk& disk) override {
        holder* own = disk.current_root();
        if (own == nullptr)
            return 0;
        const uint32_t level = disk_backup_level(disk);
        uint64_t units = 0;
        (void)used_sector_map(disk, level, &units);
        da_operation_record* record = da_add_operation_record(
            kDiskOperation, snapshot(*own, nullptr), snapshot(*own, nullptr), nullptr,
            level == 0 ? 0 : units * 2, 0);
        record->words[0] = record->words[1] = level;
        return 0;
    }
    uint32_t visit_holder(holder& h) override {
        if (fs_of(h) == nullptr)
            return 0;
        // Only a level above 1 records the partition's size; at level 1 the length stays 0 and the
        // level in the two words tells the cases apart.
        const uint32_t level = holder_backup_level(h);
        da_operation_record* record =
            da_add_operation_record(kPartitionOperation, snapshot(h, nullptr), snapshot(h, nullptr),
                                    nullptr, level > 1 ? h.size() : 0, 0);
        record->words[0] = record->words[1] = level;
        return 0;
    }
};

// Looks through all the extents, not just the first, for one on the disk with this serial.
bool extent_starts_with(const holder* h, uint32_t word) {
    if (h == nullptr)
        return false;
    const holder_extent* extents = nullptr;
    const uint32_t count = h->extents(&extents);
    for (uint32_t i = 0; i < count; ++i) {
        if (extents[i].disk_serial == word)
            return true;
    }
    return false;
}

// Compares disk serials only; where the extents lie on the disk plays no part. A null b answers
// false.
bool shares_extent(const holder& a, const holder* b) {
    if (b == nullptr)
        return false;
    const holder_extent* ours = nullptr;
    const uint32_t count = a.extents(&ours);
    for (uint32_t i = 0; i < count; ++i) {
        if (extent_starts_with(b, ours[i].disk_serial))
            return true;
    }
    return false;
}

class main_loop : public da_backup_base_loop {
public:
    // The two pointers are written on a failure, so the variables behind them must outlive the
    // loop.
    main_loop(da_backup_target* t, uint32_t* failed_disk, uint32_t* failed_holder)
        : da_backup_base_loop(t), failed_disk_(failed_disk), failed_holder_(failed_holder) {}

    uint32_t visit_disk(stddisk& disk) override {
        da_operation_state& m = da_operations();
        Common::Error error;
        if (disk.is_virtual()) {
            // The address of this local is passed on, so the target must not keep the pointer
            // after the call.
            const uint32_t computer_id = da_computer_id(disk.computer());
            error = target->back_up_foreign_disk(&computer_id);
        } else {
            archive_disk_record record;
            // A disk whose last sector needs more than 32 bits fails here, before the target is
            // called for it.
            if (!da_fill_disk_record(disk, &record)) {
                error = Common::Error(kTagDiskTooLarge, da_codes::kNotSupported,
                                      "The disk is too large for the archive's disk record");
            } else {
                std::vector<uint8_t> map;
                uint64_t units = 0;
                // Without a root holder no map is built and no message sent; the target then gets
                // a null map and 0 units.
                if (disk.current_root() != nullptr) {
                    da_send_message(kDiskOperation);
                    map = used_sector_map(disk, disk_backup_level(disk), &units);
                }
                // The last argument below tells the target whether the holder that receives the
                // archive has an extent on the disk being backed up.
                const holder* receiver = da_find_holder(target->target_holder());
                error = target->back_up_disk(record, disk, map.empty() ? nullptr : map.data(),
                                             units, &m.cancel, da_get_operation_step_callback(),
                                             extent_starts_with(receiver, disk.serial_id()));
            }
        }
        m.error_record = error;
        if (error.IsEmpty())
            return 0;
        *failed_disk_ = disk.serial_id();
        return 1;
    }

    uint32_t visit_holder(holder& h) override {
        virt_fs* fs = fs_of(h);
        if (fs == nullptr)
            return 0;
        da_send_message(kPartitionOperation);
        da_fs_record* record = fs->fs_record;
        if (record == nullptr)
            return 0;
        // The boot entry's sector is used only if the tracker finds a match for this partition's
        // range and both extra words are 0. Otherwise 0 is written, which replaces whatever an
        // earlier run left in the record.
        boot_entry_tracker tracker(0);
        tracker.find(h.disk(), record->params.start, record->params.sectorCount, false);
        const da_boot_entry* entry = h.disk() != nullptr ? h.disk()->boot_entry() : nullptr;
        record->boot_sector =
            tracker.found() && entry != nullptr && entry->extra[0] == 0 && entry->extra[1] == 0
                ? entry->sector
                : 0;
        archive_partition_info info;
        // Built afresh rather than kept from prepare_loop, and before the lock below, so it
        // reflects the volume's flags at this point.
        da_fill_partition_info(h, &info);
        const bool on_partition = shares_extent(h, da_find_holder(target->target_holder()));
        Common::Error error;
        vol_handler* volume = h.volume();
        // The volume decides the route, not the level: a mountable volume goes to back_up_files
        // even at level 2, with whole_sectors set in info.
        if (volume == nullptr || !volume->is_mountable()) {
            // Not quiet: a volume that cannot be taken has been put to the user, whose answer the
            // run follows
            (void)da_lock_partition_volume(h, kTakeForBackup, false);
            error = target->back_up_sectors(record, info, da_get_operation_step_callback(),
                                            on_partition);
            unlock_partition_volume(h, kTakeForBackup);
        } else {
            // An unlocked run with file access ends up at 5 + 2 = 7, a locked one without it at 4.
            uint32_t mode = target->needs_volume_locks() != 0 ? kOpenLocked : kOpenShared;
            if (state().file_access != 0)
                mode += kOpenFileAccess;
            // The target only borrows this object, which is destroyed at the end of the block,
            // before the unlock below. It may be null, and the target then decides what that
            // means.
            std::unique_ptr<rio_dir> file_system = volume->open_file_system(mode);
            error = target->back_up_files(file_system.get(), record, info,
                                          da_get_operation_step_callback(), on_partition);
        }
        da_operations().error_record = error;
        // A failure on the file route leaves with the volume still taken; the unlocking walk at
        // the end of da_backup_run frees it, as the levels are still set then.
        if (!error.IsEmpty()) {
            *failed_holder_ = h.id();
            return 1;
        }
        unlock_partition_volume(h, kTakeForBackup);
        return 0;
    }

private:
    uint32_t* failed_disk_;
    uint32_t* failed_holder_;
};

class is_loop : public da_backup_base_loop {
public:
    using da_backup_base_loop::da_backup_base_loop;
    // Reached only for a holder that passes the filter in visit, so the first call already settles
    // the answer and ends the walk.
    uint32_t visit_holder(holder&) override {
        word = 1;
        return 1;
    }
};

// Visits the disk's holders, those with aux_state only or those without, or all.
enum class aux_filter { kAll, kWith, kWithout };
// True means that a visit stopped, and the caller must end its own walk as well. The next holder
// is read after the visit, so a visitor must not remove the holder it is given.
bool visit_disk_holders(da_backup_base_loop& loop, stddisk& disk, aux_filter filter,
                        const holder* skip) {
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h == skip)
            continue;
        if (filter == aux_filter::kWith && h->aux_state() == 0)
            continue;
        if (filter == aux_filter::kWithout && h->aux_state() != 0)
            continue;
        if (loop.visit(h))
            return true;
    }
    return false;
}

// One such holder is enough to put the whole disk in the first group of da_backup_run_ordered.
bool has_aux_holder(const stddisk& disk) {
    for (const holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->aux_state() != 0)
            return true;
    }
    return false;
}

void lock_selected(da_backup_target* target) {
    if (target == nullptr || target->needs_volume_locks() == 0)
        return;
    da_progress_pair* counters = da_volume_progress_counters();
    *counters = {0, 0};
    count_locks_loop counting(target);
    da_backup_run_all(counting);
    lock_loop locking(target);
    da_backup_run_all(locking);
    // The closing notice has equal counts and no holder; it is also sent after a cancel, but not
    // when there was nothing to count.
    const uint32_t count = counters->total;
    if (count != 0) {
        da_notify_volume_progress(vol_handler::kNoHolder, count, count, 0);
        *counters = {0, 0};
    }
}

// da_backup_run tests this pointer before handing it to a target, so null keeps the freed object
// from being used.
void free_option_object() {
    da_block_free(state().option_object);
    state().option_object = nullptr;
}

// Covers unselected disks too, so exclusion tags go as well as levels.
void clear_levels() {
    for_each_disk([](stddisk& d) {
        for (holder* h = d.holders().first(); h != nullptr; h = h->next_holder)
            h->set_tag(0);
        d.set_caller_word(0);
    });
}

}  // namespace

uint32_t disk_backup_level(const stddisk& disk) {
    return disk.caller_word();
}

uint32_t holder_backup_level(const holder& h) {
    // Tested before the maximum, where a 3 would win as the highest level. Tag 1 on a disk at
    // level 2 gives 2; tag 0 on a disk at level 1 gives 1.
    if (h.tag() == kExcluded)
        return 0;
    const uint32_t disk_level = h.disk() != nullptr ? disk_backup_level(*h.disk()) : 0;
    return std::max(h.tag(), disk_level);
}

bool da_backup_base_loop::visit(holder* h) {
    if (h == nullptr)
        return true;
    stddisk* disk = h->disk();
    if (disk == nullptr || holder_backup_level(*h) == 0)
        return false;
    // Id 0 stands for no receiver, so a holder with that id is not mistaken for it. Leaving before
    // visit_disk means that a disk whose only selected holder is the excluded receiver is not
    // visited at all.
    if (target != nullptr && target->excludes_own_holder() != 0 && h->id() != 0 &&
        h->id() == target->target_holder())
        return false;
    uint32_t disk_answer = 0;
    // Only a change from the previous disk is noticed, so a walk must keep the holders of one disk
    // together; otherwise the disk would be handed over twice.
    if (disk != last_disk) {
        disk_answer = visit_disk(*disk);
        last_disk = disk;
    }
    const uint32_t holder_answer = visit_holder(*h);
    return holder_answer != 0 || disk_answer != 0;
}

void da_backup_run_all(da_backup_base_loop& loop) {
    loop.last_disk = nullptr;
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (visit_disk_holders(loop, *d, aux_filter::kAll, nullptr))
                return;
        }
    }
}

void da_backup_run_ordered(da_backup_base_loop& loop) {
    loop.last_disk = nullptr;
    da_backup_target* target = loop.target;
    // The second order, further down, needs both a target that wants locks and one stored by
    // da_backup_set_target. da_backup_run therefore clears state().target only after its main
    // pass.
    if (target == nullptr || target->needs_volume_locks() == 0 || state().target == nullptr) {
        holder* receiver = target != nullptr ? da_find_holder(target->target_holder()) : nullptr;
        stddisk* first = receiver != nullptr ? receiver->disk() : nullptr;
        if (receiver != nullptr && first != nullptr) {
            // The receiver goes first and is then skipped among its disk's holders: with partition
            // 2 of 1, 2, 5 and 6 receiving, the order is 2, 1, 5, 6.
            if (loop.visit(receiver) ||
                visit_disk_holders(loop, *first, aux_filter::kAll, receiver))
                return;
        }
        for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
            for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
                // The receiver's disk is already done. Without a receiver first is null and no
                // disk is left out.
                if (d != first && visit_disk_holders(loop, *d, aux_filter::kAll, nullptr))
                    return;
            }
        }
        return;
    }
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (!has_aux_holder(*d))
                continue;
            // Both groups of one disk follow each other directly, so visit_disk is called once for
            // it.
            if (visit_disk_holders(loop, *d, aux_filter::kWith, nullptr) ||
                visit_disk_holders(loop, *d, aux_filter::kWithout, nullptr))
                return;
        }
    }
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (!has_aux_holder(*d) && visit_disk_holders(loop, *d, aux_filter::kAll, nullptr))
                return;
        }
    }
}

bool da_fill_disk_record(const stddisk& disk, archive_disk_record* record) {
    *record = archive_disk_record();
    // Must come before the cast below, which would turn 4294967296 into 0.
    if (disk.GetLastSector() > UINT32_MAX)
        return false;
    record->set_number(disk.chain_length());
    record->set_last_sector(static_cast<uint32_t>(disk.GetLastSector()));
    const Fdisk::Geometry& g = disk.GetGeometry();
    // The geometry holds highest numbers and the record holds counts, hence the added 1. A
    // cylinder count beyond 32 bits is capped, not cut.
    const uint64_t cylinders = g.maxCylinder + 1;
    record->set_geometry(cylinders > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(cylinders),
                         uint32_t{g.maxHead} + 1, g.sectorsPerTrack);
    record->set_sector_size(disk.GetSectorSize());
    record->set_bios(disk.effective_bios_visible(), disk.effective_bios_number());
    record->set_address(0, disk.bus_kind());
    record->set_address(1, disk.address_major());
    record->set_address(2, disk.address_minor());
    record->set_address(3, disk.address_unit());
    record->set_name(disk.display_name());
    record->set_archive_word(da_computer_id(disk.computer()));
    record->set_disk_name(disk.name_text());
    return true;
}

void da_fill_partition_info(const holder& h, archive_partition_info* info) {
    *info = archive_partition_info();
    const virt_fs* fs = holder_fs(h);
    const da_fs_record* state_object = fs != nullptr ? fs->fs_record : nullptr;
    // A level-1 partition is also marked whole when its volume is taken and its record has no file
    // reader, so the answer for one holder can change once its volume has been taken.
    const bool whole = holder_backup_level(h) > 1 || (volume_taken(h) && state_object != nullptr &&
                                                      state_object->has_file_reader == 0);
    info->set_whole_sectors(whole);
    info->set_primary(h.is_primary());
    info->set_active(h.is_active());
    info->set_hide_code(h.hide_code());
    info->set_type(static_cast<uint8_t>(
        da_holder_partition_type(h, state_object != nullptr ? &state_object->params : nullptr)));
    for (uint32_t scheme = 0; scheme < archive_partition_info::kLetterCount; ++scheme) {
        uint8_t letter = h.letter(static_cast<da_letter_scheme>(scheme));
        // Only this scheme is checked for range; a value outside it is stored as 0, while the
        // other schemes are copied unchanged.
        if (scheme == kAssignedScheme && (letter < kFirstLetter || letter > kLastLetter))
            letter = 0;
        info->set_letter(scheme, letter);
    }
    for (uint32_t i = 0; i < kPartitionNumbers; ++i)
        info->set_number(i, h.partition_number(i));
    info->set_volume_id(h.volume_guid());
    info->set_label(h.label_text());
}

void da_backup_set_target(da_backup_target* target) {
    if (target == nullptr) {
        da_set_last_error(kDaNoBackupTarget);
        return;
    }
    state().target = target;
    // Takes the volumes ahead of the run, which then does not lock again. Holders selected after
    // this call are not reached by this walk.
    lock_selected(target);
}

void da_backup_run(da_backup_target* target) {
    da_operation_state& m = da_operations();
    // The stages below go on only while this is empty, so an error left by an earlier command must
    // not remain.
    m.error_record = Common::Error();
    uint32_t failed_disk = 0;
    uint32_t failed_holder = 0;
    if (target == nullptr) {
        da_set_last_error(kDaNoBackupTarget);
    } else {
        if (state().target == nullptr)
            lock_selected(target);
        // The flag is read again before each stage: a cancel skips what is left, but the release,
        // the unlocking and the clearing below are still reached.
        if (!cancelled()) {
            *da_progress_counters() = {0, 0};
            count_checks_loop counting(target);
            da_backup_run_all(counting);
            check_loop checking(target);
            da_backup_run_all(checking);
            da_set_progress_total(0);
        }
        if (!cancelled()) {
            // All partitions are announced before begin, so the target has the full list when it
            // starts.
            prepare_loop preparing(target);
            da_backup_run_all(preparing);
            m.error_record = target->begin();
        }
        if (m.error_record.IsEmpty() && !cancelled()) {
            main_loop passing(target, &failed_disk, &failed_holder);
            // The object is only lent; it stays in state() and is handed to later runs too until
            // da_backup_reset frees it.
            if (state().option_object != nullptr)
                target->set_options(state().option_object);
            da_backup_run_ordered(passing);
        }
        state().target = nullptr;
        // A cancel is not reported as a failure, so its error is dropped. The cancel flag, tested
        // next, then decides whether finish is called.
        if (Common::IsCanceled(m.error_record))
            m.error_record = Common::Error();
        if (m.error_record.IsEmpty() && !cancelled()) {
            // Sent after the last partition, the same place that da_backup_record_operations gives
            // its message record.
            if (state().message_id != 0)
                da_send_message(kMessageOperation);
            da_call_backup_finish_hook();
            m.error_record = target->finish();
        }
        target->release();
    }
    // Reads the levels directly instead of going through visit, so an excluded receiver is covered
    // and the released target is not called. It must run before clear_levels, because a holder at
    // level 0 is passed over.
    for_each_disk([](stddisk& d) {
        for (holder* h = d.holders().first(); h != nullptr; h = h->next_holder) {
            if (holder_backup_level(*h) > 0)
                unlock_partition_volume(*h, kTakeForBackup);
        }
    });
    clear_levels();
    if (!m.error_record.IsEmpty()) {
        (void)da_report_error(da_find_holder(failed_holder), failed_holder, kRunMessage,
                              m.error_record, da_error_flag::kOperationEnded);
        da_set_last_error(kDaBackupFailed);
    }
}

uint32_t da_backup_record_operations(uint32_t flag) {
    da_operation_records().clear();
    // Reset together with the list, so it does not point at a record that was just removed.
    da_run_words().record_cursor = nullptr;
    if (flag != 0) {
        // Uses the ordering function of the main pass. The stored target may be null, and the walk
        // then follows plain list order.
        op_loop recording(state().target);
        da_backup_run_ordered(recording);
        if (state().message_id != 0) {
            da_operation_record* record =
                da_add_operation_record(kMessageOperation, nullptr, nullptr, nullptr, 0, 0);
            record->extra = state().message_id;
        }
    }
    state().recorded = flag != 0 ? 1 : 0;
    return flag;
}

void da_backup_reset() {
    state().message_id = 0;
    free_option_object();
    state().target = nullptr;
    clear_levels();
}

bool da_backup_any_selected() {
    // With a null target no receiver is left out, so a selection of just that holder still counts.
    // A selected disk without holders does not.
    is_loop loop(nullptr);
    da_backup_run_all(loop);
    return loop.word != 0;
}
