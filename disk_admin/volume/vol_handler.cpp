/*
 * Keeps track of whether a volume is taken for an operation and ties its handler to a range of
 * disk sectors. Binding runs through attach, which handler kinds override; attach_range and
 * attach_to_holder reach it by way of bind_range, which records geometry, first sector and disk
 * serial only after attach succeeds. Taking and releasing work on one flags word and call the
 * overridable lock, check and unlock operations. Both share the program-wide ignore counters, so
 * an ignore-all answer given for one volume also decides how later failed locks of other volumes
 * end.
 */
#include "disk_admin/volume/vol_handler.h"

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/volume/composite_disk.h"
#include "disk_admin/volume/volume_owner.h"
#include "disk_admin/walker/partition_volumes.h"
#include "fdisk/ver2/old_fdisk/composite_volumes.h"

namespace {

constexpr uint32_t kHandlerSectorSize = 512;
// Same value as kKeptTaken, so holder_volume_taken answers true for a holder that has no volume.
constexpr uint32_t kNoVolumeState = 2;

// The counters never go below zero: a release or destruction that gives back more than was
// counted (the second counter is cleared by the rebuild) leaves them at 0.
void decrement(uint32_t& counter) {
    if (counter > 0)
        --counter;
}

void give_back_ignore_counts() {
    da_ignore_counters& counters = da_volume_ignore_counters();
    decrement(counters.ignore_all);
    decrement(counters.kept_in_ignore_all);
}

// Still taken while in ignore-all mode: bit value 4 and some other bit.
bool taken_in_ignore_all(uint32_t flags) {
    // 5 (ignore-all plus taken) counts; 4 alone is only the remembered mode, and 1 is an ordinary
    // take.
    return (flags & vol_handler::kIgnoreAll) != 0 && (flags & ~vol_handler::kIgnoreAll) != 0;
}

}  // namespace

da_ignore_counters& da_volume_ignore_counters() {
    static da_ignore_counters counters;
    return counters;
}

vol_handler::vol_handler(uint32_t flags) : flags_(flags), kept_mark_((flags & kKeptTaken) != 0) {
    SetSectorSize(kHandlerSectorSize);
}

vol_handler::~vol_handler() {
    if (taken_in_ignore_all(flags_))
        give_back_ignore_counts();
}

Fdisk::Error vol_handler::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    return transfer(operation, first, buffer, count);
}

bool vol_handler::extents(std::unique_ptr<holder_extent[]>* array, uint32_t* count,
                          uint32_t* kind) const {
    array->reset();
    *count = 0;
    *kind = kPlainExtents;
    return false;
}

bool vol_handler::write_count(uint64_t* count) const {
    *count = 0;
    return false;
}

bool vol_handler::open_state(uint8_t* state) const {
    *state = 0;
    return false;
}

// The flags change for good only at the end: a request that needs no lock, or whose lock succeeds
// or is ignored, has its bits added there. A plain take of a volume whose flags are already
// nonzero does not lock it again.
bool vol_handler::take_volume(uint32_t request, uint32_t holder_id, bool quiet) {
    const bool check_only = (request & kCheckOnly) != 0;
    if (check_only) {
        // A check cannot be combined with a real take. Repeating a check already held succeeds at
        // once, while a volume taken under its lock refuses one.
        if ((request & ~kCheckOnly) != 0)
            return false;
        if ((flags_ & kCheckOnly) != 0)
            return true;
        if (is_taken(flags_))
            return false;
    }

    da_ignore_counters& counters = da_volume_ignore_counters();
    // Flags of exactly 4 mean that the earlier take was released and its share given back, so the
    // new take is counted again. With 5 the share is still counted.
    if (flags_ == kIgnoreAll && (request & (kTaken | kKeptTaken)) != 0)
        ++counters.ignore_all;
    if ((flags_ & kIgnoreAll) != 0 && (request & kKeptTaken) != 0)
        ++counters.kept_in_ignore_all;

    // Must be worked out before kTaken is cleared below: flags of 1 would otherwise become 0 and a
    // volume already held would be locked a second time.
    const bool lock_needed = device_handle() != 0 && (check_only || flags_ == 0);

    flags_ &= ~kTaken;
    bool ignored_now = ignored_;
    // A take until the run ends never asks the user: a failed lock simply fails it. A request of 3
    // is stored as 1, and only kept_mark_ then records the kept part; a request of 2 is stored as
    // 2.
    if ((request & kKeptTaken) != 0) {
        kept_mark_ = true;
        ignored_now = true;
        if ((request & kTaken) != 0)
            request &= ~kKeptTaken;
    }

    da_progress_pair* progress = da_volume_progress_counters();
    const bool reports = !quiet && lock_needed;
    if (reports) {
        // A caller that takes several volumes can set the total beforehand; a lone take finds 0
        // and reports itself as 0 of 1.
        if (progress->total == 0)
            progress->total = 1;
        da_notify_volume_progress(holder_id, progress->done, progress->total, 0);
    }

    bool success = true;
    if (lock_needed) {
        bool closed = false;
        for (;;) {
            if (check_only ? check_volume() : lock_volume())
                break;
            if (ignored_now || check_only) {
                success = false;
                break;
            }
            // Ignore-all mode is already on through some other volume, so this one joins it
            // without a question and counts as taken without its lock.
            if (counters.ignore_all != 0) {
                ++counters.ignore_all;
                flags_ |= kIgnoreAll;
                break;
            }
            const std::unique_ptr<char16_t[]> text = open_files_text();
            // Built anew on each round, so that a question repeated after the file system was
            // closed carries the extra bit.
            const uint32_t word = lock_question_word() + (closed ? kClosedFileSystemWord : 0);
            const da_lock_answer answer = da_ask_lock_question(holder_id, word, text.get());
            if (answer == da_lock_answer::kFail) {
                success = false;
                break;
            }
            if (answer == da_lock_answer::kIgnore) {
                // The take succeeds without the lock. The mark stays on the handler, so the next
                // take whose lock fails is refused without a question.
                ignored_ = true;
                break;
            }
            if (answer == da_lock_answer::kIgnoreAll) {
                ++counters.ignore_all;
                flags_ |= kIgnoreAll;
                break;
            }
            if (answer == da_lock_answer::kRetry)
                continue;
            if (answer == da_lock_answer::kCloseAndRetry) {
                // False only when no file-system object was open; the retry that follows tells
                // whether the volume is free now
                (void)close_file_system();
                closed = true;
                continue;
            }
            break;
        }
    }

    if (reports) {
        ++progress->done;
        // The last volume of the batch sends the closing report and resets the pair, so that the
        // next batch starts from 0. With a total of 3, the first two takes only raise done.
        if (progress->done >= progress->total) {
            da_notify_volume_progress(kNoHolder, progress->total, progress->total, 0);
            progress->done = 0;
            progress->total = 0;
        }
    }

    if (success)
        flags_ |= request;
    return success;
}

// Unlocks only when the last bit goes: flags of 3 released with 1 leave 2 and keep the lock, and
// releasing 2 then unlocks. A check-only release unlocks regardless of the other bits.
uint64_t vol_handler::release_volume(uint32_t request) {
    // A check that is not held is dropped from the request, since it would otherwise force an
    // unlock below.
    if ((request & kCheckOnly) != 0 && (flags_ & kCheckOnly) == 0)
        request &= ~kCheckOnly;
    const uint32_t old_flags = flags_;
    flags_ &= ~request;
    if ((flags_ & kKeptTaken) == 0)
        kept_mark_ = false;

    if ((request & kCheckOnly) != 0 || (old_flags & kIgnoreAll) == 0) {
        const uint64_t handle = device_handle();
        if (handle != 0 && ((request & kCheckOnly) != 0 || (old_flags != 0 && flags_ == 0)))
            return unlock_volume(request);
        return handle;
    }
    // Nothing was locked in this mode, so only the counters are given back. Releasing 1 from 5
    // leaves 4, which keeps the mode for the next take.
    if (taken_in_ignore_all(old_flags) && !taken_in_ignore_all(flags_))
        give_back_ignore_counts();
    return 0;
}

bool vol_handler::set_open_mode(uint32_t mode) {
    uint8_t state = 0;
    // The mode starts as kLeaveOpenMode, so a handler that does not know its open state refuses
    // until set_open_mode_value has put in a lower value.
    if (open_mode_ < kLeaveOpenMode || open_state(&state)) {
        open_mode_ = mode;
        return true;
    }
    return false;
}

bool vol_handler::attach_to_holder(const holder& h) {
    stddisk* disk = h.disk();
    return disk != nullptr && bind_range(*disk, h.start(), h.size(), h.assigned_letter());
}

bool vol_handler::bind_volume(holder& h, uint32_t /*unused*/, const da_model_volume& volume) {
    constexpr uint32_t kModelSectorSize = 512;
    const std::shared_ptr<Fdisk::IdObject> object = Fdisk::Old::disk_object_of(h);
    if (!object)
        return false;
    std::shared_ptr<Fdisk::IdObject> location =
        Fdisk::Old::make_location(object, volume.first_sector, volume.size, kModelSectorSize);
    if (!location)
        return false;
    if (auto* partition = dynamic_cast<partition_holder*>(&h))
        partition->set_model_location(std::move(location));
    // The location and the id are in place before attach runs, and both stay set when it answers
    // false.
    set_volume_id(volume.volume_id.data());
    return attach(h.disk(), volume.first_sector, volume.size, h.assigned_letter());
}

bool vol_handler::bind_composite_volume(volume_owner& computer, const uint8_t* guid,
                                        const Fdisk::Old::CompositeVolumeTable& table) {
    constexpr uint32_t kCompositeSectorSize = 512;
    // The mapper writes the member disks it found back into its own copy of the table.
    Fdisk::Old::CompositeVolumeTable members = table;
    da_disk_directory disks;
    Fdisk::DM::DeviceMapperPtr mapper =
        Fdisk::Old::CompositeVolumeFactory::CreateMapper(members, disks);
    // Read from the caller's table, not from the copy handed to the mapper.
    const uint64_t size = table.VolumeSize();
    auto* disk = Fdisk::Old::CompositeVolumeFactory::CreateDisk(std::move(mapper), size,
                                                                kCompositeSectorSize);
    // The computer's list holds the disk from here on, even when attaching to it fails.
    computer.spare_disks().push_back(disk);
    set_volume_id(table.VolumeGuid().bytes);
    return attach_range(*disk, 0, size);
}

bool vol_handler::attach_range(Fdisk::Old::OlderDisk& disk, uint64_t first, uint64_t length) {
    // A disk of another kind cannot be attached. The letter passed on is 0, as a bare range has no
    // holder to take one from.
    auto* own = dynamic_cast<smart_op_disk*>(&disk);
    return own != nullptr && bind_range(*own, first, length, 0);
}

bool vol_handler::bind_range(smart_op_disk& disk, uint64_t first, uint64_t size, uint8_t letter) {
    if (!attach(&disk, first, size, letter))
        return false;
    set_range(disk, first, size);
    return true;
}

void vol_handler::set_range(const smart_op_disk& disk, uint64_t first, uint64_t size) {
    set_geometry(disk, size);
    first_sector_ = first;
    disk_serial_ = disk.serial_id();
}

void vol_handler::clear_flags(uint32_t bits) {
    flags_ &= ~bits;
    if ((flags_ & kKeptTaken) == 0)
        kept_mark_ = false;
}

void vol_handler::set_geometry(const Fdisk::SimpleDisk& disk, uint64_t size) {
    SetSectorSize(disk.GetSectorSize());
    SetGeometry(disk.GetGeometry());
    // A size of 100 gives last sector 99. When the size and the handler's own count are both 0,
    // the last sector is 0, because subtracting 1 would wrap around. on_geometry still receives
    // the size as passed, including 0.
    const uint64_t count = size != 0 ? size : sector_count();
    SetLastSector(count != 0 ? count - 1 : 0);
    on_geometry(disk, first_sector_, size);
}

bool is_taken(uint32_t flags) {
    // True for 1, 2 and 3; false for 5, where the lock was skipped, and for 8, a mere check.
    return (flags & (vol_handler::kTaken | vol_handler::kKeptTaken)) != 0 &&
           (flags & vol_handler::kIgnoreAll) == 0;
}

uint32_t holder_volume_state(const holder& h) {
    return h.volume() != nullptr ? h.volume()->flags() : kNoVolumeState;
}

bool holder_volume_taken(const holder& h) {
    return is_taken(holder_volume_state(h));
}

bool volume_taken(const vol_handler* handler) {
    // Unlike holder_volume_taken, a missing handler counts as not taken here.
    return handler != nullptr && is_taken(handler->flags());
}

holder_volume* new_partition_volume(bool stub) {
    // The stub reports a device handle but inherits a lock_volume that always fails, so a first
    // plain take ends in the lock question unless ignore-all mode is on.
    if (stub)
        return new ldm_stub_vol_handler;
    return new vol_handler(0);
}

void install_partition_volumes() {
    (void)partition_volume_slot().Set(&new_partition_volume);
}
