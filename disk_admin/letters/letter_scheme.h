// The drive-letter schemes of partition holders.
#pragma once

#include <cstdint>

// The letter schemes 0 to 8, by their numbers: each but the last gives a partition the letter a
// family of operating systems would give it (drive_letters.h, refresh_holders.h); the last holds
// the letters actually assigned. Letter queries take the scheme as its number, as the numeric-id
// interface hands it on: any number from kAssigned up asks for the default (resolve_letter_scheme).
enum class da_letter_scheme : uint32_t {
    kDosOrder = 0,              // the DOS order: every FAT partition, up to X
    kFat16Primaries = 1,        // CHS FAT16 types, every primary of a disk
    kFat16ActiveFirst = 2,      // CHS FAT16 types, the active primary first, one per disk
    kFatActiveFirst = 3,        // all FAT types, active first, one per disk; decides LBA types
    kFat16NtfsFirstMatch = 4,   // CHS FAT16 types and NTFS, one primary per disk
    kDosPrimaries = 5,          // the DOS order: the CHS FAT16 primaries
    kFat16NtfsActiveFirst = 6,  // CHS FAT16 types and NTFS, active first, invisible disks too
    kFatNtfsActiveFirst = 7,    // all FAT types and NTFS, active first: a computer's default
    kAssigned = 8,              // the letters actually assigned
};
// The scheme's number, which letter queries take and the letter arrays are indexed by.
[[nodiscard]] constexpr uint32_t scheme_number(da_letter_scheme scheme) {
    return static_cast<uint32_t>(scheme);
}
