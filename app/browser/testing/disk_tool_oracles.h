// Test support of the disk views: the MBR disk their tests list, and what the disk tools say of
// an image (sfdisk --json's partitions, the type as the views show it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processor/diskadm/testing/image_computer.h"

namespace DaViewsTesting {

// The text without the newlines and blanks at its end.
std::string Trimmed(std::string text);

// One partition as sfdisk --json gives it, with the number at the end of its node name.
struct TablePartition {
    uint32_t number = 0;
    uint64_t start = 0, size = 0;
    uint32_t type = 0;
    bool bootable = false;
};

std::vector<TablePartition> SfdiskJson(const std::string& image);

// The type as the partition views show it: "7h", "0BCh".
std::string TypeText(uint32_t type);

// The MBR disk of the tests: an active FAT16 primary, an 0x0F extended partition with an ext2
// and an NTFS logical, a hidden FAT32 primary, the protected 0xBC partition and free space at
// the end.
DaProcessorTesting::ImageDisk MbrDisk();

}  // namespace DaViewsTesting
