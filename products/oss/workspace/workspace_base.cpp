/*
 * Answers the lookups of computers and disks by walking the disk and partition iterators, and
 * works out where a FAT data area starts. Each finder wraps one comparison in a lambda and hands
 * it to a local helper, which returns the first match, or null when the walk ends without one. A
 * search over the whole computer runs the disk search for one disk after another, so disk order
 * decides before partition order.
 */
#include "products/oss/workspace/workspace_base.h"

#include <functional>

namespace oss {

namespace {

// Folds only ASCII a to z: 'c' (99) becomes 'C' (67). A letter of 0 stays 0 and so equals only
// another 0.
uint8_t upper(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// The first partition of the disk that the test accepts.
std::unique_ptr<partition_info> first_partition(disk_info& disk,
                                                const std::function<bool(partition_info&)>& test) {
    std::unique_ptr<partition_iterator> it = disk.partitions();
    // A null iterator counts as an empty list, and the result is then null.
    for (; it && it->valid(); it->next()) {
        std::unique_ptr<partition_info> p = it->current();
        if (p && test(*p))
            return p;
    }
    return nullptr;
}

std::unique_ptr<partition_info> first_partition(computer_info& computer,
                                                const std::function<bool(partition_info&)>& test) {
    std::unique_ptr<disk_iterator> it = computer.disks();
    for (; it && it->valid(); it->next()) {
        std::unique_ptr<disk_info> d = it->current();
        if (!d)
            continue;
        // A disk without a match gives null here, and the walk goes on to the next disk.
        if (std::unique_ptr<partition_info> p = first_partition(*d, test))
            return p;
    }
    return nullptr;
}

std::unique_ptr<disk_info> first_disk(computer_info& computer,
                                      const std::function<bool(disk_info&)>& test) {
    std::unique_ptr<disk_iterator> it = computer.disks();
    for (; it && it->valid(); it->next()) {
        std::unique_ptr<disk_info> d = it->current();
        if (d && test(*d))
            return d;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<partition_info> computer_info_base::partition_by_scheme_letter(uint8_t letter,
                                                                               uint32_t scheme) {
    return first_partition(
        *this, [&](partition_info& p) { return upper(p.scheme_letter(scheme)) == upper(letter); });
}

std::unique_ptr<partition_info> computer_info_base::partition_by_letter(uint8_t letter) {
    return first_partition(*this,
                           [&](partition_info& p) { return upper(p.letter()) == upper(letter); });
}

std::unique_ptr<disk_info> computer_info_base::disk_by_bios_number(uint32_t number) {
    return first_disk(*this, [&](disk_info& d) { return d.bios_number() == number; });
}

std::unique_ptr<disk_info> computer_info_base::disk_by_signature(uint32_t signature) {
    return first_disk(*this, [&](disk_info& d) { return d.nt_signature() == signature; });
}

std::unique_ptr<partition_info> disk_info_base::partition_by_start(uint64_t sector) {
    return first_partition(*this, [&](partition_info& p) { return p.start() == sector; });
}

std::unique_ptr<partition_info> disk_info_base::partition_containing(uint64_t sector) {
    return first_partition(*this, [&](partition_info& p) {
        uint64_t start = p.start();
        // The distance is compared because start + size could wrap. For start 2048 and size 4096,
        // sector 6143 gives 4095 and is inside, while 6144 is not. The first test keeps the
        // subtraction from going below zero.
        return start <= sector && sector - start < p.size();
    });
}

std::unique_ptr<partition_info> disk_info_base::partition_by_number(uint32_t scheme,
                                                                    uint32_t number) {
    return first_partition(*this, [&](partition_info& p) { return p.number(scheme) == number; });
}

uint64_t fat_data_start(uint64_t start, uint32_t fsType, uint32_t reservedSectors,
                        uint32_t fatCount, uint32_t sectorsPerFat, uint32_t rootEntries) {
    if (fsType != kFsFat16 && fsType != kFsFat32)
        return start;
    // Widening sectorsPerFat makes the product and the sum 64-bit.
    uint64_t sector = start + reservedSectors + uint64_t{sectorsPerFat} * fatCount;
    // A sector holds 16 root entries, and a part-filled sector counts whole: 513 entries take 33
    // sectors.
    if (fsType == kFsFat16)
        sector += (uint64_t{rootEntries} + 15) / 16;
    return sector;
}

uint64_t partition_info_base::data_start() {
    uint32_t type = fs_type();
    // Checked before the arguments below are evaluated, so the FAT fields are not asked for on
    // other file systems.
    if (type != kFsFat16 && type != kFsFat32)
        return start();
    return fat_data_start(start(), type, reserved_sectors(), fat_count(), sectors_per_fat(),
                          root_entries());
}

}  // namespace oss
