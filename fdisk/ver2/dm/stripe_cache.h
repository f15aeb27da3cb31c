// Fdisk::DM::StripeCache: the one stripe a parity plex holds in memory while it writes: one
// chunk per member, and for each sector of each chunk whether it holds data still to be written
// (dirty) or the member's content on disk (loaded), and which members have failed since the
// cache took the stripe.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/types.h"

namespace Fdisk::DM {

class StripeCache {
public:
    // One chunk of chunk sectors for each of members members, for stripe 0, all bits clear.
    // Throws Fdisk::Error 0x1003EE when the memory cannot be had.
    StripeCache(uint32_t members, uint32_t chunk);

    uint32_t GetMembers() const { return members_; }
    uint32_t GetChunk() const { return chunk_; }
    uint64_t GetStripe() const { return stripe_; }
    // Sector i of member m's chunk.
    uint8_t* Slot(uint32_t m, uint32_t i) const {
        return data_.GetData() + (uint64_t{m} * chunk_ + i) * kSectorSize;
    }
    uint64_t ChunkBytes() const { return uint64_t{chunk_} * kSectorSize; }

    // Takes another stripe: clears every bit; the data are left as they are.
    void Reset(uint64_t stripe);

    bool IsDirty(uint32_t m, uint32_t i) const { return dirty_[Bit(m, i)]; }
    void SetDirty(uint32_t m, uint32_t from, uint32_t count);
    bool IsLoaded(uint32_t m, uint32_t i) const { return loaded_[Bit(m, i)]; }
    void SetLoaded(uint32_t m, uint32_t from, uint32_t count, bool value = true);
    bool HasFailed(uint32_t m) const { return failed_[m]; }
    void SetFailed(uint32_t m) { failed_[m] = true; }
    uint32_t CountFailed() const;
    // The first failed member; only meaningful when one has failed.
    uint32_t FirstFailed() const;

    // Dirty data that no flush has yet written out: set by every write into the cache, cleared
    // by a flush that succeeded and by Reset.
    bool HasPending() const { return pending_; }
    void SetPending(bool pending) { pending_ = pending; }

private:
    size_t Bit(uint32_t m, uint32_t i) const { return size_t{m} * chunk_ + i; }

    uint32_t members_;
    uint32_t chunk_;
    uint64_t stripe_ = 0;
    std::vector<bool> dirty_;   // members x chunk bits, member m's sector i at m * chunk + i
    std::vector<bool> loaded_;  // the same
    std::vector<bool> failed_;  // one bit per member
    bool pending_ = false;
    AlignedBuffer data_;  // members x chunk sectors, member m's chunk at m * chunk sectors
};

// Calls fn(a, b) for every maximal run [a, b) of sectors 0 to count - 1 for which wanted(i)
// holds, in order, until fn returns false; returns false then, true when every run was seen.
template <typename Wanted, typename Fn>
bool ForEachRun(uint32_t count, Wanted wanted, Fn fn) {
    uint32_t i = 0;
    while (i < count) {
        if (!wanted(i)) {
            ++i;
            continue;
        }
        const uint32_t a = i;
        while (i < count && wanted(i))
            ++i;
        if (!fn(a, i))
            return false;
    }
    return true;
}

}  // namespace Fdisk::DM
