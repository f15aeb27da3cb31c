/*
 * Rewrites the type bytes of FAT and extended entries in the holder tree and leaves the writing to
 * the shared table change at the end. A first pass brings shown entries to their CHS types; with
 * lba, a refresh follows and a second pass raises those MBR entries that lie too far out. The
 * second pass does not lower types, so it depends on the first having run. Both go through one
 * helper that touches a table just when a type really changes. A single holder can also be
 * switched between the classes directly.
 */
#include "disk_admin/edits/type_normalisation.h"

#include <vector>

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/types/partition_types.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/tree_list.h"

namespace {

constexpr uint8_t kFat16Small = 0x04;
constexpr uint8_t kFat16 = 0x06;
constexpr uint8_t kFat32 = 0x0B;
constexpr uint8_t kFat32Lba = 0x0C;
constexpr uint8_t kFat16Lba = 0x0E;
constexpr uint8_t kExtended = 0x05;
constexpr uint8_t kExtendedLba = 0x0F;
constexpr uint64_t kSmallFat16Sectors = 65536;
constexpr da_letter_scheme kDosLetterScheme = da_letter_scheme::kFatActiveFirst;

bool has_dos_letter(const holder& h) {
    const uint8_t letter = h.letter(kDosLetterScheme);
    return letter >= kFirstLetter && letter <= kLastLetter;
}

// Sets the entry's type; marks the table modified with apply. Answers whether it changed.
bool retype(holder& h, uint8_t type, bool apply) {
    partition_entry* entry = h.own_entry();
    // An equal type returns early, so its table is not marked and causes no write. A holder
    // without an entry of its own has no type byte to set.
    if (entry == nullptr || entry->type() == type)
        return false;
    entry->raw.SetType(type);
    if (apply && h.parent() != nullptr)
        h.parent()->set_modified(true);
    return true;
}

// The CHS classes of one disk's shown entries.
void to_chs_classes(stddisk& disk, bool apply) {
    for (holder* h : tree_holders(disk.current_root())) {
        // The root has no parent and thus no entry. Hidden entries are passed over so that their
        // hidden type codes survive.
        if (h->parent() == nullptr || h->hide_code() != partition_entry::kShown)
            continue;
        const uint32_t type = h->type();
        if (is_fat_type(type))
            (void)retype(*h, is_fat32_type(type) ? kFat32 : uint8_t(fat16_type_by_size(*h)), apply);
        else if (is_extended_type(type))
            (void)retype(*h, kExtended, apply);
    }
}

// The LBA types that the MBR's entries need on a disk whose geometry the BIOS gave.
void to_lba_where_needed(stddisk& disk, bool apply) {
    table_holder* root = disk.current_root();
    if (root == nullptr)
        return;
    // The limit is compared with last sectors: a partition ending exactly on it keeps its CHS
    // type.
    const uint64_t limit = chs_limit_or_compute(disk);
    for (uint32_t s = 0; s < Fdisk::Mbr::kSlotCount; ++s) {
        holder* h = root->entry(s).entry_holder;
        // The extended entry is left out here; whether it needs the LBA type depends on the
        // logical drives handled further down.
        if (h == nullptr || h->is_table() || h->hide_code() != partition_entry::kShown)
            continue;
        if (!is_fat_type(h->type()) || !has_dos_letter(*h) || h->last() <= limit)
            continue;
        (void)retype(*h, is_fat32_type(h->type()) ? kFat32Lba : kFat16Lba, apply);
    }

    // The logical partition with the highest DOS letter, and the records on its way up.
    holder* highest = nullptr;
    for (holder* h : tree_holders(disk.current_root())) {
        if (h->is_table() || h->parent() == nullptr || h->parent() == root || !has_dos_letter(*h))
            continue;
        if (highest == nullptr || h->letter(kDosLetterScheme) > highest->letter(kDosLetterScheme))
            highest = h;
    }
    if (highest == nullptr)
        return;
    bool beyond = false;
    table_holder* top = nullptr;
    // Climbs from the drive towards the MBR. When the loop ends, top is the table directly below
    // the root, whose entry is the extended one in the MBR. A record that starts beyond the limit,
    // or a lettered drive in one of these records that ends beyond it, is enough to set beyond.
    for (table_holder* t = highest->parent(); t != nullptr && t != root; t = t->parent()) {
        top = t;
        if (t->start() > limit)
            beyond = true;
        for (uint32_t s = 0; s < Fdisk::Mbr::kSlotCount; ++s) {
            const holder* h = t->entry(s).entry_holder;
            if (h != nullptr && !h->is_table() && has_dos_letter(*h) && h->last() > limit)
                beyond = true;
        }
    }
    // One entry changes, that of the outermost extended partition; the links between the inner
    // records keep type 0x05.
    if (beyond && top != nullptr)
        (void)retype(*top, kExtendedLba, apply);
}

}  // namespace

uint32_t fat16_type_by_size(const holder& h) {
    if (!h.is_volume())
        return kFat16;
    // 65535 sectors give 0x04, 65536 give 0x06.
    return h.size() < kSmallFat16Sectors ? kFat16Small : kFat16;
}

namespace {

// The disks of the computer (of every computer for null), only the one disk when given.
template <typename Visit>
void for_each_disk(da_computer* computer, stddisk* disk, Visit&& visit) {
    da_computer* c = computer != nullptr ? computer : da_first_computer();
    // With a computer given, the step yields null and the loop runs once; otherwise it follows the
    // list of computers.
    for (; c != nullptr; c = computer != nullptr ? nullptr : c->next_computer()) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (disk == nullptr || d == disk)
                visit(*d);
        }
    }
}

}  // namespace

Fdisk::Error normalize_partition_types(da_computer* computer, bool lba, stddisk* disk, bool apply) {
    for_each_disk(computer, disk, [&](stddisk& d) { to_chs_classes(d, apply); });
    if (lba) {
        // The second pass reads letters and holders, so the tree is refreshed after the types have
        // changed. If this fails, the function returns before the table change, and the new types
        // stay in memory.
        Fdisk::Error error = refresh_holders(computer, 0, nullptr);
        if (!error.IsEmpty())
            return error;
        for_each_disk(computer, disk, [&](stddisk& d) {
            if (d.present() && d.geometry_from_bios())
                to_lba_where_needed(d, apply);
        });
    }
    return apply_table_change(computer, apply, disk, true);
}

Fdisk::Error set_type_class(holder& h, bool lba, bool apply) {
    const uint32_t type = h.type();
    uint32_t wanted = type;
    // Tables are tested first, as they take an extended type whatever their present one is. Types
    // outside FAT return without an edit.
    if (h.is_table())
        wanted = lba ? kExtendedLba : kExtended;
    else if (is_fat16_type(type))
        wanted = lba ? kFat16Lba : fat16_type_by_size(h);
    else if (is_fat32_type(type))
        wanted = lba ? kFat32Lba : kFat32;
    else
        return {};
    return set_partition_type(h, wanted, apply);
}
