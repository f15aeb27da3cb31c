#include "disk_admin/edits/removal_marks.h"

#include <vector>

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/tree_list.h"

namespace {

void toggle_letter(da_computer& computer, uint8_t letter) {
    if (letter < kFirstLetter || letter > kLastLetter)
        return;
    computer.set_free_letters_working(computer.free_letters_working() ^
                                      (1u << (letter - kFirstLetter)));
}

bool frees_letters(const da_computer* computer) {
    return computer != nullptr && computer->has_option(da_computer_option::kFreeMarkedLetters);
}

// From the table upwards (never the MBR): a record without an unmarked partition and with at
// most one other unmarked entry (the link onwards) gets mark 1; stops at a marked record.
void mark_tables_up(table_holder* table) {
    for (; table != nullptr && table->parent() != nullptr; table = table->parent()) {
        if (table->removal_mark() == holder::kTableMarked)
            return;
        uint32_t unmarked_volumes = 0;
        uint32_t unmarked_others = 0;
        for (uint32_t s = 0; s < Fdisk::Mbr::kSlotCount; ++s) {
            const holder* h = table->entry(s).entry_holder;
            if (h == nullptr)
                continue;
            if (h->removal_mark() != 0)
                continue;
            if (h->is_table())
                ++unmarked_others;
            else
                ++unmarked_volumes;
        }
        if (unmarked_volumes != 0 || unmarked_others > 1)
            return;
        table->set_removal_mark(holder::kTableMarked);
    }
}

Fdisk::Error refresh(stddisk* disk) {
    return refresh_holders(disk != nullptr ? disk->computer() : nullptr, 0, nullptr);
}

}  // namespace

Fdisk::Error mark_for_removal(holder& partition, bool on) {
    stddisk* disk = partition.disk();
    if (disk == nullptr || partition.parent() == nullptr || partition.is_table())
        return {};
    da_computer* computer = disk->computer();
    const bool marked = partition.removal_mark() == holder::kPartitionMarked;
    if (marked != on && frees_letters(computer))
        toggle_letter(*computer, partition.assigned_letter());
    partition.set_removal_mark(on ? holder::kPartitionMarked : 0);
    if (on) {
        mark_tables_up(partition.parent());
    } else {
        const std::vector<holder*> all = tree_holders(disk->current_root());
        for (holder* h : all) {
            if (h->is_table() && h->removal_mark() == holder::kTableMarked)
                h->set_removal_mark(0);
        }
        for (holder* h : all) {
            if (!h->is_table() && h->removal_mark() == holder::kPartitionMarked)
                mark_tables_up(h->parent());
        }
    }
    return refresh(disk);
}

Fdisk::Error clear_removal_marks(da_computer* computer) {
    if (computer == nullptr)
        return {};
    bool cleared = false;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (!disk->present())
            continue;
        for (holder* h : tree_holders(disk->current_root())) {
            if (h->removal_mark() == 0)
                continue;
            if (h->removal_mark() == holder::kPartitionMarked && frees_letters(computer))
                toggle_letter(*computer, h->assigned_letter());
            h->set_removal_mark(0);
            cleared = true;
        }
    }
    if (!cleared)
        return {};
    return refresh_holders(computer, 0, nullptr);
}

Fdisk::Error set_letter_and_apply(holder& partition, uint8_t letter, bool apply) {
    if (letter < kFirstLetter || letter > kLastLetter)
        letter = 0;
    stddisk* disk = partition.disk();
    da_computer* computer = disk != nullptr ? disk->computer() : nullptr;
    vol_handler* volume = partition.volume();
    if (computer == nullptr || volume == nullptr || letter == partition.assigned_letter())
        return {};
    partition.set_assigned_letter(letter);
    Fdisk::Error error = refresh_holders(computer, 0, nullptr);
    if (!apply)
        return error;
    if (volume->device_handle() != 0) {
        // A mounted volume takes the letter itself: the change is one the user sees at once.
        volume->set_letter(letter);
        computer->set_letters_changed(true);
    } else {
        disk->assign_letter(partition.start(), partition.size(), letter, true);
    }
    return error;
}

Fdisk::Error da_set_hide_codes(da_computer* computer, uint32_t code, stddisk* disk, bool apply) {
    if (computer == nullptr || disk == nullptr || disk->computer() != computer)
        return {};
    for (holder* h : tree_holders(disk->current_root())) {
        partition_entry* entry = h->own_entry();
        if (entry == nullptr || h->is_table())
            continue;
        const uint32_t wanted = h->is_volume() ? code : 0;
        if (entry->hide_code == wanted)
            continue;
        entry->hide_code = wanted;
        if (apply)
            h->parent()->set_modified(true);
    }
    return apply_table_change(computer, apply, disk, true);
}
