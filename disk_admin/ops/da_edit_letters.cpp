#include "disk_admin/ops/da_edit_letters.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/partition_types.h"

namespace {

bool manages_letters(const da_computer* computer) {
    return computer != nullptr && computer->has_option(da_computer_option::kFreeMarkedLetters);
}

bool is_letter(uint8_t letter) {
    return letter >= kFirstLetter && letter <= kLastLetter;
}

uint32_t bit_of(uint8_t letter) {
    return 1u << (letter - kFirstLetter);
}

}  // namespace

bool da_type_gets_letter(uint32_t type) {
    return is_fat_or_ntfs_type(type);
}

void da_release_letter(uint8_t& letter, da_computer*& computer) {
    if (is_letter(letter) && manages_letters(computer))
        computer->set_free_letters(computer->free_letters() | bit_of(letter));
    letter = 0;
    computer = nullptr;
}

void da_assign_letter(uint8_t& letter, da_computer*& computer, const stddisk* disk, uint8_t wanted,
                      bool explicit_letter, bool has_state, uint32_t type) {
    da_release_letter(letter, computer);
    da_computer* owner = disk != nullptr ? disk->computer() : nullptr;
    if (!manages_letters(owner))
        return;
    const uint32_t free = owner->free_letters();
    uint8_t chosen = 0;
    if (explicit_letter) {
        if (is_letter(wanted) && (free & bit_of(wanted)) != 0)
            chosen = wanted;
    } else if (!has_state && da_type_gets_letter(type)) {
        if (is_letter(wanted) && (free & bit_of(wanted)) != 0) {
            chosen = wanted;
        } else {
            for (uint8_t l = kFirstLetter; l <= kLastLetter && chosen == 0; ++l) {
                if ((free & bit_of(l)) != 0)
                    chosen = l;
            }
        }
    }
    if (chosen == 0)
        return;
    owner->set_free_letters(free & ~bit_of(chosen));
    letter = chosen;
    computer = owner;
}

void da_holder_toggle_letter(const holder& h) {
    const uint8_t letter = h.assigned_letter();
    da_computer* computer = h.disk() != nullptr ? h.disk()->computer() : nullptr;
    if (is_letter(letter) && manages_letters(computer))
        computer->set_free_letters(computer->free_letters() ^ bit_of(letter));
}

uint8_t da_holder_apply_letter(holder& h, uint8_t wanted, bool explicit_letter, bool apply) {
    uint8_t letter = 0;
    da_computer* computer = nullptr;
    da_assign_letter(letter, computer, h.disk(), wanted, explicit_letter, false, h.type());
    (void)set_letter_and_apply(h, letter, apply);
    return letter;
}
