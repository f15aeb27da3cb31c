// What the writer and the reader of the operation state text both read of the layer: the
// partitions of a disk, the volume flags of a holder and the file-system state word.
#pragma once

#include <cstdint>
#include <vector>

class da_computer;
class holder;
class partition_holder;
class stddisk;

// The partitions of the disk's holder list, in its order.
[[nodiscard]] std::vector<partition_holder*> da_state_partitions(stddisk& disk);
// The flags of the holder's volume handler; 2 without one.
[[nodiscard]] uint32_t da_state_volume_flags(const holder& h);
// Whether the disk is the layer's pseudo-disk of dynamic and GPT volumes.
[[nodiscard]] bool da_state_is_volume_disk(const stddisk& disk);
// The disks of every computer in the layer's order.
[[nodiscard]] std::vector<stddisk*> da_state_disks(da_computer& computer);
