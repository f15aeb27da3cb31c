// The snapshot operations a disk may offer besides its sector transfers, as an optional facet:
// a disk without the facet has no snapshot support. The content layer asks them while it checks
// a volume that stays in use. volume_snapshot is the object a partition holder offers for such a
// check: itself a sector device over the frozen volume.
#pragma once

#include <cstdint>

#include "fdisk/ver2/simple_disk.h"

// One entry of a disk's block-record list.
struct da_block_record {
    uint32_t block = 0;
    uint16_t flag = 0;
};

class disk_snapshot_facet {
public:
    virtual ~disk_snapshot_facet();

    [[nodiscard]] virtual bool snapshot_supported() = 0;
    // Asks for a snapshot of the block range; false when refused.
    [[nodiscard]] virtual bool request_snapshot(uint64_t first, uint64_t block_size,
                                                uint64_t block_count, uint64_t extra) = 0;
    // The device the snapshot belongs to (null for none) and a value; false when there is no
    // answer.
    [[nodiscard]] virtual bool snapshot_owner(Fdisk::SimpleDisk*& device, uint64_t& value) = 0;
    // The disk's list of block records (owned by the disk) and their count; false for none.
    [[nodiscard]] virtual bool block_records(const da_block_record*& records, uint64_t& count) = 0;
    // A read announced without a buffer: the disk learns which sectors the reader will want;
    // no data moves.
    [[nodiscard]] virtual Fdisk::Error read_without_buffer(uint64_t first, uint64_t count) = 0;
};

// The snapshot facet of a disk, or null when the disk has none (then it supports no
// snapshots).
[[nodiscard]] disk_snapshot_facet* snapshot_facet_of(Fdisk::SimpleDisk* disk);

class volume_snapshot : public Fdisk::SimpleDisk {
public:
    ~volume_snapshot() override;

    // Gives the snapshot up.
    virtual void release() = 0;
    [[nodiscard]] virtual bool is_ready(uint32_t value) = 0;
    // Creates the snapshot: the caller's data in, two words out; false when it cannot.
    [[nodiscard]] virtual bool create_snapshot(const void* caller_data, uint32_t words[2]) = 0;
    // Whether the snapshot can be read as a whole volume, so that the check reads the control
    // structures directly instead of preparing them through the snapshot.
    [[nodiscard]] virtual bool whole_volume_capable() = 0;
};
