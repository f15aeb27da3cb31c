#include "disk_admin/walker/partition_walker.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/util/little_endian.h"
#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/disk/scheme_detection.h"
#include "disk_admin/disk/scheme_record.h"
#include "disk_admin/disk/shared_sector_buffer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/holder_owner.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/types/partition_types.h"
#include "disk_admin/walker/boot_entry_record.h"
#include "disk_admin/walker/mbr_boot_program.h"
#include "disk_admin/walker/partition_volumes.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/mbr_type_classes.h"

namespace {

using Fdisk::Mbr::kSlotCount;
using Fdisk::Mbr::kTableSectorSize;

// Raising sites of the table writes.
constexpr uint64_t kTagTableWriteFailed = 0x5D0B7A1C00000101ull;
constexpr uint64_t kTagMbrReadFailed = 0x5D0B7A1C00000102ull;
constexpr uint64_t kTagTableNotRead = 0x5D0B7A1C00000103ull;
constexpr uint64_t kTagTableDamaged = 0x5D0B7A1C00000104ull;
constexpr uint64_t kTagTableInPartition = 0x5D0B7A1C00000105ull;
constexpr uint64_t kTagTableOffDisk = 0x5D0B7A1C00000106ull;
constexpr uint64_t kTagSectorTooSmall = 0x5D0B7A1C00000107ull;
constexpr uint64_t kTagBootEntryTooFar = 0x5D0B7A1C00000108ull;
constexpr uint64_t kTagLinkedTableNotWritten = 0x5D0B7A1C00000109ull;
constexpr uint64_t kTagTableUnreadable = 0x5D0B7A1C0000010Aull;
constexpr uint64_t kTagTableOffDiskRead = 0x5D0B7A1C0000010Bull;
constexpr uint64_t kTagChainLinksBack = 0x5D0B7A1C0000010Cull;

// Places in a table sector, from the disk model's layout of one.
using Fdisk::Mbr::TableImage;
constexpr size_t kEntriesAt = TableImage::kOffsetInSector + offsetof(TableImage, entries);
constexpr size_t kSignatureAt = TableImage::kOffsetInSector + offsetof(TableImage, signature);
constexpr size_t kDiskSignatureAt =
    TableImage::kOffsetInSector + offsetof(TableImage, diskSignature);
constexpr uint8_t kHiddenBit = 0x10;
constexpr uint8_t kHiddenPlaceholder = 0xBB;
constexpr uint8_t kLbaExtended = 0x0F;
constexpr uint8_t kChsExtended = 0x05;

bool is_partition(uint8_t type) {
    return type != 0 && !is_extended_type(type);
}

// The bytes of a sector the layer reads or writes: the shared buffer, grown to the disk's
// sector; null when a sector of the disk cannot hold a table.
uint8_t* sector_buffer(const stddisk& disk) {
    const uint32_t size = disk.GetSectorSize();
    if (size < kTableSectorSize || !reserve_shared_sector_buffer(size))
        return nullptr;
    return shared_sector_buffer();
}

Fdisk::Error caused(uint64_t tag, uint32_t code, const Fdisk::Error& cause) {
    Fdisk::Error error(tag, code);
    error.SetCause(cause);
    return error;
}

}  // namespace

partition_walker::partition_walker(stddisk* disk, uint32_t flags, table_holder** root)
    : disk_(disk), flags_(flags) {
    if (disk_ == nullptr)
        return;
    root_ = root != nullptr ? root : disk_->current_table();
    list_walk_ = root_ == nullptr;
    if (!list_walk_ && *root_ != nullptr)
        (*root_)->clear_walk_marks();
}

holder* partition_walker::current() const {
    if (list_walk_)
        return own_holder_;
    if (table_ == nullptr)
        return root_ != nullptr ? *root_ : nullptr;
    return table_->entry(slot_).entry_holder;
}

void partition_walker::set_current(holder* h) {
    if (list_walk_)
        own_holder_ = h;
    else if (table_ == nullptr)
        *root_ = as_table(h);
    else
        table_->entry(slot_).entry_holder = h;
}

bool partition_walker::visit() {
    if (disk_ == nullptr)
        return true;
    if (list_walk_) {
        own_holder_ = own_holder_ != nullptr ? own_holder_->next_holder : disk_->holders().first();
        return own_holder_ == nullptr;
    }
    // Removing empty extended boot records may read a chain of them that comes back to itself;
    // such a loop is found by the sectors it repeats (Brent's cycle search, which keeps two
    // sectors), and the table where it is found is kept as damaged.
    uint64_t tortoise = UINT64_MAX;
    uint64_t power = 1;
    uint64_t length = 0;
    bool loop_found = false;
    for (;;) {
        if (entry_type_ == 0)
            return false;
        holder* h = current();
        bool fresh = false;
        if (h == nullptr) {
            h = create_holder();
            if (h == nullptr)
                return false;
            set_current(h);
            fresh = true;
        }
        h->clear_flags(holder::kMatched);
        bool table_listed = false;
        if ((flags_ & kScratch) == 0) {
            for (holder* other = disk_->holders().first(); other != nullptr;
                 other = other->next_holder) {
                if (other == h || other->disk() != disk_ ||
                    !ranges_overlap(other->start(), other->size(), current_start_, current_size_))
                    continue;
                other->add_flags(holder::kMatched);
                h->add_flags(holder::kMatched);
                table_listed = table_listed || other->is_table();
            }
        }
        table_holder* table = as_table(h);
        bool readable = fresh && table != nullptr && !table_listed;
        if (on_root()) {
            const uint8_t scheme = disk_->detect_scheme_code();
            readable = readable && scheme == 0;
            // The disk's tables are read anew: what their readers say of it starts again, a GPT
            // disk's from its own reader.
            if (fresh && table != nullptr)
                disk_->set_scheme_record(scheme == kSchemeGpt ? read_gpt_record(*disk_)
                                                              : Common::Error());
            if (h->volume() == nullptr) {
                const holder_owner* computer = holder_owner_of(*disk_);
                const bool stub =
                    computer != nullptr &&
                    ((scheme == kSchemeDynamic &&
                      computer->has_option(da_computer_option::kDynamicStub)) ||
                     (scheme == kSchemeGpt && computer->has_option(da_computer_option::kGptStub)));
                const partition_volume_maker make = partition_volume_slot().Get();
                h->attach_volume(false, make != nullptr ? make(stub) : nullptr, 0);
            }
        }
        if (readable)
            read_table(*table, on_root());
        if ((flags_ & kCompress) != 0 && table != nullptr && !on_root()) {
            if (loop_found) {
                table->add_flags(holder::kDamagedChain);
                error_ = true;
                note_read_error(Fdisk::Error(kTagChainLinksBack, Fdisk::Mbr::Codes::kTableIo,
                                             "the chain of extended boot records links back"));
            } else if (compress(*table)) {
                if (current() == nullptr && entry_type_ != 0) {
                    // The chain goes on in a table still to be read.
                    if (current_start_ == tortoise) {
                        loop_found = true;
                    } else if (power == length) {
                        tortoise = current_start_;
                        power *= 2;
                        length = 0;
                    }
                    ++length;
                }
                continue;
            }
        }
        list_holder(*h);
        return false;
    }
}

holder* partition_walker::create_holder() {
    if (on_root())
        return new table_holder(disk_, 0, 0, nullptr);
    if (is_extended_type(entry_type_)) {
        if (tree_has_table_at(current_start_)) {
            table_->add_flags(holder::kDamagedChain);
            error_ = true;
            note_read_error(Fdisk::Error(kTagChainLinksBack, Fdisk::Mbr::Codes::kTableIo,
                                         "the chain of extended boot records links back"));
            entry_type_ = 0;
            return nullptr;
        }
        return new table_holder(disk_, current_start_, slot_, table_);
    }
    const uint32_t id = (flags_ & kNoIds) != 0 ? 0 : da_next_read_id();
    return new partition_holder(disk_, current_start_, current_size_, slot_, table_, id);
}

void partition_walker::read_table(table_holder& table, bool root) {
    uint8_t* buffer = sector_buffer(*disk_);
    const uint32_t code = root ? Fdisk::Mbr::Codes::kSectorZeroIo : Fdisk::Mbr::Codes::kTableIo;
    // A link past the end of the disk names no sector of it: nothing is read from there.
    Fdisk::Error failed;
    if (buffer != nullptr && table.start() > disk_->GetLastSector())
        failed =
            Fdisk::Error(kTagTableOffDiskRead, code, "a partition table beyond the disk's end");
    else if (buffer != nullptr)
        failed = disk_->IoOp(Fdisk::SimpleDisk::kRead, table.start(), buffer, 1);
    if (buffer == nullptr || failed) {
        table.add_flags(holder::kReadError);
        error_ = true;
        if (failed.GetCode() != code)
            failed = caused(kTagTableUnreadable, code, failed);
        note_read_error(failed);
        return;
    }
    table.mark_read();
    const auto sector = Fdisk::Mbr::TableSector::FromBytes(buffer);
    if (!sector.table.HasSignature()) {
        table.add_flags(holder::kNoSignature);
        return;
    }
    const boot_entry_record record = read_boot_entry_record(buffer, *disk_);
    if (root) {
        disk_->set_boot_entry_present(record.found != boot_entry_record::form::none);
        if (da_boot_entry* entry = disk_->boot_entry())
            *entry = record.entry;
    }
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        partition_entry& entry = table.entry(slot);
        entry = partition_entry{};
        entry.raw = sector.table.entries[slot];
        const uint8_t type = entry.type();
        const uint8_t remembered = record.has_types ? record.types[slot] : 0;
        if (remembered != 0) {
            if (type == kHiddenPlaceholder) {
                entry.raw.SetType(remembered);
                entry.hide_code = partition_entry::kHiddenType;
            } else if (type == 0 && entry.lba_start() != 0 && entry.lba_count() != 0) {
                entry.raw.SetType(remembered);
                entry.hide_code = partition_entry::kHiddenEmpty;
            }
        } else if ((type & kHiddenBit) != 0 && Fdisk::IsFatOrNtfsType(type & ~kHiddenBit)) {
            entry.raw.SetType(static_cast<uint8_t>(type & ~kHiddenBit));
            entry.hide_code = partition_entry::kHiddenType;
        }
    }
    if (root)
        disk_->set_nt_disk_signature(little_endian::GetLe32(buffer + kDiskSignatureAt));
}

bool partition_walker::compress(table_holder& table) {
    table_holder* parent = table.parent();
    // Only a table that an edit changed is taken out of its chain: an extended boot record as
    // the disk holds it stays, the empty one of an extended partition without logical drives too.
    if (parent == nullptr || !table.is_read() || !table.is_modified() ||
        (table.flags() & (holder::kReadError | holder::kNoSignature | holder::kDamagedChain)) != 0)
        return false;
    int32_t link = -1;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const uint8_t type = table.entry(slot).type();
        if (type == 0)
            continue;
        if (!is_extended_type(type) || link >= 0)
            return false;
        link = static_cast<int32_t>(slot);
    }
    partition_entry& in_parent = parent->entry(table.index());
    const bool parent_is_mbr = parent->parent() == nullptr;
    partition_entry replacement{};
    uint64_t next_start = 0;
    if (link >= 0) {
        const partition_entry& onwards = table.entry(static_cast<uint32_t>(link));
        next_start = onwards.entry_holder != nullptr ? onwards.entry_holder->start()
                                                     : chain_base_ + onwards.lba_start();
        // A link that comes back to this table or into the tree is left for the walk to refuse.
        if (onwards.entry_holder == nullptr &&
            (next_start == table.start() || tree_has_table_at(next_start)))
            return false;
        // The parent's entry keeps its own kind of extended type and its indicator; where and
        // how far it reaches comes from the link it takes over. The MBR's entries count from
        // sector 0, an extended boot record's links from the first extended boot record.
        const uint64_t base = parent_is_mbr ? 0 : extended_base_;
        if (next_start < base || next_start - base > UINT32_MAX)
            return false;
        replacement = onwards;
        replacement.raw.bytes[Fdisk::Mbr::RawEntry::kStatusAt] = in_parent.status();
        replacement.raw.SetType(in_parent.type());
        replacement.hide_code = in_parent.hide_code;
        replacement.logical_count = in_parent.logical_count;
        replacement.raw.SetStart(static_cast<uint32_t>(next_start - base));
        if (replacement.entry_holder != nullptr)
            replacement.entry_holder->set_place(table.index(), parent);
        table.entry(static_cast<uint32_t>(link)).entry_holder = nullptr;
    }
    in_parent = replacement;
    parent->set_modified(true);
    parent->set_link_taken_over(table.index());
    disk_->holders().unlink(&table);
    delete &table;
    if (link < 0) {
        entry_type_ = 0;
        return true;
    }
    current_start_ = next_start;
    current_size_ = 1;
    if (parent_is_mbr)
        extended_base_ = next_start;
    return true;
}

void partition_walker::list_holder(holder& h) {
    const bool listed =
        h.next_holder != nullptr || h.prev_holder != nullptr || disk_->holders().first() == &h;
    if (listed)
        return;
    if ((flags_ & kListAll) != 0 || ((flags_ & kScratch) == 0 && h.removal_mark() == 0))
        disk_->holders().insert_sorted(&h);
}

bool partition_walker::take_entry() {
    const partition_entry& entry = table_->entry(slot_);
    const uint8_t type = entry.type();
    const bool link = is_extended_type(type);
    entry_type_ = type;
    // Partitions in the first pass, links in the second; a damaged table's links lead nowhere.
    if (second_pass_ != link || (link && (table_->flags() & holder::kDamagedChain) != 0))
        entry_type_ = 0;
    current_start_ = entry.lba_start();
    if (entry_type_ == 0)
        return true;
    if (!link) {
        if (table_->parent() != nullptr)
            current_start_ += table_->start();
        current_size_ = entry.lba_count();
        if (current_size_ != 0)
            extended_end_ = std::max(extended_end_, current_start_ + current_size_ - 1);
    } else {
        if (table_->parent() == nullptr) {
            chain_base_ = current_start_;
            extended_base_ =
                entry.entry_holder != nullptr ? entry.entry_holder->start() : current_start_;
            extended_end_ = 0;
            logical_count_ = 0;
        } else {
            current_start_ += chain_base_;
        }
        current_size_ = 1;
    }
    if (entry.entry_holder != nullptr)
        current_start_ = entry.entry_holder->start();
    return true;
}

bool partition_walker::next(leave_callback callback, void* argument) {
    if (disk_ == nullptr)
        return false;
    if (list_walk_)
        return own_holder_ != nullptr;
    if (is_extended_type(entry_type_)) {
        if (table_holder* into = as_table(current())) {
            if (table_ != nullptr)
                update_levels(1);
            second_pass_ = false;
            slot_ = 0;
            table_ = into;
            into->clear_walk_marks();
            return take_entry();
        }
    }
    for (;;) {
        if (table_ == nullptr)
            return false;
        if (++slot_ < kSlotCount)
            return take_entry();
        if (!second_pass_) {
            second_pass_ = true;
            slot_ = 0;
            return take_entry();
        }
        table_holder& left = *table_;
        // Where the extended partition ends, for the link to the table just left: the table's
        // own partitions below another extended boot record, the whole chain's below the MBR.
        uint64_t end = 0;
        bool end_known = false;
        if (left.parent() != nullptr && left.parent()->parent() != nullptr) {
            for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
                const partition_entry& entry = left.entry(slot);
                if (!is_partition(entry.type()) || entry.lba_count() == 0)
                    continue;
                end = std::max(end, left.start() + entry.lba_start() + entry.lba_count() - 1);
                end_known = true;
            }
        } else if (left.parent() != nullptr) {
            end = extended_end_;
            end_known = extended_end_ != 0;
        }
        // The link to the table is brought into line with the chain only where an edit changed
        // the table or one below it, or the link took over from a removed record: a chain that
        // no edit touched keeps its links as the disk holds them.
        const bool edited = left.is_modified() || left.chain_changed();
        if ((flags_ & kWrite) != 0 && left.is_modified())
            write_table(left);
        slot_ = left.index();
        table_ = left.parent();
        if (callback != nullptr)
            callback(*this, argument);
        if (table_ == nullptr) {
            entry_type_ = 0;
            return false;
        }
        second_pass_ = true;
        update_levels(-1);
        if (edited || table_->link_taken_over(slot_)) {
            fix_link(left, end, end_known);
            table_->set_chain_changed();
        }
        table_->entry(slot_).logical_count = logical_count_;
    }
}

void partition_walker::update_levels(int32_t step) {
    const auto delta = static_cast<uint32_t>(step);
    const partition_entry& entry = table_->entry(slot_);
    if (entry.hide_code != 0) {
        level_a_ += delta;
        level_b_ += delta;
        level_c_ += delta;
        return;
    }
    bool earlier_chs_extended = false;
    bool earlier_extended = false;
    for (uint32_t slot = 0; slot < slot_; ++slot) {
        const partition_entry& other = table_->entry(slot);
        if (other.hide_code != 0)
            continue;
        earlier_chs_extended = earlier_chs_extended || other.type() == kChsExtended;
        earlier_extended = earlier_extended || is_extended_type(other.type());
    }
    if (entry.type() == kLbaExtended || earlier_chs_extended)
        level_a_ += delta;
    if (earlier_extended)
        level_b_ += delta;
    if (entry.type() == kLbaExtended)
        level_c_ += delta;
}

void partition_walker::fix_link(table_holder& left, uint64_t end, bool end_known) {
    partition_entry& entry = table_->entry(left.index());
    const uint64_t base = table_->parent() != nullptr ? extended_base_ : 0;
    bool changed = false;
    if (left.start() < base || left.start() - base > UINT32_MAX) {
        // A link that cannot be expressed stays as it was.
        error_ = true;
    } else if (entry.lba_start() != left.start() - base) {
        entry.raw.SetStart(static_cast<uint32_t>(left.start() - base));
        changed = true;
    }
    changed = set_entry_chs(entry.raw.FirstChsGroup(), left.start(), *disk_) || changed;
    // Without partitions below it (or when the table could not be read) nothing tells how far
    // the link reaches: its count stays as it was.
    if (end_known && end >= left.start()) {
        const uint64_t count = end - left.start() + 1;
        if (count > UINT32_MAX) {
            error_ = true;
        } else if (entry.lba_count() != count) {
            entry.raw.SetCount(static_cast<uint32_t>(count));
            changed = true;
        }
        changed = set_entry_chs(entry.raw.LastChsGroup(), end, *disk_) || changed;
    }
    if (changed)
        table_->set_modified(true);
}

bool partition_walker::tree_has_table_at(uint64_t sector) const {
    holder* root = root_ != nullptr ? *root_ : nullptr;
    for (holder* h = root; h != nullptr; h = tree_next(h, root)) {
        if (h->is_table() && h->start() == sector)
            return true;
    }
    return false;
}

bool partition_walker::tree_covers(uint64_t sector) const {
    holder* root = root_ != nullptr ? *root_ : nullptr;
    for (holder* h = root; h != nullptr; h = tree_next(h, root)) {
        if (!h->is_table() && h->size() != 0 && h->start() <= sector && sector <= h->last())
            return true;
    }
    return false;
}

void partition_walker::note_read_error(const Fdisk::Error& why) {
    // The first failure of a read stays the disk's record; a later one adds nothing to it.
    if (disk_->scheme_record().IsEmpty())
        disk_->set_scheme_record(why);
}

void partition_walker::fail_write(table_holder& table, const Fdisk::Error& why) {
    table.add_flags(holder::kWriteError);
    table.set_modified(false);
    error_ = true;
    if (write_error_.IsEmpty())
        write_error_ = why;
}

namespace {

// The boot indicators of a table about to be written. The MBR's stand as the entries hold them:
// which partition boots changes only by an edit that sets one active, never because some other
// edit wrote the table. An extended boot record without an active partition has every indicator
// cleared, its link included.
void settle_active_flags(table_holder& table) {
    if (table.parent() == nullptr)
        return;
    partition_entry* entries = table.entries();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (is_partition(entries[slot].type()) && entries[slot].is_active_flagged())
            return;
    }
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        entries[slot].raw.bytes[Fdisk::Mbr::RawEntry::kStatusAt] = 0;
}

}  // namespace

void partition_walker::write_table(table_holder& table) {
    const bool mbr = table.parent() == nullptr;
    const uint32_t table_io = Fdisk::Mbr::Codes::kTableIo;
    if (!table.is_read()) {
        fail_write(table, Fdisk::Error(kTagTableNotRead, table_io));
        return;
    }
    if ((table.flags() & holder::kDamagedChain) != 0) {
        fail_write(table, Fdisk::Error(kTagTableDamaged, table_io));
        return;
    }
    if (!mbr && table.start() > disk_->GetLastSector()) {
        fail_write(table, Fdisk::Error(kTagTableOffDisk, table_io));
        return;
    }
    // An extended boot record never goes over the data of a partition.
    if (!mbr && tree_covers(table.start())) {
        fail_write(table, Fdisk::Error(kTagTableInPartition, table_io));
        return;
    }
    // Nor does a table link to one that was not written: its sector may hold anything. The
    // tables below are written first, so a failed one keeps every table above it as it was.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const holder* linked = table.entry(slot).entry_holder;
        if (linked != nullptr && linked->is_table() &&
            (linked->flags() & holder::kWriteError) != 0) {
            fail_write(table, Fdisk::Error(kTagLinkedTableNotWritten, table_io));
            return;
        }
    }
    uint8_t* buffer = sector_buffer(*disk_);
    if (buffer == nullptr) {
        fail_write(table, Fdisk::Error(kTagSectorTooSmall, Fdisk::Mbr::Codes::kNotSupported));
        return;
    }
    const uint32_t size = disk_->GetSectorSize();
    da_boot_entry* boot = mbr ? disk_->boot_entry() : nullptr;
    const bool record = !mbr || disk_->boot_entry_present();
    if (record && boot != nullptr && boot->sector > UINT32_MAX) {
        fail_write(table, Fdisk::Error(kTagBootEntryTooFar, Fdisk::Mbr::Codes::kDoesNotFit));
        return;
    }
    if (mbr) {
        // The MBR keeps what it holds besides its table; one that cannot be read is not written.
        if (const Fdisk::Error failed = disk_->IoOp(Fdisk::SimpleDisk::kRead, 0, buffer, 1)) {
            table.add_flags(holder::kReadError);
            error_ = true;
            if (write_error_.IsEmpty())
                write_error_ = caused(kTagMbrReadFailed, Fdisk::Mbr::Codes::kSectorZeroIo, failed);
            return;
        }
        if (little_endian::GetLe16(buffer + kSignatureAt) == Fdisk::Mbr::kTableSignature) {
            if (boot != nullptr && boot->changed != 0)
                std::memcpy(buffer, kMbrBootProgram.data(), kMbrBootProgram.size());
        } else {
            std::memset(buffer, 0, size);
            little_endian::PutLe32(buffer + kDiskSignatureAt, disk_->nt_disk_signature());
            std::memcpy(buffer, kMbrBootProgram.data(), kMbrBootProgram.size());
        }
    } else {
        std::memset(buffer, 0, size);
    }
    little_endian::PutLe16(buffer + kSignatureAt, Fdisk::Mbr::kTableSignature);
    settle_active_flags(table);
    std::array<uint8_t, kSlotCount> remembered{};
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const partition_entry& entry = table.entry(slot);
        Fdisk::Mbr::RawEntry raw = entry.raw;
        const uint8_t type = entry.type();
        if (entry.hide_code == partition_entry::kHiddenType && Fdisk::IsFatOrNtfsType(type)) {
            raw.SetType(static_cast<uint8_t>(type | kHiddenBit));
        } else if (entry.hide_code != 0 && record) {
            raw.SetType(entry.hide_code == partition_entry::kHiddenType ? kHiddenPlaceholder : 0);
            remembered[slot] = type;
        }
        std::memcpy(buffer + kEntriesAt + slot * Fdisk::Mbr::RawEntry::kSize, raw.bytes.data(),
                    Fdisk::Mbr::RawEntry::kSize);
    }
    if (record)
        put_boot_entry_record(buffer, remembered, boot);
    if (const Fdisk::Error failed =
            disk_->IoOp(Fdisk::SimpleDisk::kWrite, table.start(), buffer, 1)) {
        fail_write(table, caused(kTagTableWriteFailed, table_io, failed));
        return;
    }
    table.clear_flags(holder::kNoSignature);
    table.set_modified(false);
    disk_->set_sector0_written(true);
}
