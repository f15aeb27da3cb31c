// The computers workspace: how the boot repair sees computers, their disks and each disk's
// partitions, without talking to the disk-administration layer itself. Iterators walk the three
// levels; information objects give the values the repair needs; identifiers compare equal when
// they denote the same disk or partition. Every object an operation returns is new and owned by
// the caller; null means none.
//
// Two implementations exist: one over the disk-administration layer, and an offline snapshot
// that survives changes of that layer. The *_base classes give the default bodies that both share.
#pragma once

#include <cstdint>
#include <memory>

#include "common/error.h"
#include "common/file/dir.h"

namespace Processor {
class Interface;
}

namespace oss {

class computer_info;
class disk_info;
class partition_info;
class disk_identifier;
class partition_identifier;
class da1_disk_identifier;
class da1_partition_identifier;

// Sector I/O operations, as the sector devices number them.
inline constexpr int kIoRead = 2;
inline constexpr int kIoWrite = 3;

// A partition number or drive letter that a numbering or lettering does not give.
inline constexpr uint32_t kNoPartitionNumber = 0xFFFF;
inline constexpr uint8_t kNoLetter = 127;

struct disk_geometry {
    uint8_t sectors_per_track = 0;
    uint8_t last_head = 0;
    uint64_t cylinders = 0;
};

// The iterators over computers, a computer's disks and a disk's partitions. A new iterator
// stands on its first item.
template <typename Info>
class info_iterator {
public:
    virtual ~info_iterator() = default;
    [[nodiscard]] virtual bool valid() = 0;
    // Moves on only while valid.
    virtual void next() = 0;
    // The information of the current item; null when not valid.
    [[nodiscard]] virtual std::unique_ptr<Info> current() = 0;
};

using computer_iterator = info_iterator<computer_info>;
using disk_iterator = info_iterator<disk_info>;
using partition_iterator = info_iterator<partition_info>;

class computers_workspace {
public:
    virtual ~computers_workspace() = default;
    [[nodiscard]] virtual std::unique_ptr<computers_workspace> clone() = 0;
    [[nodiscard]] virtual std::unique_ptr<computer_iterator> computers() = 0;
    // Brackets a series of calls that move the layer's selection.
    virtual void save_selection() = 0;
    virtual void restore_selection() = 0;
    virtual void suspend_recording() = 0;
};

class computer_info {
public:
    virtual ~computer_info() = default;
    [[nodiscard]] virtual std::unique_ptr<disk_iterator> disks() = 0;
    [[nodiscard]] virtual std::unique_ptr<computer_info> clone() = 0;
    [[nodiscard]] virtual bool is_local() = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition_of_holder(
        Processor::Interface* holder) = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition_by_scheme_letter(
        uint8_t letter, uint32_t scheme) = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition_by_letter(uint8_t letter) = 0;
    [[nodiscard]] virtual std::unique_ptr<disk_info> disk_by_bios_number(uint32_t number) = 0;
    [[nodiscard]] virtual std::unique_ptr<disk_info> disk_by_signature(uint32_t signature) = 0;
};

class disk_info {
public:
    virtual ~disk_info() = default;
    [[nodiscard]] virtual uint32_t bios_number() = 0;
    [[nodiscard]] virtual uint32_t nt_signature() = 0;
    [[nodiscard]] virtual std::unique_ptr<computer_info> computer() = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_iterator> partitions() = 0;
    [[nodiscard]] virtual std::unique_ptr<disk_info> clone() = 0;
    // Sectors of the disk's own sector size; the first sector is absolute on the disk.
    [[nodiscard]] virtual Common::Error io(int operation, uint64_t firstSector, void* buffer,
                                           uint64_t sectorCount) = 0;
    [[nodiscard]] virtual uint32_t sector_size() = 0;
    virtual void geometry(disk_geometry& out) = 0;
    [[nodiscard]] virtual Common::Error take_identity(disk_info& other, uint32_t value) = 0;
    // Gives the disk a signature of its own on its computer when it has none or shares it with
    // another disk, and answers the signature it has then. A disk that cannot be written keeps
    // what it has.
    [[nodiscard]] virtual uint32_t make_signature_unique() { return nt_signature(); }
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition_by_start(uint64_t sector) = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition_containing(uint64_t sector) = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition_by_number(uint32_t scheme,
                                                                              uint32_t number) = 0;
    [[nodiscard]] virtual std::unique_ptr<disk_identifier> identifier() = 0;
    [[nodiscard]] virtual std::unique_ptr<disk_identifier> source_identifier() = 0;
};

class partition_info {
public:
    virtual ~partition_info() = default;
    [[nodiscard]] virtual uint64_t start() = 0;
    [[nodiscard]] virtual uint64_t size() = 0;
    [[nodiscard]] virtual uint32_t number(uint32_t scheme) = 0;
    [[nodiscard]] virtual uint8_t scheme_letter(uint32_t scheme) = 0;
    [[nodiscard]] virtual uint8_t letter() = 0;
    [[nodiscard]] virtual std::unique_ptr<disk_info> disk() = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_info> clone() = 0;
    // Sectors of the disk's sector size; the first sector counts from the partition's start.
    [[nodiscard]] virtual Common::Error io(int operation, uint64_t firstSector, void* buffer,
                                           uint64_t sectorCount) = 0;
    [[nodiscard]] virtual uint32_t sectors_per_cluster() = 0;
    [[nodiscard]] virtual uint32_t sectors_per_fat() = 0;
    [[nodiscard]] virtual uint32_t fat_count() = 0;
    [[nodiscard]] virtual uint32_t root_entries() = 0;
    [[nodiscard]] virtual uint32_t reserved_sectors() = 0;
    // The first sector of the FAT data area (the partition's start for other file systems).
    [[nodiscard]] virtual uint64_t data_start() = 0;
    // The layer's file-system code: 9 FAT12/16, 10 FAT32, ...
    [[nodiscard]] virtual uint32_t fs_type() = 0;
    [[nodiscard]] virtual uint8_t partition_type() = 0;
    [[nodiscard]] virtual std::unique_ptr<rio_dir> root_dir() = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_identifier> identifier() = 0;
    [[nodiscard]] virtual std::unique_ptr<partition_identifier> source_identifier() = 0;
};

// Identifiers compare by double dispatch: matches asks the other identifier whether it matches
// this one's kind.
class disk_identifier {
public:
    virtual ~disk_identifier() = default;
    [[nodiscard]] virtual std::unique_ptr<disk_identifier> clone() = 0;
    [[nodiscard]] virtual bool matches(disk_identifier& other) = 0;
    [[nodiscard]] virtual bool matches_da1(da1_disk_identifier& other) = 0;
};

class partition_identifier {
public:
    virtual ~partition_identifier() = default;
    [[nodiscard]] virtual std::unique_ptr<partition_identifier> clone() = 0;
    [[nodiscard]] virtual bool matches(partition_identifier& other) = 0;
    [[nodiscard]] virtual bool matches_da1(da1_partition_identifier& other) = 0;
};

}  // namespace oss
