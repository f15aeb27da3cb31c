// The checksums of MD superblocks.
//
// 0.90: the 1024 little-endian words of the 4096-byte record (checksum field taken as 0) added as
// a ones'-complement sum, which compares in its 16-bit folded form. md and mdadm store the 64-bit
// sum of the words folded once into 32 bits (they compare folded forms too), so that is the value
// written; a stored value is accepted when it folds to the same 16 bits as the record's sum.
//
// 1.x: the little-endian words of the header and role table (checksum field taken as 0) added
// into 64 bits, with a trailing 16-bit entry added as it is; the low and high halves added give
// the 32-bit checksum, which must match exactly.
#pragma once

#include <cstdint>

namespace Fdisk::MD {

// The 16-bit folded ones'-complement sum of a 4096-byte 0.90 record.
uint32_t Checksum90(const uint8_t* record);
// The 32-bit value md and mdadm write into a 0.90 record: the 64-bit sum of its words, its two
// halves added.
uint32_t StoredChecksum90(const uint8_t* record);
// The form in which 0.90 checksums compare: the complement of the 16-bit fold.
uint32_t FoldChecksum90(uint32_t value);
// Whether a stored 0.90 checksum fits the record.
bool Checksum90Matches(const uint8_t* record);

// The checksum of a 1.x record of imageBytes bytes (header and role table).
uint32_t Checksum1(const uint8_t* record, uint32_t imageBytes);

}  // namespace Fdisk::MD
