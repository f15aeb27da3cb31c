// Default bodies shared by the workspace implementations: the finders that walk the iterators,
// the start of a FAT data area, and identifiers that match nothing.
#pragma once

#include "products/oss/workspace/computers_workspace.h"

namespace oss {

class computers_workspace_base : public computers_workspace {
public:
    // Nothing to save or suspend for a workspace that does not move a selection.
    void save_selection() override {}
    void restore_selection() override {}
    void suspend_recording() override {}
};

class computer_info_base : public computer_info {
public:
    // The first partition of the computer, disks and partitions in order, whose letter in the
    // lettering (or held letter) equals letter without regard to case.
    [[nodiscard]] std::unique_ptr<partition_info> partition_by_scheme_letter(
        uint8_t letter, uint32_t scheme) override;
    [[nodiscard]] std::unique_ptr<partition_info> partition_by_letter(uint8_t letter) override;
    [[nodiscard]] std::unique_ptr<disk_info> disk_by_bios_number(uint32_t number) override;
    [[nodiscard]] std::unique_ptr<disk_info> disk_by_signature(uint32_t signature) override;
};

class disk_info_base : public disk_info {
public:
    [[nodiscard]] std::unique_ptr<partition_info> partition_by_start(uint64_t sector) override;
    // The first partition with start <= sector < start + size.
    [[nodiscard]] std::unique_ptr<partition_info> partition_containing(uint64_t sector) override;
    [[nodiscard]] std::unique_ptr<partition_info> partition_by_number(uint32_t scheme,
                                                                      uint32_t number) override;
};

class partition_info_base : public partition_info {
public:
    [[nodiscard]] uint64_t data_start() override;
};

class disk_identifier_base : public disk_identifier {
public:
    [[nodiscard]] bool matches_da1(da1_disk_identifier&) override { return false; }
};

class partition_identifier_base : public partition_identifier {
public:
    [[nodiscard]] bool matches_da1(da1_partition_identifier&) override { return false; }
};

// The first sector of the data area of a FAT file system on a partition starting at start:
// reserved sectors and the FATs, and for FAT12/16 the root directory too. Other codes give start.
[[nodiscard]] uint64_t fat_data_start(uint64_t start, uint32_t fsType, uint32_t reservedSectors,
                                      uint32_t fatCount, uint32_t sectorsPerFat,
                                      uint32_t rootEntries);

// The layer's codes of the FAT file systems.
inline constexpr uint32_t kFsFat16 = 9;  // FAT12 and FAT16
inline constexpr uint32_t kFsFat32 = 10;

}  // namespace oss
