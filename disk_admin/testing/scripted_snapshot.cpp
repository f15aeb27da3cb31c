/*
 * Both classes stand in front of a disk they don't own: transfers pass straight through IoOp,
 * while the snapshot calls never reach that disk and answer from public fields. A test sets those
 * fields before the code under test calls in, then reads the logged requests, announced reads and
 * counters afterwards.
 */
#include "disk_admin/testing/scripted_snapshot.h"

namespace DaTesting {

// Size and geometry are copied once, here, so later changes to the wrapped disk don't show. The
// disk must outlive this object.
ScriptedSnapshotDisk::ScriptedSnapshotDisk(Fdisk::SimpleDisk* disk) : disk_(disk) {
    SetSectorSize(disk->GetSectorSize());
    SetLastSector(disk->GetLastSector());
    CopyGeometry(*disk);
}

Fdisk::Error ScriptedSnapshotDisk::IoOp(int32_t operation, uint64_t first, void* buffer,
                                        uint64_t count) {
    return disk_->IoOp(operation, first, buffer, count);
}

bool ScriptedSnapshotDisk::request_snapshot(uint64_t first, uint64_t blockSize, uint64_t blockCount,
                                            uint64_t extra) {
    requests.push_back({first, blockSize, blockCount, extra});
    return grant;
}

// The outputs are written even when the answer is false.
bool ScriptedSnapshotDisk::snapshot_owner(Fdisk::SimpleDisk*& device, uint64_t& value) {
    device = owner;
    value = ownerValue;
    return ownerAnswers;
}

// The list points into `records`, so changing that vector can invalidate it.
bool ScriptedSnapshotDisk::block_records(const da_block_record*& list, uint64_t& count) {
    if (!hasRecords) {
        return false;
    }
    list = records.data();
    count = records.size();
    return true;
}

Fdisk::Error ScriptedSnapshotDisk::read_without_buffer(uint64_t first, uint64_t count) {
    announced.emplace_back(first, count);
    return Fdisk::Error();
}

ScriptedVolumeSnapshot::ScriptedVolumeSnapshot(Fdisk::SimpleDisk* disk) : disk_(disk) {
    SetSectorSize(disk->GetSectorSize());
    SetLastSector(disk->GetLastSector());
    CopyGeometry(*disk);
}

Fdisk::Error ScriptedVolumeSnapshot::IoOp(int32_t operation, uint64_t first, void* buffer,
                                          uint64_t count) {
    return disk_->IoOp(operation, first, buffer, count);
}

// Refused attempts count too, but leave the words untouched.
bool ScriptedVolumeSnapshot::create_snapshot(const void*, uint32_t words[2]) {
    ++creations;
    if (!created) {
        return false;
    }
    words[0] = givenWords[0];
    words[1] = givenWords[1];
    return true;
}

}  // namespace DaTesting
