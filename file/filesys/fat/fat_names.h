// Short (8.3) names and long names of FAT directory entries: turning a caller's name into a
// short name, numeric tails that make it unique in its directory, the long-name checksum, and
// the displayed form of a short entry. Conversions to and from the volume's 8-bit character set
// go through the OEM code page (file/filesys/fat/fat_codepage.h); case mapping through the
// Unicode rules.
#pragma once

#include <cstdint>

#include "common/ustring.h"
#include "file/filesys/fat/fat_objects.h"

struct BasisName {
    uint8_t name[11];
    bool exact = true;
    bool needsLongName = false;
    uint32_t shortTail = 0;
    uint32_t longTail = 0;
};

[[nodiscard]] uint8_t ShortNameChecksum(const uint8_t* name);
// True when the name already has the 8.3 shape; `out` is then its short name.
[[nodiscard]] bool MakeExactShortName(const UString& name, uint8_t (&out)[11]);
// The basis short name of any name; raises file_error::create for a forbidden character.
void MakeBasisName(const UString& longName, BasisName& basis);
// The basis made unique in the directory with a numeric tail unless it is exact; the entry at
// `ignoredIndex` does not count as a conflict.
void MakeUniqueShortName(const FATDriver::FATDirectory& directory, BasisName& basis,
                         const UString& longName, uint32_t ignoredIndex);
// Puts the lowest digit 1..9 at `position` that makes the name unlike every live entry.
[[nodiscard]] bool PickTailDigit(const FATDriver::FATDirectory& directory, uint8_t* name,
                                 uint32_t position, uint32_t ignoredIndex);
// The name of a short entry as shown to callers (empty when it does not convert).
void ShortNameToString(const FatFormat::DirEntry& entry, UString& out);
// The case flags of an entry whose long name is `longName` (0x08 name, 0x10 extension).
[[nodiscard]] uint8_t CaseFlagsOf(const UString& longName);
