/*
 * Keeps the bits of one cached stripe in flat vectors, so marking a run of sectors fills
 * neighbouring bits, and taking another stripe clears bits without touching the data buffer.
 */
#include "fdisk/ver2/dm/stripe_cache.h"

#include <algorithm>

namespace Fdisk::DM {

StripeCache::StripeCache(uint32_t members, uint32_t chunk)
    : members_(members),
      chunk_(chunk),
      dirty_(size_t{members} * chunk),
      loaded_(size_t{members} * chunk),
      failed_(members),
      data_(static_cast<uint32_t>(uint64_t{members} * chunk * kSectorSize), kSectorSize) {}

void StripeCache::Reset(uint64_t stripe) {
    stripe_ = stripe;
    std::fill(dirty_.begin(), dirty_.end(), false);
    std::fill(loaded_.begin(), loaded_.end(), false);
    std::fill(failed_.begin(), failed_.end(), false);
    pending_ = false;
}

// The run must end inside member m's chunk: with chunk 8, member 1 from 6 for 2 fills bits 14 and
// 15, and bit 16 is already member 2's.
void StripeCache::SetDirty(uint32_t m, uint32_t from, uint32_t count) {
    const auto begin = dirty_.begin() + static_cast<std::ptrdiff_t>(Bit(m, from));
    std::fill(begin, begin + count, true);
}

void StripeCache::SetLoaded(uint32_t m, uint32_t from, uint32_t count, bool value) {
    const auto begin = loaded_.begin() + static_cast<std::ptrdiff_t>(Bit(m, from));
    std::fill(begin, begin + count, value);
}

uint32_t StripeCache::CountFailed() const {
    return static_cast<uint32_t>(std::count(failed_.begin(), failed_.end(), true));
}

// With no failed member this yields the member count.
uint32_t StripeCache::FirstFailed() const {
    return static_cast<uint32_t>(std::find(failed_.begin(), failed_.end(), true) - failed_.begin());
}

}  // namespace Fdisk::DM
