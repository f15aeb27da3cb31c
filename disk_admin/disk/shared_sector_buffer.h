// The program-wide sector buffer of the disk administration layer: one sector of the largest
// sector size that any disk has set so far, aligned to that size. Every single-sector read or
// write of the layer (partition tables, boot code and signature, boot sectors) goes through it,
// so a table read allocates nothing. It holds nothing between two operations and has no lock:
// those operations run one at a time on the thread that owns the layer.
#pragma once

#include <cstdint>

// Null until a disk has set its sector size.
[[nodiscard]] uint8_t* shared_sector_buffer();
[[nodiscard]] uint32_t shared_sector_buffer_size();

// Makes the buffer hold at least one sector of the size (a power of two); false, with the old
// buffer kept, when the memory cannot be had.
[[nodiscard]] bool reserve_shared_sector_buffer(uint32_t size);
