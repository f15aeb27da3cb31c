// Classes of partition-type bytes as the disk administration layer tells them. Most are the disk
// model's (fdisk/ver2/mbr_type_classes.h); where the layer's own class differs it is here.
#pragma once

#include <cstdint>

// The types of an extended partition, whose entry leads to the table of the next extended boot
// record: 0x05 and 0x0F (the disk model's class also counts 0x85, which this layer treats as a
// partition of its own).
[[nodiscard]] inline bool is_extended_type(uint32_t type) {
    return type == 0x05 || type == 0x0F;
}
