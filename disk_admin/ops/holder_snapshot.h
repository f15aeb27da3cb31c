// Holder snapshots: a detached copy of a partition holder as it was at one moment, with its
// active flag, hide code, partition type, use and file-system parameters. The operation records
// keep them as the before and after pictures of a pending operation.
#pragma once

#include <cstdint>
#include <memory>

#include "disk_admin/holder/partition_holder.h"
#include "fdisk/ver2/partition_parameters.h"

struct da_holder_snapshot {
    std::unique_ptr<partition_holder> copy;
    uint8_t active = 0;
    uint32_t hide_code = 0;
    uint8_t partition_type = 0;
    uint8_t is_used = 0;
    PartitionParameters params;

    // The disk of the copied holder, or null.
    [[nodiscard]] stddisk* disk() const { return copy ? copy->disk() : nullptr; }
};

// The holder's own type when it is used, else the creation type of the parameters' file-system
// code (no LBA, the holder's size, the parameters' 12-bit FAT bit), 0 without a code.
[[nodiscard]] uint32_t da_holder_partition_type(const holder& h, const PartitionParameters* params);

// A snapshot of the holder with the given parameters, or the parameters of its file system when
// none are given (none when it has no file system).
[[nodiscard]] std::unique_ptr<da_holder_snapshot> snapshot(const holder& h,
                                                           const PartitionParameters* params);
// Empties the copied error and deletes the holder copy and the snapshot.
void delete_snapshot(std::unique_ptr<da_holder_snapshot>& snapshot);
