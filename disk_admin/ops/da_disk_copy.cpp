#include "disk_admin/ops/da_disk_copy.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/canceled.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/disk/scheme_detection.h"
#include "disk_admin/edits/boot_entry_tracker.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/da_single_step.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/sector_ranges.h"
#include "disk_admin/walker/table_trees.h"
#include "disk_admin/walker/tree_list.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"

using namespace da;

namespace {

constexpr uint32_t kCopyPartitionKind = 95;
constexpr uint32_t kNewPartitionKind = DAC_BEGIN_EDIT_LAST;
constexpr uint32_t kTakeForOperation = 2;
constexpr uint8_t kProtectiveType = 0xEE;
constexpr uint64_t kTagCopyRead = 0x6461636F70790001ull;
constexpr uint64_t kTagCopyWrite = 0x6461636F70790002ull;
constexpr uint64_t kTagIgnored = 0x6461636F70790003ull;
constexpr uint64_t kTagGpt = 0x6461636F70790004ull;
constexpr uint64_t kTagClear = 0x6461636F70790005ull;
constexpr uint64_t kTagCopyClear = 0x6461636F70790006ull;
constexpr uint64_t kTagCopyFlush = 0x6461636F70790007ull;
constexpr char kGptSignature[] = "EFI PART";
// Sectors outside partitions go over in pieces of 1 MiB.
constexpr uint64_t kCopyChunkBytes = 1 << 20;

bool executing() {
    return da_operations().execute != 0;
}

bool cancelled() {
    return da_operations().cancel != 0;
}

bool fail(uint32_t code) {
    da_set_last_error(code);
    return false;
}

Fdisk::Error read_gpt_signature(stddisk& disk, uint64_t lba, bool& found);

// The ranges a GUID partition table of the disk uses, which the MBR model sees as no partition:
// the protective MBR with the primary header and array, each partition, and the alternate array
// with its header. None when the disk has no sound table; the error of a read of its header
// sector that the user let fail. header: whether sector 1 holds a header's signature, sound
// table or not.
Fdisk::Error gpt_used_areas(stddisk& disk, std::vector<sector_range>& areas,
                            bool* header = nullptr) {
    areas.clear();
    bool found = false;
    Fdisk::Error e = read_gpt_signature(disk, 1, found);
    if (header != nullptr)
        *header = found;
    if (e || !found)
        return e;
    // The table's region is that of its protective partition: from sector 1 to the end.
    Fdisk::Gpt::GptPartitions table(disk, 1, disk.GetLastSector());
    if (table.Load())
        return {};
    areas.push_back({0, table.GetFirstUsable()});
    for (const Fdisk::Gpt::GptEntry& e : table.GetEntries()) {
        if (!Fdisk::Gpt::GptPartitions::IsFreeRecord(e) && e.GetLastLba() >= e.GetFirstLba())
            areas.push_back({e.GetFirstLba(), e.GetLastLba() - e.GetFirstLba() + 1});
    }
    const uint64_t alternate = table.GetAlternateLba();
    if (alternate > table.GetLastUsable())
        areas.push_back({table.GetLastUsable() + 1, alternate - table.GetLastUsable()});
    return {};
}

// The end (one past the last sector) of the disk's partitions and tables. The alternate copy of
// a GUID partition table is not counted: a copy writes it at the target's own end.
uint64_t layout_end(stddisk& disk) {
    uint64_t end = 0;
    for (holder* h : tree_holders(disk.current_root())) {
        if (h->size() == 0)
            continue;
        end = std::max(end, h->start() + h->size());
    }
    // A header sector that cannot be read counts as no table here: the copy reads it again and
    // ends there.
    std::vector<sector_range> gpt;
    (void)gpt_used_areas(disk, gpt);
    for (size_t i = 0; i + 1 < gpt.size(); ++i)
        end = std::max(end, gpt[i].start + gpt[i].length + 33);
    return end;
}

// Whether the source is a disk an archive computer holds as an image: an archived disk with its
// record (not a placeholder) whose sectors the archive can give back.
bool archive_image(stddisk& source) {
    auto* archived = dynamic_cast<archive_disk*>(&source);
    return archived != nullptr && !archived->is_virtual() &&
           archive_facet_of(source.computer()) != nullptr;
}

// The checks every copy from a source disk makes before anything changes: a plain source on the
// target's computer, or a disk an archive computer holds as an image; with a device disk, not the
// target itself nor the disk under it, with the target's sector size, whose partitions and
// tables fit on the target. Null with the code set.
stddisk* checked_source(stddisk& target, uint32_t source_serial, bool whole_copy) {
    stddisk* source = da_find_disk(source_serial);
    const bool local = source != nullptr && source->computer() == target.computer() &&
                       (!whole_copy || dynamic_cast<plain_disk*>(source) != nullptr);
    if (source == nullptr || (!local && !archive_image(*source))) {
        da_set_last_error(kDaSectorSizesDiffer);
        return nullptr;
    }
    stddisk* device = da_device_disk(source);
    if (device == nullptr || source == &target || device == &target ||
        da_device_disk(&target) == source || source->GetSectorSize() != target.GetSectorSize()) {
        da_set_last_error(kDaSectorSizesDiffer);
        return nullptr;
    }
    if (whole_copy && layout_end(*device) > target.GetLastSector() + 1) {
        da_set_last_error(kDaSizeOutOfRange);
        return nullptr;
    }
    return source;
}

// The counts of sectors the user chose to ignore on either disk, for the report of a copy.
uint64_t ignored_sectors(const stddisk& source, const stddisk& target) {
    return source.skipped_reads() + source.skipped_writes() + target.skipped_reads() +
           target.skipped_writes();
}

// Copies count sectors from first of the source to the same sectors of the target, one sector
// at a time. A failed read or write ends the copy with the device's error.
Common::Error copy_sectors(stddisk& source, stddisk& target, uint64_t first, uint64_t count) {
    const uint32_t size = source.GetSectorSize();
    const uint64_t chunk = std::max<uint64_t>(kCopyChunkBytes / size, 1);
    Fdisk::AlignedBuffer buffer(static_cast<uint32_t>(chunk * size), Fdisk::SectorAlignment(size));
    for (uint64_t s = first; s < first + count;) {
        const uint64_t n = std::min(chunk, first + count - s);
        if (da_operations().cancel != 0)
            return Common::Error(kTagCopyRead, Common::kCanceledCode);
        if (Fdisk::Error e = source.IoOp(Fdisk::SimpleDisk::kRead, s, buffer.GetData(), n); e) {
            Common::Error raised(kTagCopyRead, kDaDiskOperationFailed);
            raised.SetCause(e);
            return raised;
        }
        if (Fdisk::Error e = target.IoOp(Fdisk::SimpleDisk::kWrite, s, buffer.GetData(), n); e) {
            Common::Error raised(kTagCopyWrite, kDaDiskOperationFailed);
            raised.SetCause(e);
            return raised;
        }
        s += n;
    }
    return {};
}

// One step of a whole-disk copy with the target's writes unsynced (see
// stddisk::begin_unsynced_writes): the step pays one flush at its end instead of one per write,
// and it is not done before that flush has answered. A failed flush fails the step.
class unsynced_step {
public:
    explicit unsynced_step(stddisk& target) : target_(target) {
        // Without an unsynced descriptor the disk keeps writing through its synchronous one
        (void)target_.begin_unsynced_writes();
    }
    // A step left early (an exception) has its own failure to report; finish() was not called
    ~unsynced_step() { (void)finish({}); }
    unsynced_step(const unsynced_step&) = delete;
    unsynced_step& operator=(const unsynced_step&) = delete;

    // Flushes what the step wrote; answers the step's own error, else the flush's.
    Common::Error finish(Common::Error error) {
        if (finished_)
            return error;
        finished_ = true;
        const Fdisk::Error flushed = target_.end_unsynced_writes();
        if (!flushed || !error.IsEmpty())
            return error;
        Common::Error raised(kTagCopyFlush, kDaDiskOperationFailed);
        raised.SetCause(flushed);
        return raised;
    }

private:
    stddisk& target_;
    bool finished_ = false;
};

// The error of a copy with the sectors the user had ignored named in it.
Common::Error with_ignored(Common::Error error, uint64_t ignored) {
    if (ignored == 0)
        return error;
    const std::string text = std::to_string(ignored) + " sectors were ignored";
    Common::Error note(kTagIgnored, kDaDiskOperationFailed, text.c_str());
    if (error.IsEmpty())
        return note;
    return error.SetCause(note);
}

// The first holder of the disk that is neither a free area nor a table, or null.
holder* first_partition(stddisk& disk) {
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume())
            return h;
    }
    return nullptr;
}

// Writes the tables of a disk whose partitions are all gone: every extended boot record, left
// without partitions, is taken out of its chain, and so is the extended partition; the master
// boot record is written with no entry.
Fdisk::Error write_emptied_tables(stddisk& disk) {
    for (holder* h : tree_holders(disk.current_root())) {
        if (h->is_table())
            static_cast<table_holder*>(h)->set_modified(true);
    }
    return apply_table_change(disk.computer(), true, &disk, true);
}

std::unique_ptr<da_holder_snapshot> snapshot_or_none(holder* h) {
    return h != nullptr ? snapshot(*h, nullptr) : nullptr;
}

holder* root_holder(stddisk& disk) {
    return disk.current_root();
}

void set_aux_word_from(stddisk& target, stddisk& source, bool image) {
    if (!image && dynamic_cast<archive_disk*>(&source) == nullptr && source.aux_word() != 0)
        target.set_aux_word(source.aux_word());
    else
        target.set_aux_word(source.serial_id());
}

// Whether the sector begins with the signature of a GUID partition table header. A read that
// fails (the user answered the question with fail) is answered as the error: the caller cannot
// tell whether a table is there and must not go on as if there were none. An ignored sector
// reads as zeros and holds no signature.
Fdisk::Error read_gpt_signature(stddisk& disk, uint64_t lba, bool& found) {
    found = false;
    const uint32_t size = disk.GetSectorSize();
    Fdisk::AlignedBuffer buffer(size, Fdisk::SectorAlignment(size));
    if (Fdisk::Error e = disk.IoOp(Fdisk::SimpleDisk::kRead, lba, buffer.GetData(), 1); e)
        return e;
    found = std::memcmp(buffer.GetData(), kGptSignature, 8) == 0;
    return {};
}

Fdisk::Error zero_sectors(stddisk& disk, uint64_t first, uint64_t count) {
    const uint32_t size = disk.GetSectorSize();
    Fdisk::AlignedBuffer buffer(size, Fdisk::SectorAlignment(size));
    std::memset(buffer.GetData(), 0, size);
    for (uint64_t s = first; s < first + count && s <= disk.GetLastSector(); ++s) {
        if (Fdisk::Error e = disk.IoOp(Fdisk::SimpleDisk::kWrite, s, buffer.GetData(), 1); e)
            return e;
    }
    return {};
}

// A copied GUID partition table onto a disk of another size: both copies written for its size,
// the old alternate header (now in free space) erased, and the protective entry of the master
// boot record widened to the disk. copied: the copy wrote the source's table (whose header it
// had read), so the target's sector 1 is not read again to find out.
Common::Error fit_copied_gpt(stddisk& target, uint64_t source_last, bool copied) {
    if (target.GetLastSector() == source_last || !copied)
        return {};
    // Read where the source kept it, then moved to the target's end.
    Fdisk::Gpt::GptPartitions table(target, 1, source_last);
    if (table.Load())
        return Common::Error(kTagGpt, kDaDiskOperationFailed, "the copied GPT cannot be read");
    const uint64_t old_alternate = table.GetAlternateLba();
    if (!table.FitToDevice())
        return Common::Error(kTagGpt, kDaDiskOperationFailed, "the copied GPT does not fit");
    try {
        table.Write();
    } catch (const Common::Error& e) {
        return e;
    }
    if (old_alternate != table.GetAlternateLba()) {
        bool stays = false;
        Fdisk::Error e = read_gpt_signature(target, old_alternate, stays);
        if (!e && stays)
            e = zero_sectors(target, old_alternate, 1);
        if (e) {
            Common::Error raised(kTagGpt, kDaDiskOperationFailed, "the old GPT header stays");
            raised.SetCause(e);
            return raised;
        }
    }
    // The protective partition in the model, so that the tables written and re-read agree.
    for (holder* h : tree_holders(target.current_root())) {
        partition_entry* entry = h->own_entry();
        if (entry == nullptr || h->is_table() || entry->type() != kProtectiveType)
            continue;
        const uint64_t size =
            std::min<uint64_t>(target.GetLastSector() - h->start() + 1, 0xFFFFFFFFull);
        entry->raw.SetCount(static_cast<uint32_t>(size));
        h->set_size(size);
        if (h->parent() != nullptr)
            h->parent()->set_modified(true);
    }
    return {};
}

// A disk under a GUID partition table or a dynamic disk keeps its root table unread: nothing
// could be placed in it. Cleared, the disk takes new partitions as a fresh one does, in an empty
// master boot record that the commit writes into sector 0. Disks behind a boot overlay keep their
// unread table: their master boot record may lie in sector 1.
void take_empty_root_table(stddisk& disk) {
    table_holder* root = disk.current_root();
    if (root == nullptr || root->is_read())
        return;
    for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot)
        root->entry(slot) = partition_entry{};
    root->mark_read();
    root->set_modified(true);
}

// Zeroes the four entries of the master boot record (its boot code and signature stay).
bool clear_mbr_entries(stddisk& disk) {
    const uint32_t size = disk.GetSectorSize();
    Fdisk::AlignedBuffer buffer(size, Fdisk::SectorAlignment(size));
    if (disk.IoOp(Fdisk::SimpleDisk::kRead, 0, buffer.GetData(), 1))
        return false;
    std::memset(buffer.GetData() + plain_disk::kTableOffset, 0,
                plain_disk::kMarkerOffset - plain_disk::kTableOffset);
    if (disk.IoOp(Fdisk::SimpleDisk::kWrite, 0, buffer.GetData(), 1))
        return false;
    disk.set_sector0_written(true);
    return true;
}

}  // namespace

da_kept_volume::~da_kept_volume() {
    if (handler != nullptr)
        handler->release();
}

da_kept_volume* da_kept_volume_list::add(holder& h, bool keep_handler) {
    auto* node = new da_kept_volume;
    node->id = h.id();
    node->start = h.start();
    node->size = h.size();
    if (virt_fs* fs = holder_fs(h))
        node->record.reset(static_cast<virt_fs*>(fs->clone()));
    if (keep_handler && h.volume() != nullptr) {
        node->handler = h.volume();
        node->handler->add_ref();
        attach_volume_handler(h, nullptr);
    }
    node->letter = h.assigned_letter();
    node->prev = last;
    if (last != nullptr)
        last->next = node;
    else
        first = node;
    last = node;
    return node;
}

void da_kept_volume_list::clear() {
    while (first != nullptr) {
        da_kept_volume* next = first->next;
        delete first;
        first = next;
    }
    last = nullptr;
}

da_kept_volume_list& da_kept_volumes() {
    static da_kept_volume_list list;
    return list;
}

stddisk* da_device_disk(stddisk* disk) {
    if (auto* archived = dynamic_cast<archive_disk*>(disk))
        return archived->plain_view();
    return disk;
}

Fdisk::Error da_erase_gpt(stddisk& disk) {
    const uint64_t last = disk.GetLastSector();
    bool primary = false;
    bool backup = false;
    if (Fdisk::Error e = read_gpt_signature(disk, 1, primary); e)
        return e;
    if (last > 1) {
        if (Fdisk::Error e = read_gpt_signature(disk, last, backup); e)
            return e;
    }
    if (!primary && !backup)
        return {};
    Fdisk::Gpt::GptPartitions table(disk, 1, last);
    if (!table.Load()) {
        // Each copy's header with its array: the primary from sector 1 to the first usable one,
        // the alternate from the last usable one on to its header.
        const uint64_t first_usable = table.GetFirstUsable();
        const uint64_t array = table.GetArraySectors();
        const uint64_t alternate = table.GetAlternateLba();
        if (Fdisk::Error e = zero_sectors(disk, 1, std::max<uint64_t>(first_usable, 2) - 1); e)
            return e;
        if (alternate > array) {
            if (Fdisk::Error e = zero_sectors(disk, alternate - array, array + 1); e)
                return e;
        }
    }
    // Whatever signature is left (a copy the other one did not describe) goes too.
    for (const uint64_t lba : {uint64_t{1}, last}) {
        bool left = false;
        Fdisk::Error e = read_gpt_signature(disk, lba, left);
        if (!e && left)
            e = zero_sectors(disk, lba, 1);
        if (e)
            return e;
    }
    disk.set_sector0_written(true);
    return {};
}

void da_clear_disk_with(stddisk& disk, uint32_t passes, bool silent) {
    da_operation_state& m = da_operations();
    da_set_last_error(0);
    if (!disk.is_modifiable()) {
        fail(kDaNotModifiable);
        return;
    }
    if (m.model_only == 0 && !lock_root_volume(disk, kTakeForOperation)) {
        fail(kDaVolumeNotTaken);
        return;
    }
    const bool rebuild = m.record_level != 0 && !silent;
    holder* root = root_holder(disk);
    std::unique_ptr<da_holder_snapshot> before = rebuild ? snapshot_or_none(root) : nullptr;

    // A GPT or dynamic disk takes an empty MBR below.
    const uint8_t scheme = disk.detect_scheme_code();
    const bool other_scheme = scheme == kSchemeGpt || scheme == kSchemeDynamic;
    // Every partition goes, the content kept (it is overwritten or copied over afterwards).
    if (da_current_edit().disk == &disk)
        da_edit_close();
    da_set_last_error(0);
    // Removed from the model only: the content stays where it is until it is overwritten, and
    // the tables are written by whatever comes next.
    for (;;) {
        auto* partition = dynamic_cast<partition_holder*>(first_partition(disk));
        if (partition == nullptr)
            break;
        uint8_t letter = partition->assigned_letter();
        da_computer* computer = disk.computer();
        da_forget_holder_records(*partition);
        const uint32_t count = disk.holders().count();
        // Model only: the tables, with the erased boot entry, are written by whatever comes next,
        // which answers its own write.
        (void)remove_partition(partition, false, false, nullptr, true);
        da_release_letter(letter, computer);
        if (disk.holders().count() == count && first_partition(disk) == partition)
            break;  // the table keeps it: nothing more can go
    }
    m.current_holder = nullptr;
    da_set_last_error(0);
    // The analysed file systems of the disk describe its content, and only the execution
    // changes that. A rebuild keeps them, so that going back to the tables as read (each
    // rebuild and the execution start with it) does not analyse every file system of the
    // disk again.
    if (executing())
        da_volumes().delete_of_disk(&disk);
    disk.set_scheme_code(0);
    if (other_scheme)
        take_empty_root_table(disk);

    if (executing()) {
        if (!silent)
            da_send_message(DAC_CLEAR_DISK);
        (void)refresh_holders(disk.computer(), 0, &disk);
        // A GUID partition table keeps a copy at the disk's end: tools would find the old
        // partitions through it and could restore them over new ones.
        // A failure is reported with its record as well as left as the error code, so that
        // whoever follows the run sees the clearing fail. A silent clearing is part of another
        // operation, which reports the record as its own failure.
        const auto wipe_failed = [&](Common::Error record) {
            if (record.IsEmpty())
                record = Common::Error(kTagClear, kDaWipeFailed);
            m.error_record = record;
            if (!silent)
                (void)da_report_error(nullptr, 0, DAC_CLEAR_DISK, record,
                                      da_error_flag::kOperationEnded);
            fail(kDaWipeFailed);
        };
        if (const Fdisk::Error erased = da_erase_gpt(disk); erased) {
            Common::Error record(kTagClear, kDaWipeFailed);
            record.SetCause(erased);
            wipe_failed(record);
            return;
        }
        if (passes > 0) {
            disk.set_split_sector0(false);
            Common::Error failure;
            if (!da_wipe_sectors(disk, 0, disk.GetLastSector() + 1, passes, &failure)) {
                wipe_failed(failure);
                return;
            }
            // The wiped sector 0 has no marker: the emptied table written there gets the boot
            // program and the marker around it, so that the disk reads as an empty master boot
            // record, not as a disk without a table. The new signature goes in afterwards.
            if (const Fdisk::Error written = write_emptied_tables(disk); !written.IsEmpty()) {
                wipe_failed(written);
                return;
            }
            if (!static_cast<plain_disk&>(disk).write_mbr_code(nullptr,
                                                               plain_disk::kMbrFreshSignature, 0)) {
                wipe_failed({});
                return;
            }
        }
        disk.before_new_partition();
    }
    // The pending clear weighs by the disk's whole last sector number, which on a disk beyond
    // 2^32 sectors does not fit 32 bits: its wipe passes write every sector.
    if (rebuild) {
        (void)da_add_operation_record(DAC_CLEAR_DISK, std::move(before), snapshot_or_none(root),
                                      nullptr, disk.GetLastSector(), passes);
    }
    (void)refresh_holders(disk.computer(), 0, &disk);
}

void da_clear_disk(stddisk& disk, uint32_t passes) {
    if (dynamic_cast<plain_disk*>(&disk) == nullptr) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    da_clear_disk_with(disk, passes, false);
}

// Copies the boot code of the source's master boot record and the sectors of its first track
// that lie before the target's first partition.
void da_copy_boot_track(stddisk& target, uint32_t source_serial, bool boot_code_only) {
    da_operation_state& m = da_operations();
    stddisk* source = checked_source(target, source_serial, false);
    if (source == nullptr)
        return;
    auto* plain_target = dynamic_cast<plain_disk*>(&target);
    if (plain_target == nullptr) {
        fail(kDaNotModifiable);
        return;
    }
    if (m.model_only == 0 && !lock_root_volume(target, kTakeForOperation)) {
        fail(kDaVolumeNotTaken);
        return;
    }
    if (da_current_edit().disk == &target || da_current_edit().disk == source)
        da_edit_close();
    da_set_last_error(0);
    if (executing()) {
        da_send_message(DAC_COPY_MBR);
        stddisk* device = da_device_disk(source);
        const uint64_t ignored_before = ignored_sectors(*device, target);
        const uint32_t size = device->GetSectorSize();
        Fdisk::AlignedBuffer sector(size, Fdisk::SectorAlignment(size));
        Common::Error error;
        if (Fdisk::Error e = device->IoOp(Fdisk::SimpleDisk::kRead, 0, sector.GetData(), 1); e) {
            error = Common::Error(kTagCopyRead, kDaDiskOperationFailed);
            error.SetCause(e);
        } else {
            uint32_t flags = 0;
            if (!device->boot_entry_present())
                flags |= plain_disk::kMbrBootEntry;
            if (!boot_code_only)
                flags |= m.client_present != 0 ? plain_disk::kMbrSourceSignature
                                               : plain_disk::kMbrFreshSignature;
            if (!plain_target->write_mbr_code(sector.GetData(), flags, 0))
                error = Common::Error(kTagCopyWrite, kDaDiskOperationFailed);
        }
        if (error.IsEmpty()) {
            uint64_t end =
                std::min<uint64_t>(device->GetSectorsPerTrack(), target.GetSectorsPerTrack());
            if (holder* first = first_partition(target))
                end = std::min(end, first->start());
            // On a disk with a GUID partition table the track behind the MBR is the table's. A
            // header sector that cannot be read ends the copy: it may hold the table.
            bool gpt = false;
            if (Fdisk::Error e = read_gpt_signature(target, 1, gpt); e) {
                error = Common::Error(kTagCopyRead, kDaDiskOperationFailed);
                error.SetCause(e);
            } else if (gpt) {
                end = 1;
            }
            if (error.IsEmpty() && end > 1)
                error = copy_sectors(*device, target, 1, end - 1);
        }
        const uint64_t ignored = ignored_sectors(*device, target) - ignored_before;
        if (!error.IsEmpty() || ignored != 0) {
            (void)da_report_error(
                nullptr, 0, DAC_COPY_MBR, with_ignored(error, ignored),
                error.IsEmpty() ? da_error_flag::kReportedOnly : da_error_flag::kOperationEnded);
        }
        if (!error.IsEmpty()) {
            fail(kDaDiskOperationFailed);
            return;
        }
    }
    set_aux_word_from(target, *source, false);
    if (m.record_level != 0) {
        (void)da_add_operation_record(DAC_COPY_MBR, snapshot_or_none(first_partition(*source)),
                                      snapshot_or_none(root_holder(target)), nullptr, 0, 0);
    }
}

namespace {

// What the phases of a whole-disk copy share: the disks, the kept target partitions, and the
// copy's error with the partition it names.
struct disk_copy_run {
    disk_copy_run(stddisk& target_disk, stddisk& source_disk, stddisk& device_disk)
        : target(target_disk), source(source_disk), device(device_disk), kept(da_kept_volumes()) {}

    stddisk& target;
    stddisk& source;
    // The disk holding the source's sectors (an archived disk's plain view).
    stddisk& device;
    bool image = false;
    archive_facet* facet = nullptr;
    // Whether operation records are written for the copy.
    bool rebuild = false;
    da_kept_volume_list& kept;
    uint64_t ignored_before = 0;
    Common::Error error;
    uint32_t failed_id = 0;
    // Partitions the copy made new (no source, nothing kept): the boot entry may point into them.
    std::vector<holder*> made_new;
};

// Target partitions at a place of the source's table where the source has no holder stay.
void keep_unheld_target_partitions(disk_copy_run& run) {
    run.kept.clear();
    for (holder* p = run.target.holders().first(); p != nullptr; p = p->next_holder) {
        if (!p->is_volume())
            continue;
        bool in_table = false;
        for (holder* t : tree_holders(run.device.current_root()))
            in_table =
                in_table || (!t->is_table() && t->start() == p->start() && t->size() == p->size());
        bool held = false;
        for (holder* s = run.source.holders().first(); s != nullptr; s = s->next_holder)
            held = held || (s->start() == p->start() && s->size() == p->size());
        if (in_table && !held)
            (void)run.kept.add(*p, executing());
    }
}

// Clears the target before the copy. False when the clearing failed, with the failure reported
// as the copy's.
bool clear_copy_target(disk_copy_run& run) {
    da_operation_state& m = da_operations();
    // Sectors ignored while the target is cleared (its table sectors are read there) count as
    // the copy's.
    run.ignored_before = ignored_sectors(run.device, run.target);
    m.error_record = Common::Error();
    da_clear_disk_with(run.target, 0, true);
    if (m.error_code == 0)
        return true;
    run.kept.clear();
    // The clearing failed on the disk (a table sector could not be read or erased): nothing
    // is written yet, and the failure is the copy's. A refusal keeps the clearing's code.
    if (executing() && !m.error_record.IsEmpty()) {
        const uint64_t ignored = ignored_sectors(run.device, run.target) - run.ignored_before;
        Common::Error failed(kTagCopyClear, kDaDiskOperationFailed);
        failed.SetCause(m.error_record);
        m.error_record = failed;
        (void)da_report_error(nullptr, 0, DAC_COPY_DISK, with_ignored(failed, ignored),
                              da_error_flag::kOperationEnded);
        da_set_last_error(kDaDiskOperationFailed);
    }
    return false;
}

// Gives the target the source's table, boot entry and scheme, and its holders from them.
void take_source_table(disk_copy_run& run) {
    stddisk& target = run.target;
    target.destroy_current_table();
    *target.current_table() = copy_table(target, run.device.current_root());
    if (da_boot_entry* entry = target.boot_entry(); entry != nullptr && run.device.boot_entry())
        *entry = *run.device.boot_entry();
    target.set_boot_entry_present(run.device.boot_entry_present());
    target.set_scheme_code(run.device.scheme_code());
    (void)refresh_holders(target.computer(), 0, &target);
    da_set_last_error(0);
    da_operations().error_record = Common::Error();
}

// The source partition copied into target partition p: the first at p's start that fits in it.
holder* source_partition_for(stddisk& source, const holder& p) {
    for (holder* h = source.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume() && h->start() == p.start() && h->size() <= p.size())
            return h;
    }
    return nullptr;
}

// The kept target partition that stood at p's start, or null.
da_kept_volume* kept_volume_at(da_kept_volume_list& kept, const holder& p) {
    da_kept_volume* node = nullptr;
    for (da_kept_volume* k = kept.first; k != nullptr && node == nullptr; k = k->next)
        node = k->start == p.start() ? k : nullptr;
    return node;
}

// The options of the content job that fills a target partition.
FsOptions copy_job_options(const virt_fs* state) {
    FsOptions options;
    options.FS = state != nullptr ? state->params.fsType : 0;
    // An unchanged copy: the copied boot sectors keep their geometry and hidden sectors.
    options.DoNotFixGeometry = true;
    options.Callback = [](unsigned long done, unsigned long total) {
        da_notify_step_progress(static_cast<uint32_t>(std::min<unsigned long>(done, 0xFFFFFFFF)),
                                static_cast<uint32_t>(std::min<unsigned long>(total, 0xFFFFFFFF)));
    };
    return options;
}

// The parameters of partition h of disk, taken from the file system state where there is one.
PartitionParameters partition_params_on(stddisk& disk, const holder& h, const virt_fs* state) {
    PartitionParameters params;
    if (state != nullptr)
        params.CopyFrom(state->params);
    params.disk = &disk;
    params.sectorSize = disk.GetSectorSize();
    params.start = h.start();
    params.sectorCount = h.size();
    params.cancelFlag = &da_operations().cancel;
    return params;
}

// Fills target partition p: restored from the archive, copied from source partition s, or
// formatted where there is no source file system. Flushes the target's writes before it answers.
Common::Error fill_target_partition(disk_copy_run& run, PartitionParameters& params,
                                    const FsOptions& options, holder* s, virt_fs* state,
                                    bool archived) {
    da_send_message(state != nullptr || archived ? kCopyPartitionKind : kNewPartitionKind);
    Common::Error job;
    unsynced_step step(run.target);
    if (archived) {
        if (run.facet == nullptr)
            job = Common::Error(kTagCopyRead, kDaDiskOperationFailed,
                                "the archive of the partition is gone");
        else
            job = run.facet->restore_partition(archive_partition_item(s), 0, &params);
    } else if (state != nullptr) {
        PartitionParameters from = partition_params_on(run.device, *s, state);
        job =
            Fdisk::RunJobEntry(Fdisk::ContentJob::kCopy, &params, &from, nullptr, options, nullptr);
    } else {
        job = Fdisk::RunJobEntry(Fdisk::ContentJob::kFormat, &params, nullptr, nullptr, options,
                                 nullptr);
    }
    return step.finish(job);
}

// The content of target partition p from source partition s (or a new file system where there
// is none), and the file system record p gets. False when the content could not be written,
// with the copy's error set.
bool copy_partition_content(disk_copy_run& run, holder& p, holder* s, bool archived,
                            std::unique_ptr<virt_fs>& record) {
    virt_fs* state = s != nullptr ? holder_fs(*s) : nullptr;
    const FsOptions options = copy_job_options(state);
    PartitionParameters params = partition_params_on(run.target, p, state);
    if (executing()) {
        Common::Error job = fill_target_partition(run, params, options, s, state, archived);
        if (!job.IsEmpty()) {
            run.error = job;
            run.failed_id = s != nullptr ? s->id() : p.id();
            return false;
        }
        p.set_origin_id(archived                              ? s->id()
                        : s != nullptr && s->origin_id() != 0 ? s->origin_id()
                        : s != nullptr                        ? s->id()
                                                              : 0);
    } else if (state == nullptr && !archived) {
        // Planning only fills the record's figures: a file system that cannot be planned
        // leaves them as the copy gave them
        (void)Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanFormat, &params, nullptr, nullptr, options,
                                 nullptr);
    }
    record = std::make_unique<virt_fs>();
    if (state != nullptr) {
        record->fs_options = state->fs_options;
        record->extra_word = state->extra_word;
    }
    record->params.CopyFrom(params);
    record->params.disk = &run.target;
    record->params.start = p.start();
    record->params.sectorCount = p.size();
    return true;
}

// Gives target partition p its letter and its volume: the kept partition's handler where one
// stood there, else a new one.
void attach_copied_volume(stddisk& target, holder& p, const holder* s, da_kept_volume* node,
                          bool no_letter) {
    uint8_t letter = 0;
    if (!no_letter) {
        const uint8_t wanted = s != nullptr      ? s->letter(da_letter_scheme::kAssigned)
                               : node != nullptr ? node->letter
                                                 : 'C';
        da_computer* computer = nullptr;
        da_assign_letter(letter, computer, &target, wanted, false, false, p.type());
    }
    if (node != nullptr && node->handler != nullptr) {
        attach_volume_handler(p, node->handler);
        node->handler = nullptr;
        p.set_assigned_letter(letter);
    } else {
        p.attach_volume(executing(), nullptr, letter);
        p.set_assigned_letter(letter);
    }
}

// Copies one partition of the target's new table. False when the copy stops there.
bool copy_one_partition(disk_copy_run& run, holder& p) {
    holder* s = source_partition_for(run.source, p);
    da_kept_volume* node = nullptr;
    if (s == nullptr) {
        node = kept_volume_at(run.kept, p);
        if (node != nullptr && node->id != 0)
            p.set_id(node->id);
        if (node == nullptr)
            run.made_new.push_back(&p);
    }
    const bool no_letter = p.hide_code() != 0 || !da_type_gets_letter(p.type());
    // A partition of an archived disk is restored by the archive, not copied.
    const bool archived = s != nullptr && is_archive_partition(s);
    std::unique_ptr<virt_fs> record;
    if (s != nullptr || node == nullptr) {
        if (!copy_partition_content(run, p, s, archived, record))
            return false;
    } else if (node->record) {
        record = std::move(node->record);
    }
    attach_copied_volume(run.target, p, s, node, no_letter);
    if (record)
        p.set_user_data(record.release());
    if (run.rebuild) {
        if (s != nullptr)
            (void)da_add_operation_record(kCopyPartitionKind, snapshot(*s, nullptr),
                                          snapshot(p, nullptr), nullptr, 0, archived ? 1 : 0);
        else
            (void)da_add_operation_record(kNewPartitionKind, nullptr, snapshot(p, nullptr), nullptr,
                                          0, 0);
    }
    return true;
}

// Copies every partition of the target's new table until one fails or the user cancels.
void copy_partitions(disk_copy_run& run) {
    for (holder* p = run.target.holders().first(); p != nullptr && !(executing() && cancelled());
         p = p->next_holder) {
        if (p->is_volume() && !copy_one_partition(run, *p))
            break;
    }
}

// Writes the operation record of the whole copy.
void record_disk_copy(disk_copy_run& run) {
    uint64_t value = 0;
    if (run.image) {
        // The archive's own figure for the disk; 1 when it gives none.
        archive_disk_record record;
        record.set_word(archive_disk_record::kTableFlagAt, 1);
        // An archive that gives no record for the disk leaves the preset 1 in place
        (void)run.facet->item_info(archive_disk_item(&run.source), &record);
        value = record.word(archive_disk_record::kTableFlagAt);
    } else {
        value = sector_ranges_total(run.source, false, false);
    }
    (void)da_add_operation_record(DAC_COPY_DISK, snapshot_or_none(first_partition(run.source)),
                                  snapshot_or_none(root_holder(run.target)), nullptr, value, 0);
}

// The archive writes the areas outside partitions it keeps with the image; whether the target
// now holds a GUID partition table header is known only from the target itself.
Common::Error restore_archived_areas(disk_copy_run& run, bool& gpt_copied) {
    Fdisk::Error restored = run.facet->restore_disk_areas(
        archive_disk_item(&run.source), &run.target, 0,
        [](void* flag, uint64_t done, uint64_t total) {
            da_notify_step_progress(static_cast<uint32_t>(std::min<uint64_t>(done, 0xFFFFFFFF)),
                                    static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFF)));
            return static_cast<std::atomic<uint8_t>*>(flag)->load() != 0;
        },
        &da_operations().cancel);
    Common::Error error;
    if (restored)
        error = restored;
    if (error.IsEmpty()) {
        if (Fdisk::Error e = read_gpt_signature(run.target, 1, gpt_copied); e) {
            error = Common::Error(kTagCopyRead, kDaDiskOperationFailed);
            error.SetCause(e);
        }
    }
    return error;
}

// The areas outside partitions that a plain source's tables and boot programs use, with
// whether they hold its GUID partition table header.
Common::Error outside_areas(disk_copy_run& run, std::vector<sector_range>& ranges,
                            bool& gpt_copied) {
    ranges = sector_ranges(run.source, false, false).value_or(std::vector<sector_range>{});
    std::vector<sector_range> gpt;
    Common::Error error;
    if (Fdisk::Error e = gpt_used_areas(run.device, gpt, &gpt_copied); e) {
        error = Common::Error(kTagCopyRead, kDaDiskOperationFailed);
        error.SetCause(e);
    }
    ranges.insert(ranges.end(), gpt.begin(), gpt.end());
    return error;
}

// Copies the given areas of the source onto the target, as far as the target reaches.
Common::Error copy_outside_areas(disk_copy_run& run, const std::vector<sector_range>& ranges) {
    stddisk& target = run.target;
    for (const sector_range& r : ranges) {
        // The alternate table of a larger source lies past a smaller target: it is
        // written at the target's own end afterwards.
        if (r.start > target.GetLastSector())
            continue;
        const uint64_t length = std::min(r.length, target.GetLastSector() - r.start + 1);
        Common::Error error = copy_sectors(run.device, target, r.start, length);
        if (!error.IsEmpty())
            return error;
    }
    return {};
}

// Renews the target's disk signature after its tables were written.
void renew_target_signature(stddisk& target) {
    auto& plain = static_cast<plain_disk&>(target);
    if (da_operations().client_present != 0)
        // A signature that could not be renewed stays the source's: reading the disk's
        // signature (properties 235, 236) renews a duplicate
        (void)plain.write_mbr_code(nullptr, plain_disk::kMbrFreshSignature, 0);
    else
        // A signature that cannot be read stays the one the disk had; the copy itself
        // has been written
        (void)plain.read_nt_signature();
}

// Writes the tables and the sectors outside partitions that boot programs use, as they are on
// the source: the partition tables come out byte for byte.
void copy_disk_areas(disk_copy_run& run) {
    da_send_message(DAC_COPY_DISK);
    stddisk& target = run.target;
    unsynced_step step(target);
    std::vector<sector_range> ranges;
    // Whether the target now holds the source's GUID partition table header.
    bool gpt_copied = false;
    Common::Error& error = run.error;
    if (run.image)
        error = restore_archived_areas(run, gpt_copied);
    else
        error = outside_areas(run, ranges, gpt_copied);
    if (error.IsEmpty())
        error = copy_outside_areas(run, ranges);
    if (error.IsEmpty())
        error = fit_copied_gpt(target, run.device.GetLastSector(), gpt_copied);
    if (error.IsEmpty()) {
        // What the model wrote is on the disk already; what fit_copied_gpt widened goes
        // now.
        Fdisk::Error written = apply_table_change(target.computer(), true, &target, false);
        if (written)
            error = written;
    }
    target.set_sector0_written(true);
    if (error.IsEmpty())
        renew_target_signature(target);
    error = step.finish(error);
    if (error.IsEmpty())
        set_aux_word_from(target, run.source, run.image);
}

// A boot entry copied from the source that points into a partition the copy made new would
// start a boot program that is not there: the partition is remembered for the user interface
// and the entry erased.
void erase_boot_entries_into_new(disk_copy_run& run) {
    for (holder* p : run.made_new) {
        boot_entry_tracker tracker(boot_entry_tracker::kModeOwnDisk);
        tracker.find(&run.target, p->start(), p->size(), false);
        if (!tracker.found())
            continue;
        da_run_words().boot_entry_partition = p->id();
        // Written like the tables: a failed write fails the copy.
        if (Fdisk::Error erased = tracker.erase_if_found(); erased) {
            run.error = erased;
            return;
        }
    }
}

// Ends the copy: a failed or cancelled one leaves the target without partitions and reports
// its error; a finished one reports the sectors the user ignored.
void end_disk_copy(disk_copy_run& run, bool stopped) {
    const uint64_t ignored = ignored_sectors(run.device, run.target) - run.ignored_before;
    Common::Error& error = run.error;
    if (stopped || !error.IsEmpty()) {
        da_clear_disk_with(run.target, 0, true);
        // Part of the content is on the target: it shows no partitions rather than the old ones.
        if (executing())
            // Best effort after a failed copy, whose own error is reported below
            (void)clear_mbr_entries(run.target);
        if (Common::IsCanceled(error))
            error = Common::Error();
        if (!error.IsEmpty()) {
            (void)da_report_error(nullptr, run.failed_id, DAC_COPY_DISK,
                                  with_ignored(error, ignored), da_error_flag::kOperationEnded);
            da_operations().error_record = error;
            da_set_last_error(kDaDiskOperationFailed);
        }
        return;
    }
    if (ignored != 0)
        (void)da_report_error(nullptr, 0, DAC_COPY_DISK, with_ignored({}, ignored),
                              da_error_flag::kReportedOnly);
}

}  // namespace

// Copies the whole source disk onto the target, partition by partition at the same places.
void da_copy_disk(stddisk& target, uint32_t source_serial) {
    da_operation_state& m = da_operations();
    stddisk* source = checked_source(target, source_serial, true);
    if (source == nullptr)
        return;
    if (dynamic_cast<plain_disk*>(&target) == nullptr) {
        fail(kDaNotModifiable);
        return;
    }
    if (m.model_only == 0 && !lock_disk_volumes(*source, kTakeForOperation, nullptr, true, 0)) {
        fail(kDaVolumeNotTaken);
        return;
    }
    if (da_current_edit().disk == source)
        da_edit_close();
    // The refresh reports each record's error itself; false only tells of a cancel, which the copy
    // reads from the cancel flag
    (void)da_check_disk_file_systems(*source, false);
    // The table copied is that of the disk holding the source's sectors (an archived disk's is
    // read through its plain view).
    disk_copy_run run(target, *source, *da_device_disk(source));
    run.image = archive_image(*source);

    keep_unheld_target_partitions(run);
    if (!clear_copy_target(run))
        return;
    take_source_table(run);
    run.facet = run.image ? archive_facet_of(source->computer()) : nullptr;
    run.rebuild = m.record_level != 0;
    copy_partitions(run);

    const bool stopped = executing() && cancelled();
    if (run.error.IsEmpty() && !stopped) {
        if (run.rebuild)
            record_disk_copy(run);
        if (executing())
            copy_disk_areas(run);
        if (run.error.IsEmpty())
            erase_boot_entries_into_new(run);
    }
    run.kept.clear();
    end_disk_copy(run, stopped);
}

void da_run_archive(bool immediate) {
    da_operation_state& m = da_operations();
    auto* computer = dynamic_cast<archive_computer*>(da_selected_computer());
    if (computer == nullptr || computer->facet() == nullptr) {
        fail(kDaNoArchive);
        return;
    }
    archive_facet* facet = computer->facet();
    if (!immediate && m.record_level != 0) {
        uint64_t estimate = 1000;
        if (stddisk* first = computer->first_disk();
            first != nullptr && first->bytes_per_second() != 0)
            estimate = facet->total_size() * 1000 / first->bytes_per_second();
        (void)da_add_operation_record(DAC_RUN_ARCHIVE, nullptr, nullptr, nullptr, estimate, 0);
    }
    if (!immediate && !executing())
        return;
    if (!immediate)
        da_send_message(DAC_RUN_ARCHIVE);
    bool stop = false;
    Fdisk::Error error = facet->run_archive(
        &stop,
        [](void*, uint64_t done, uint64_t total) {
            da_notify_step_progress(static_cast<uint32_t>(std::min<uint64_t>(done, 0xFFFFFFFF)),
                                    static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFF)));
            return da_operations().cancel != 0;
        },
        nullptr);
    if (error.IsEmpty())
        return;
    if (Common::IsCanceled(error)) {
        m.cancel = 1;
        return;
    }
    (void)da_report_error(nullptr, 0, 3, error, da_error_flag::kOperationEnded);
    da_set_last_error(kDaDiskOperationFailed);
}
