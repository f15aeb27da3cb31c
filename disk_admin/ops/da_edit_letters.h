// Drive letters lent to edits: a computer that manages letters keeps a mask of free letters, bit
// 0 for 'C' up to bit 23 for 'Z'. An edit reserves the letter of the partition it makes and gives
// it back when the edit is dropped.
#pragma once

#include <cstdint>

class da_computer;
class holder;
class stddisk;

// Frees the letter in the computer's mask (a letter 'C' to 'Z' of a computer that manages
// letters) and clears the letter and the computer.
void da_release_letter(uint8_t& letter, da_computer*& computer);
// Releases first. On a disk whose computer manages letters: with explicit, the wanted letter
// when it is free; without, none for a partition that has a state of its own or a type that gets
// no letter, else the wanted letter when free, otherwise the first free from 'C'. The letter
// taken is cleared in the mask and the computer returned.
void da_assign_letter(uint8_t& letter, da_computer*& computer, const stddisk* disk, uint8_t wanted,
                      bool explicit_letter, bool has_state, uint32_t type);
// Whether partitions of the type get a drive letter.
[[nodiscard]] bool da_type_gets_letter(uint32_t type);

// Flips the bit of the holder's letter in its computer's mask: lends the letter of a partition
// to the edit that replaces it, and takes it back.
void da_holder_toggle_letter(const holder& h);
// Gives the holder a letter by the rules above from the wanted letter and the explicit byte, and
// writes it to the holder (to its volume or disk with apply). Answers the letter (0 none).
uint8_t da_holder_apply_letter(holder& h, uint8_t wanted, bool explicit_letter, bool apply);
