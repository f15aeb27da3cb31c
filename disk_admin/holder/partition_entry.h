// partition_entry: one of the four entries of a table holder. The 16 bytes are the MBR entry as
// it stands on the disk, except that the type byte always holds the real type: an entry that the
// disk shows hidden keeps how it is hidden in its hide code. The LBA start follows the MBR rules:
// absolute in the MBR; in an extended boot record relative to that record for a partition, and
// relative to the first extended boot record for the link to the next one.
#pragma once

#include <cstdint>

#include "fdisk/ver2/mbr/table_sector.h"

class holder;

struct partition_entry {
    // Values of hide_code.
    static constexpr uint32_t kShown = 0;
    // The type on disk is hidden: the type with 0x10 added, or 0xBB with the real type
    // remembered in the table sector's boot-entry record.
    static constexpr uint32_t kHiddenType = 1;
    // The entry is empty on disk; the record remembers its type.
    static constexpr uint32_t kHiddenEmpty = 2;
    static constexpr uint8_t kActive = 0x80;

    Fdisk::Mbr::RawEntry raw;
    uint32_t hide_code = kShown;
    // In the MBR's entry of an extended partition: its logical partitions not marked for
    // removal.
    uint32_t logical_count = 0;
    holder* entry_holder = nullptr;

    [[nodiscard]] uint8_t type() const { return raw.Type(); }
    [[nodiscard]] uint8_t status() const { return raw.Status(); }
    [[nodiscard]] bool is_active_flagged() const { return (raw.Status() & kActive) != 0; }
    [[nodiscard]] uint32_t lba_start() const { return raw.Start(); }
    [[nodiscard]] uint32_t lba_count() const { return raw.Count(); }
};
