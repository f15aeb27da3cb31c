// Small functions of the resizer that several processors use: integer arithmetic, the backup
// groups of ext2, byte searches, and the FAT and NTFS name helpers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace resizer {

// Seconds since 1970.
[[nodiscard]] uint32_t CurrentTime();
// The integer square root by Newton's steps: 16 gives 4, 15 gives 4, 8 gives 3.
[[nodiscard]] uint64_t NewtonRoot(uint64_t a);
// How often a can be halved before it is below 2 (0 for 0 and 1).
[[nodiscard]] uint32_t FloorLog2(uint64_t a);
// a is 0, 1, or a power of b.
[[nodiscard]] bool IsPowerOf(uint64_t a, uint64_t b);
// The groups among the first n that hold a superblock copy: all n without sparse superblocks
// (bit 1 of the read-only-compatible features), else groups 0 and 1 and the powers of 3, 5
// and 7 below n.
[[nodiscard]] uint64_t BackupGroupCount(uint32_t featureFlags, uint64_t n);
// The first occurrence of the pattern in the buffer, or null.
[[nodiscard]] const uint8_t* FindBytes(const uint8_t* buffer, size_t length, const uint8_t* pattern,
                                       size_t patternLength);
// The first zero byte of the text lies exactly at the length.
[[nodiscard]] bool IsTerminatedAt(const char* text, size_t length);

// Whether a zero-terminated 8.3 name (16-bit units) is one of the special system files (paging,
// hibernation and vendor files). With all false only "VMMHIBER.W9X" and "WIN386.SWP" count.
[[nodiscard]] bool IsSpecialSystemFile(const char16_t* name, bool all);

// Fills 65536 entries: every code unit to itself, then the ranges of lower-case letters to their
// capitals.
void BuildUpcaseTable(uint16_t* table);

// The checksum of an 11-byte short name that its long-name entries carry at byte 13.
[[nodiscard]] uint8_t ShortNameChecksum(const uint8_t* name);

// The number of long-name entries that validly precede a short entry at the start of the
// 32-byte directory entries, or 0.
[[nodiscard]] uint32_t LongNameEntryCount(const uint8_t* entries, uint64_t count);

}  // namespace resizer
