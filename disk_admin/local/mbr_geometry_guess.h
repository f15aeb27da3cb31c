// The disk geometry that the CHS and LBA fields of an MBR's partition entries imply: for each
// used entry the start and end addresses give two equations in heads and sectors per track.
#pragma once

#include <cstdint>

// From a 512-byte sector 0: true with heads (1-255) and sectors per track (1-63) when every used
// entry gives the same, plausible answer; false when the entries disagree, an entry gives no
// usable answer, or no entry is used.
[[nodiscard]] bool guess_mbr_geometry(const uint8_t* sector, uint32_t& heads, uint32_t& sectors);
