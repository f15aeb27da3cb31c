/*
 * Gives the schemes in kRules their drive letters by offering partition table entries a running
 * letter in a fixed order. A pass serves the primaries disk by disk, then the logical drives along
 * each disk's chain of extended boot records, then, for some schemes, the primaries still without
 * a letter. Offers go through try_letter_for_entry, which refuses a holder that already has a
 * letter of the scheme, so passes may overlap. Once kLetterUnreachable is set in a pass's flags,
 * the later letters of that pass carry it too.
 */
#include "disk_admin/walker/drive_letters.h"

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_owner.h"
#include "disk_admin/holder/table_holder.h"
#include "fdisk/ver2/geometry.h"
#include "fdisk/ver2/mbr_type_classes.h"

namespace {

constexpr uint8_t kChsExtended = 0x05;
constexpr uint8_t kLbaExtended = 0x0F;

struct scheme_rule {
    da_letter_scheme scheme;
    bool (*lettered)(uint32_t type);
    // A letter for an active entry ends the disk's turn in primary_phase; its other primaries wait
    // for the remaining_primaries loop.
    bool active_first;
    // One letter per disk in primary_phase and one per table in logical_phase; the closing loop
    // over the primaries ignores it.
    bool first_match_only;
    bool follows_lba_extended;
    bool remaining_primaries;
    bool checks;
    bool extra_pass;
};

using enum da_letter_scheme;
// A scheme without a row gets no letters: rule_of returns null for it, and drive_letter_pass and
// try_letter_for_entry then do nothing.
constexpr scheme_rule kRules[] = {
    {kFat16Primaries, Fdisk::IsFat16ChsType, false, false, false, false, true, false},
    {kFat16ActiveFirst, Fdisk::IsFat16ChsType, true, true, false, true, true, true},
    {kFatActiveFirst, Fdisk::IsFatType, true, true, true, true, true, true},
    {kFat16NtfsFirstMatch, Fdisk::IsFat16ChsOrNtfsType, false, true, false, false, true, false},
    {kFat16NtfsActiveFirst, Fdisk::IsFat16ChsOrNtfsType, true, false, false, true, false, false},
    {kFatNtfsActiveFirst, Fdisk::IsFatOrNtfsType, true, false, true, true, false, false},
};

const scheme_rule* rule_of(da_letter_scheme scheme) {
    for (const scheme_rule& rule : kRules) {
        if (rule.scheme == scheme)
            return &rule;
    }
    return nullptr;
}

bool has_letter(const holder& h, da_letter_scheme scheme) {
    const uint8_t letter = h.letter(scheme);
    return letter >= kFirstLetter && letter <= kLastLetter;
}

bool is_lba_type(uint8_t type) {
    return Fdisk::IsLbaType(type);
}

// The last sector that CHS addresses reach on the table's disk.
uint64_t chs_end(const table_holder& table) {
    stddisk* disk = table.disk();
    return disk != nullptr ? chs_limit_or_compute(*disk) : 0;
}

void primary_phase(const scheme_rule& rule, uint8_t& letter, const da_disk_list& disks,
                   uint32_t& flags) {
    for (stddisk* disk : disks) {
        const table_holder* root = disk->current_root();
        if (root == nullptr)
            continue;
        bool lettered = false;
        if (rule.active_first) {
            for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount && !lettered; ++slot)
                lettered =
                    try_letter_for_entry(*root, slot, rule.scheme, letter, true, flags, false)
                        .given;
        }
        if (lettered)
            continue;
        // Reached only when no active entry took a letter; without first_match_only, all matching
        // primaries of the disk are lettered here.
        for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
            if (try_letter_for_entry(*root, slot, rule.scheme, letter, false, flags, false).stop)
                break;
        }
    }
}

struct logical_outcome {
    bool visited = false;    // some extended boot record's table was tried
    bool last_gave = false;  // the last one tried gave a letter
    bool last_cut = false;   // the last chain walked ended at the CHS limit
};

// Follows one link per table down from the root and letters a table's entries before going deeper.
// last_gave and last_cut are overwritten from disk to disk, so they tell of the last chain that
// set them, not of all chains.
logical_outcome logical_phase(const scheme_rule& rule, uint8_t& letter, const da_disk_list& disks,
                              uint32_t& flags) {
    logical_outcome outcome;
    const bool checks = (flags & kLetterChecks) != 0;
    for (stddisk* disk : disks) {
        const table_holder* table = disk->current_root();
        if (table == nullptr)
            continue;
        bool lba_chain = false;
        bool walked = false;
        bool cut = false;
        for (;;) {
            uint32_t link = Fdisk::Mbr::kSlotCount;
            for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
                const partition_entry& entry = table->entry(slot);
                // Only the first usable link counts; where 0x0F is not followed, the search goes
                // past it to a later 0x05.
                if (entry.hide_code == 0 &&
                    (entry.type() == kChsExtended ||
                     (entry.type() == kLbaExtended && rule.follows_lba_extended))) {
                    link = slot;
                    break;
                }
            }
            if (link == Fdisk::Mbr::kSlotCount)
                break;
            const partition_entry& entry = table->entry(link);
            if (entry.type() == kLbaExtended) {
                // In the root table a 0x0F link frees the chain from the checks on CHS starts and
                // ends; deeper down it flags the letters still to come in the pass.
                if (table->parent() == nullptr)
                    lba_chain = true;
                else if (checks)
                    flags |= kLetterUnreachable;
            }
            const table_holder* next = as_table(entry.entry_holder);
            if (next == nullptr)
                break;
            walked = true;
            if (checks && !lba_chain) {
                // A table that starts past the limit ends the walk, so the drives in it and below
                // it get no letter from this pass.
                if (next->start() > chs_end(*next)) {
                    cut = true;
                    break;
                }
                // The table must start on a cylinder boundary: with 255 heads and 63 sectors per
                // track, sector 16065 is cylinder 1, head 0, sector 1 and passes, while 16128 is
                // head 1 and sets the flag.
                const Fdisk::Chs address = Fdisk::ChsFromLba(next->start(), disk->GetGeometry());
                if (address.head != 0 || address.sector != 1)
                    flags |= kLetterUnreachable;
            }
            table = next;
            bool gave = false;
            for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
                const letter_offer offer = try_letter_for_entry(*table, slot, rule.scheme, letter,
                                                                false, flags, lba_chain);
                gave = gave || offer.given;
                if (offer.stop)
                    break;
            }
            outcome.visited = true;
            outcome.last_gave = gave;
        }
        if (walked || cut)
            outcome.last_cut = cut;
    }
    return outcome;
}

}  // namespace

letter_offer try_letter_for_entry(const table_holder& table, uint32_t slot, da_letter_scheme scheme,
                                  uint8_t& letter, bool active_only, uint32_t& flags,
                                  bool in_lba_chain) {
    const scheme_rule* rule = rule_of(scheme);
    const partition_entry& entry = table.entry(slot);
    holder* h = entry.entry_holder;
    if (rule == nullptr || entry.hide_code != 0 || !rule->lettered(entry.type()) ||
        (active_only && !entry.is_active_flagged()) || h == nullptr || has_letter(*h, scheme))
        return {};
    // own goes with this letter alone, while flags belongs to the caller and marks the letters
    // that follow.
    uint32_t own = flags;
    if ((flags & kLetterChecks) != 0) {
        if (is_lba_type(entry.type()) && table.parent() != nullptr) {
            // A logical drive of an LBA type: this one and every one lettered after it.
            flags |= kLetterUnreachable;
            own |= kLetterUnreachable;
        } else if (!in_lba_chain && h->size() != 0 && h->last() > chs_end(table)) {
            own |= kLetterUnreachable;
        }
    }
    h->assign_next_letter(scheme, letter, own);
    return {true, rule->first_match_only};
}

// For example, kFat16ActiveFirst starting at C, on a disk with two FAT16 primaries, the second
// active, and one FAT16 logical drive: the active primary gets C, the logical drive D and the
// first primary E.
void drive_letter_pass(da_letter_scheme scheme, uint8_t& letter, const da_disk_list& disks,
                       uint32_t initial_flags) {
    const scheme_rule* rule = rule_of(scheme);
    if (rule == nullptr)
        return;
    uint32_t flags = initial_flags;
    primary_phase(*rule, letter, disks, flags);
    const logical_outcome logical = logical_phase(*rule, letter, disks, flags);
    if (!rule->remaining_primaries)
        return;
    // The leftover primaries are flagged when the last table tried gave no letter or the last
    // chain was cut. This has to come before the loop, since each offer copies flags.
    if ((flags & kLetterChecks) != 0 &&
        ((logical.visited && !logical.last_gave) || logical.last_cut))
        flags |= kLetterUnreachable;
    for (stddisk* disk : disks) {
        if (const table_holder* root = disk->current_root()) {
            for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot)
                (void)try_letter_for_entry(*root, slot, scheme, letter, false, flags, false);
        }
    }
}

void assign_drive_letters(const holder_owner& computer, const da_disk_list& disks) {
    for (const scheme_rule& rule : kRules) {
        const uint32_t initial = rule.checks ? kLetterChecks : 0;
        uint8_t letter = kFirstLetter;
        drive_letter_pass(rule.scheme, letter,
                          rule.checks ? disks : append_invisible(computer, disks), initial);
        // The running letter goes on from the main pass, now disk by disk and without checks;
        // partitions lettered above are skipped.
        if (rule.extra_pass) {
            for (stddisk* disk : append_all(computer, disks))
                drive_letter_pass(rule.scheme, letter, {disk}, 0);
        }
        // A disk lettered on its own starts again at C.
        for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (disk->aux_flag() == 0)
                continue;
            // The letters from the passes above must go first, or has_letter would refuse these
            // holders.
            for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
                h->set_letter(rule.scheme, kNoLetter, 0);
            uint8_t own = kFirstLetter;
            drive_letter_pass(rule.scheme, own, {disk}, initial);
            if (rule.extra_pass)
                drive_letter_pass(rule.scheme, own, {disk}, 0);
        }
    }
}
