// The archive facet: what an archive computer asks of the object that describes a backup archive.
// Items are the facet's own indexes; a group (a computer of the archive) begins at the item whose
// kind is kGroup. The computer owns the facet and destroys it with release.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "disk_admin/computer/archive_records.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/simple_disk.h"

class stddisk;

// The file-system record of an archived partition: where the partition lay on its disk. The
// file-system layer keeps more in it; the archive computer reads the range and marks the record
// as one of an archive.
struct archive_fs_record {
    uint64_t start = 0;
    uint64_t size = 0;
    bool from_archive = false;
    void* context = nullptr;
};

class archive_facet {
public:
    // Kinds of items.
    static constexpr uint32_t kGroup = 1;
    static constexpr uint32_t kDisk = 2;
    static constexpr uint32_t kDiskWithoutInfo = 3;
    static constexpr uint32_t kPartition = 4;

    using step_callback = bool (*)(void* argument, uint64_t done, uint64_t total);

    // Destroys the facet.
    virtual void release() = 0;
    // Fills the partition info record and the file-system record of a partition item.
    [[nodiscard]] virtual Fdisk::Error read_partition(uint32_t item, archive_fs_record* record,
                                                      archive_partition_info* info) = 0;
    [[nodiscard]] virtual uint32_t item_state(uint32_t item) = 0;
    [[nodiscard]] virtual uint32_t item_count() = 0;
    [[nodiscard]] virtual uint32_t item_kind(uint32_t item) = 0;
    [[nodiscard]] virtual uint32_t group_first_value(uint32_t group) = 0;
    [[nodiscard]] virtual uint32_t group_second_value(uint32_t group) = 0;
    [[nodiscard]] virtual uint32_t group_third_value(uint32_t group) = 0;
    [[nodiscard]] virtual std::array<uint8_t, 16> group_name(uint32_t group) = 0;
    // The disk record of a disk item.
    [[nodiscard]] virtual Fdisk::Error item_info(uint32_t item, archive_disk_record* record) = 0;
    [[nodiscard]] virtual Fdisk::Error item_attribute(uint32_t item, uint32_t* value) = 0;
    // Brings the file-system record of an archived partition up to date.
    [[nodiscard]] virtual Fdisk::Error read_file_system_info(uint32_t item,
                                                             archive_fs_record* record) = 0;
    // A reader of the item's archived sectors, or empty.
    [[nodiscard]] virtual std::shared_ptr<Fdisk::SimpleDisk> open_item(uint32_t item) = 0;
    // Writes the disk image's areas outside its partitions onto the target disk.
    [[nodiscard]] virtual Fdisk::Error restore_disk_areas(uint32_t item, stddisk* target,
                                                          uint32_t flags, step_callback step,
                                                          void* argument) = 0;
    // Restores an archived partition into the parameters of a new partition.
    [[nodiscard]] virtual Fdisk::Error restore_partition(uint32_t item, uint32_t word,
                                                         void* target) = 0;
    // Runs the archive's own operation; an error of code Common::kCanceledCode when the stop
    // flag was raised.
    [[nodiscard]] virtual Fdisk::Error run_archive(const bool* stop, step_callback step,
                                                   void* argument) = 0;
    [[nodiscard]] virtual uint64_t total_size() = 0;
    // Called after a replay of the layer's journal.
    virtual void finish() = 0;

protected:
    // Only release destroys a facet.
    virtual ~archive_facet() = default;
};
