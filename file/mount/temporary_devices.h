// The temporary partition devices of kernel mounts: for a volume the kernel is to mount, a
// partition of its disk's node is added with the block layer's partition request (BLKPG) over
// the volume's bytes, and deleted again once the volume is unmounted. One table for the run
// remembers which partition numbers the program added on each disk (bit i for number i + 1, 64
// per disk); the first device on a disk deletes the kernel's own partitions of that disk first,
// so that the numbers are free. Look-up and change of the table happen under one lock, since
// handlers of different volumes mount and unmount on different threads.
#pragma once

#include <cstdint>
#include <string>

namespace TemporaryDevices {

struct Device {
    std::string path;  // the partition's node; empty when none was made
    uint32_t index = 0;
};

// Adds a partition over the bytes [start, start + length) of the disk node; the result's path is
// empty when the disk has 64 temporary devices already or the kernel refused.
[[nodiscard]] Device Create(const std::string& diskPath, uint64_t startBytes, uint64_t lengthBytes);
// Deletes the partition of the index; on success its number is free again. Answers whether the
// kernel deleted it; callers tearing a volume down may drop the answer, since a device the kernel
// keeps only holds a number until the next start.
bool Remove(const std::string& diskPath, uint32_t index);

// The node of partition number `number` of a disk node: "/dev/hda" gives "/dev/hda1", a node
// whose name ends in a digit gets a "p" in between ("/dev/loop0p1", "/dev/nvme0n1p1"), a devfs
// node ".../disc" gives ".../part1".
[[nodiscard]] std::string PartitionNode(const std::string& diskPath, uint32_t number);

// The used set of a disk (bit i for number i + 1), for tests.
[[nodiscard]] uint64_t UsedSet(const std::string& diskPath);
// Forgets every disk (tests start from an empty table).
void ResetForTests();

}  // namespace TemporaryDevices
