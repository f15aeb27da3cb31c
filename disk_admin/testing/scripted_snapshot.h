// Test support: a sector device over another with a scriptable snapshot facet, and a scriptable
// volume snapshot over another disk. Each answer is a field the test sets; every call is counted.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "disk_admin/disk/snapshot_facet.h"

namespace DaTesting {

class ScriptedSnapshotDisk : public Fdisk::SimpleDisk, public disk_snapshot_facet {
public:
    struct Request {
        uint64_t first, blockSize, blockCount, extra;
    };

    // Transfers go to the disk, whose sector size, last sector and geometry it takes.
    explicit ScriptedSnapshotDisk(Fdisk::SimpleDisk* disk);

    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override;

    bool supported = true;
    bool grant = true;
    bool ownerAnswers = true;
    Fdisk::SimpleDisk* owner = nullptr;
    uint64_t ownerValue = 0;
    bool hasRecords = false;
    std::vector<da_block_record> records;

    std::vector<Request> requests;
    // The reads announced without a buffer, as (first, count).
    std::vector<std::pair<uint64_t, uint64_t>> announced;

    bool snapshot_supported() override { return supported; }
    bool request_snapshot(uint64_t first, uint64_t blockSize, uint64_t blockCount,
                          uint64_t extra) override;
    bool snapshot_owner(Fdisk::SimpleDisk*& device, uint64_t& value) override;
    bool block_records(const da_block_record*& list, uint64_t& count) override;
    Fdisk::Error read_without_buffer(uint64_t first, uint64_t count) override;

private:
    Fdisk::SimpleDisk* disk_;
};

// A volume snapshot over another disk: reads and writes go to it.
class ScriptedVolumeSnapshot : public volume_snapshot {
public:
    explicit ScriptedVolumeSnapshot(Fdisk::SimpleDisk* disk);

    bool created = true;
    bool wholeVolume = true;
    uint32_t givenWords[2] = {0x51, 0x52};
    int releases = 0;
    int creations = 0;

    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override;
    void release() override { ++releases; }
    bool is_ready(uint32_t) override { return true; }
    bool create_snapshot(const void* callerData, uint32_t words[2]) override;
    bool whole_volume_capable() override { return wholeVolume; }

private:
    Fdisk::SimpleDisk* disk_;
};

}  // namespace DaTesting
