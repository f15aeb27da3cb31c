// Test support: a volume snapshot over another disk that offers the snapshot facet and hands
// the units asked of it back one sector each, in an order the test arranges (as asked, seeded
// random, reversed, or none at all, leaving every unit to be read directly).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "disk_admin/disk/snapshot_facet.h"
#include "disk_admin/testing/scripted_snapshot.h"

namespace resizer::Testing {

class DeliveringSnapshot : public DaTesting::ScriptedVolumeSnapshot, public disk_snapshot_facet {
public:
    enum class Order { kAsAsked, kRandom, kReverse, kNothing };

    DeliveringSnapshot(Fdisk::SimpleDisk* disk, Order order, uint32_t seed = 0);

    // Called with the first sectors of the units asked, already in order, before delivery.
    std::function<void(std::vector<uint64_t>&)> arrange;
    bool grant = true;
    std::vector<da_block_record> records;
    // What the snapshot was asked: units of blockSize sectors from first on.
    uint64_t requestedBlockSize = 0;
    uint64_t requestedUnits = 0;
    uint64_t delivered = 0;

    uint64_t writes = 0;

    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override;
    bool snapshot_supported() override { return true; }
    bool request_snapshot(uint64_t first, uint64_t blockSize, uint64_t blockCount,
                          uint64_t extra) override;
    bool snapshot_owner(Fdisk::SimpleDisk*& device, uint64_t& value) override;
    bool block_records(const da_block_record*& list, uint64_t& count) override;
    Fdisk::Error read_without_buffer(uint64_t first, uint64_t count) override;

private:
    Order order_;
    uint32_t seed_;
    std::vector<uint64_t> pending_;
    size_t next_ = 0;
};

}  // namespace resizer::Testing
