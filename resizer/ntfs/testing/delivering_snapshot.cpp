/*
 * Turns the bitmap of a snapshot request into a list of first sectors, orders it by the
 * constructor's choice and hands it out one entry per snapshot_owner call. request_snapshot has to
 * come first, since it rebuilds the list and resets the position that snapshot_owner advances.
 * Disk operations still go to the scripted base class, with writes counted on the way.
 */
#include "resizer/ntfs/testing/delivering_snapshot.h"

#include <algorithm>
#include <random>

namespace resizer::Testing {

DeliveringSnapshot::DeliveringSnapshot(Fdisk::SimpleDisk* disk, Order order, uint32_t seed)
    : DaTesting::ScriptedVolumeSnapshot(disk), order_(order), seed_(seed) {
    wholeVolume = false;
}

Fdisk::Error DeliveringSnapshot::IoOp(int32_t operation, uint64_t first, void* buffer,
                                      uint64_t count) {
    if (operation == kWrite) {
        ++writes;
    }
    return DaTesting::ScriptedVolumeSnapshot::IoOp(operation, first, buffer, count);
}

bool DeliveringSnapshot::request_snapshot(uint64_t first, uint64_t blockSize, uint64_t blockCount,
                                          uint64_t extra) {
    requestedBlockSize = blockSize;
    requestedUnits = blockCount;
    pending_.clear();
    next_ = 0;
    // The units come as a bitmap of 32-bit words, bit i for the unit at first + i * blockSize.
    const auto* words = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(extra));
    // A null bitmap leaves the list empty. Unit 35, for example, is bit 3 of word 1.
    for (uint64_t i = 0; words != nullptr && i < blockCount; ++i) {
        if ((words[i / 32] >> (i % 32) & 1) != 0) {
            pending_.push_back(first + i * blockSize);
        }
    }
    switch (order_) {
        case Order::kAsAsked:
            break;
        case Order::kRandom: {
            // Seeding anew on each request makes equal requests shuffle alike.
            std::mt19937 random(seed_);
            std::shuffle(pending_.begin(), pending_.end(), random);
            break;
        }
        case Order::kReverse:
            std::reverse(pending_.begin(), pending_.end());
            break;
        case Order::kNothing:
            pending_.clear();
            break;
    }
    // The hook sees the list even after kNothing emptied it, so it can still add units.
    if (arrange) {
        arrange(pending_);
    }
    return grant;
}

bool DeliveringSnapshot::snapshot_owner(Fdisk::SimpleDisk*& device, uint64_t& value) {
    // The end of the list is told by a null device, not by the return value.
    if (next_ >= pending_.size()) {
        device = nullptr;
        value = 0;
        return true;
    }
    device = this;
    value = pending_[next_++];
    ++delivered;
    return true;
}

bool DeliveringSnapshot::block_records(const da_block_record*& list, uint64_t& count) {
    list = records.data();
    count = records.size();
    return !records.empty();
}

Fdisk::Error DeliveringSnapshot::read_without_buffer(uint64_t, uint64_t) {
    return Fdisk::Error();
}

}  // namespace resizer::Testing
