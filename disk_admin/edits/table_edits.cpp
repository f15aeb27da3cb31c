#include "disk_admin/edits/table_edits.h"

#include <algorithm>
#include <vector>

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/boot_entry_tracker.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/types/partition_types.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"

namespace {

constexpr uint32_t kSlots = Fdisk::Mbr::kSlotCount;
constexpr uint8_t kExtendedType = 0x05;
constexpr uint32_t kLinkSlot = 1;
constexpr uint32_t kPartitionSlot = 0;
constexpr uint32_t kHiddenEmpty = partition_entry::kHiddenEmpty;

// The order in which a table's empty entries become the link to a new extended boot record.
constexpr uint32_t kLinkOrder[kSlots] = {1, 2, 3, 0};

void clear_entry(partition_entry& entry) {
    entry = partition_entry{};
}

// The range of every partition and the sector of every table of the disk's current tree.
struct occupied_range {
    uint64_t start;
    uint64_t size;
};

std::vector<occupied_range> occupied_ranges(stddisk& disk) {
    std::vector<occupied_range> ranges;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (h.is_table()) {
            ranges.push_back({h.start(), 1});
            return;
        }
        ranges.push_back({h.start(), h.size()});
    });
    return ranges;
}

bool overlaps_any(const std::vector<occupied_range>& ranges, uint64_t start, uint64_t size) {
    for (const occupied_range& r : ranges) {
        if (ranges_overlap(r.start, r.size, start, size))
            return true;
    }
    return false;
}

// The first extended boot record above the table (the one directly under the MBR).
table_holder* first_ebr_above(table_holder* table) {
    table_holder* above = nullptr;
    for (table_holder* t = table; t != nullptr && t->parent() != nullptr; t = t->parent())
        above = t;
    return above;
}

Fdisk::Error finish_edit(holder& h, bool apply) {
    stddisk* disk = h.disk();
    if (disk == nullptr)
        return {};
    if (apply && h.parent() != nullptr)
        h.parent()->set_modified(true);
    return apply_table_change(disk->computer(), apply, disk, true);
}

// Fills a new partition's entry: zeros, the CHS addresses of its first and last sector, the
// type, the lead as LBA start and the size.
void fill_entry(partition_entry& entry, const stddisk& disk, uint64_t start, uint64_t size,
                uint32_t type, uint32_t lead, holder* owner) {
    clear_entry(entry);
    (void)set_entry_chs(entry.raw.FirstChsGroup(), start, disk);
    (void)set_entry_chs(entry.raw.LastChsGroup(), start + size - 1, disk);
    entry.raw.SetType(static_cast<uint8_t>(type));
    entry.raw.SetStart(lead);
    entry.raw.SetCount(static_cast<uint32_t>(size));
    entry.entry_holder = owner;
}

// The nearest table before start that can link a new extended boot record, and the slot of its
// link; null when none can.
table_holder* find_link_table(stddisk& disk, uint64_t start, uint32_t& link_slot) {
    // The tables by falling start (the holder list lists no tables outside a full listing).
    std::vector<table_holder*> tables;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (table_holder* t = as_table(&h))
            tables.push_back(t);
    });
    std::sort(tables.begin(), tables.end(),
              [](const table_holder* a, const table_holder* b) { return a->start() > b->start(); });
    for (table_holder* table : tables) {
        if (table->start() >= start)
            continue;
        for (uint32_t slot = 0; slot < kSlots; ++slot) {
            if (is_extended_type(table->entry(slot).type())) {
                link_slot = slot;
                return table;
            }
        }
        for (uint32_t slot : kLinkOrder) {
            if (table->entry(slot).type() == 0 && table->entry(slot).entry_holder == nullptr) {
                link_slot = slot;
                return table;
            }
        }
    }
    return nullptr;
}

}  // namespace

void removal_record::clear() {
    drop_volume();
    id = 0;
    word = 0;
    keep_volume = 0;
    origin_id = 0;
}

void removal_record::drop_volume() {
    if (volume != nullptr)
        volume->release();
    volume = nullptr;
}

Fdisk::Error apply_table_change(da_computer* computer, bool write, stddisk* disk, bool compress) {
    uint32_t flags = 0;
    if (write)
        flags |= partition_walker::kWrite;
    if (compress)
        flags |= partition_walker::kCompress;
    return refresh_holders(computer, flags, disk);
}

void make_room(table_holder& table, uint32_t slot) {
    if (slot >= kSlots)
        return;
    auto empty = [&](uint32_t s) {
        return table.entry(s).type() == 0 && table.entry(s).entry_holder == nullptr;
    };
    if (empty(slot))
        return;
    auto move = [&](uint32_t from, uint32_t to) {
        table.entry(to) = table.entry(from);
        clear_entry(table.entry(from));
        if (holder* h = table.entry(to).entry_holder)
            h->set_place(static_cast<uint8_t>(to), &table);
    };
    for (uint32_t below = slot; below-- > 0;) {
        if (!empty(below))
            continue;
        for (uint32_t s = below + 1; s <= slot; ++s)
            move(s, s - 1);
        return;
    }
    for (uint32_t above = slot + 1; above < kSlots; ++above) {
        if (!empty(above))
            continue;
        for (uint32_t s = above; s > slot; --s)
            move(s - 1, s);
        return;
    }
}

partition_holder* create_partition(uint64_t start, uint64_t lead, uint64_t size, bool primary,
                                   stddisk* disk, uint32_t type, removal_record* record, bool apply,
                                   uint32_t slot, Fdisk::Error* write_error) {
    if (write_error != nullptr)
        *write_error = {};
    if (disk == nullptr || disk->current_root() == nullptr || size == 0 || type == 0 || type > 0xFF)
        return nullptr;
    // The entry's fields are 32 bits wide; the range stays on the disk.
    const uint64_t last = start + size - 1;
    if (last < start || last > disk->GetLastSector() || size > UINT32_MAX || lead > UINT32_MAX ||
        lead > start)
        return nullptr;
    const std::vector<occupied_range> used = occupied_ranges(*disk);
    if (overlaps_any(used, start, size))
        return nullptr;

    table_holder* root = disk->current_root();
    table_holder* table = nullptr;
    uint32_t entry_slot = 0;
    if (primary) {
        if (start > UINT32_MAX || lead != start)
            return nullptr;
        // Nor may a primary partition reach into the extended partition.
        for (uint32_t s = 0; s < kSlots; ++s) {
            const partition_entry& e = root->entry(s);
            if (is_extended_type(e.type()) &&
                ranges_overlap(e.lba_start(), e.lba_count(), start, size))
                return nullptr;
        }
        for (uint32_t s = 0; s < kSlots; ++s) {
            if (root->entry(s).type() == 0 && root->entry(s).entry_holder == nullptr) {
                table = root;
                entry_slot = s;
                break;
            }
        }
        if (table == nullptr)
            return nullptr;
        if (apply && (root->flags() & holder::kNoSignature) != 0)
            disk->before_new_partition();
    } else {
        const uint64_t ebr = start - lead;
        if (lead == 0 || overlaps_any(used, ebr, 1))
            return nullptr;
        uint32_t link_slot = 0;
        table_holder* link_table = find_link_table(*disk, start, link_slot);
        if (link_table == nullptr)
            return nullptr;
        table_holder* top = link_table->parent() == nullptr ? nullptr : first_ebr_above(link_table);
        const uint64_t base = top != nullptr ? top->start() : 0;
        if (ebr < base || ebr - base > UINT32_MAX)
            return nullptr;
        // The extended partition's entry follows its records when the refresh fixes the links;
        // the partition and its record only have to stay clear of every other partition.

        partition_entry& link = link_table->entry(link_slot);
        uint64_t link_end = start + size;
        if (link_table->parent() == nullptr && is_extended_type(link.type())) {
            // The MBR's extended partition keeps its end when the new record goes in front.
            const uint64_t old_end = uint64_t(link.lba_start()) + link.lba_count();
            link_end = old_end > link_end ? old_end : link_end;
        }
        if (link_end - ebr > UINT32_MAX)
            return nullptr;

        // Nothing is refused from here on.
        auto* fresh = new table_holder(disk, ebr, static_cast<uint8_t>(link_slot), link_table);
        fresh->mark_read();
        if (is_extended_type(link.type()) && link.entry_holder != nullptr) {
            // Between two records: the old link moves into the new record's slot 1.
            fresh->entry(kLinkSlot) = link;
            fresh->entry(kLinkSlot).raw.SetType(kExtendedType);
            link.entry_holder->set_place(static_cast<uint8_t>(kLinkSlot), fresh);
        }
        clear_entry(link);
        fill_entry(link, *disk, ebr, link_end - ebr, kExtendedType,
                   static_cast<uint32_t>(link_table->parent() == nullptr ? ebr : ebr - base),
                   fresh);
        link_table->set_modified(true);
        table = fresh;
        entry_slot = kPartitionSlot;
        fresh->set_modified(true);
    }

    // A chosen slot applies to the MBR, which had a free entry, so that make_room frees the
    // slot. A logical partition always takes slot 0 of its new record, where a record's
    // partition is read from.
    if (primary && slot < kSlots) {
        make_room(*table, slot);
        entry_slot = slot;
    }

    const uint32_t id = record != nullptr && record->id != 0 ? record->id : da_next_created_id();
    auto* partition =
        new partition_holder(disk, start, size, static_cast<uint8_t>(entry_slot), table, id);
    fill_entry(table->entry(entry_slot), *disk, start, size, type, static_cast<uint32_t>(lead),
               partition);

    if (apply)
        table->set_modified(true);
    Fdisk::Error error = apply_table_change(disk->computer(), apply, disk, true);

    if (record != nullptr) {
        partition->set_origin_id(record->origin_id);
        vol_handler* volume = record->volume;
        record->volume = nullptr;
        // The record's reference goes over to the holder.
        partition->attach_volume(apply && record->keep_volume == 0, volume, record->word);
    }
    if (!error.IsEmpty()) {
        if (write_error != nullptr)
            *write_error = error;
        return nullptr;
    }
    return partition;
}

Fdisk::Error remove_partition(partition_holder* partition, bool apply, bool take_volume,
                              removal_record* record, bool force) {
    if (partition == nullptr || partition->parent() == nullptr)
        return {};
    // A stored boot entry inside the partition goes with it; a failed write of it is the
    // removal's answer unless the removal's own write failed too.
    Fdisk::Error erased;
    if (apply || force)
        erased = boot_entry_tracker::erase_for_holder(*partition, force);
    stddisk* disk = partition->disk();
    table_holder* parent = partition->parent();
    partition_entry& entry = parent->entry(partition->index());
    clear_entry(entry);
    // Out of the holder list first: the refresh lists only what the tree still holds.
    if (disk != nullptr && disk->holders().contains(partition))
        disk->holders().unlink(partition);
    if (apply)
        parent->set_modified(true);
    Fdisk::Error error =
        apply_table_change(disk != nullptr ? disk->computer() : nullptr, apply, disk, true);

    vol_handler* volume = partition->volume();
    if (volume != nullptr && (apply || take_volume) &&
        (record == nullptr || record->keep_volume == 0)) {
        // Quiet, and the partition goes whatever the answer: its volume is detached either way
        (void)volume->take_volume(vol_handler::kKeptTaken, partition->id(), true);
        (void)volume->detach();
    }
    if (record != nullptr) {
        record->drop_volume();
        record->id = partition->id();
        record->origin_id = partition->origin_id();
        if (volume != nullptr) {
            volume->add_ref();
            record->volume = volume;
        }
        partition->attach_volume(false, nullptr, 0);
    }
    delete partition;
    return error.IsEmpty() ? erased : error;
}

Fdisk::Error set_partition_active(holder& partition, bool apply) {
    table_holder* parent = partition.parent();
    if (parent == nullptr || parent->parent() != nullptr)
        return {};
    for (uint32_t s = 0; s < kSlots; ++s)
        parent->entry(s).raw.SetStatus(s == partition.index() ? partition_entry::kActive : 0);
    return finish_edit(partition, apply);
}

Fdisk::Error set_partition_type(holder& h, uint32_t type, bool apply) {
    partition_entry* entry = h.own_entry();
    if (entry == nullptr)
        return {};
    entry->raw.SetType(static_cast<uint8_t>(type));
    return finish_edit(h, apply);
}

Fdisk::Error move_to_slot(holder& h, uint32_t slot, bool apply) {
    table_holder* parent = h.parent();
    if (parent == nullptr || slot >= kSlots || slot == h.index())
        return {};
    const partition_entry moved = parent->entry(h.index());
    clear_entry(parent->entry(h.index()));
    make_room(*parent, slot);
    if (parent->entry(slot).type() != 0 || parent->entry(slot).entry_holder != nullptr) {
        parent->entry(h.index()) = moved;  // the table was full: nothing moves
        return {};
    }
    parent->entry(slot) = moved;
    h.set_place(static_cast<uint8_t>(slot), parent);
    return finish_edit(h, apply);
}

Fdisk::Error set_hide_code(holder& h, uint32_t code, bool apply) {
    partition_entry* entry = h.own_entry();
    if (entry == nullptr || entry->hide_code == code)
        return {};
    const uint32_t old_code = entry->hide_code;
    entry->hide_code = code;
    if (!apply)
        return finish_edit(h, false);
    Fdisk::Error error = finish_edit(h, true);
    vol_handler* volume = h.volume();
    stddisk* disk = h.disk();
    da_computer* computer = disk != nullptr ? disk->computer() : nullptr;
    if (volume != nullptr && computer != nullptr &&
        computer->has_option(da_computer_option::kLettersToVolumes)) {
        if (code == kHiddenEmpty)
            (void)volume->detach();
        else if (old_code == kHiddenEmpty)
            // A volume that cannot be bound stays unattached, as a hidden partition's was; its
            // holder shows it without a volume
            (void)volume->attach_to_holder(h);
    }
    return error;
}
