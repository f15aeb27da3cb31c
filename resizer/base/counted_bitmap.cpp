/*
 * Speeds up counting and selection over a bitmap by keeping running totals at every 128-bit
 * boundary. Build must run first and again after any change to the bitmap, since the totals are
 * not refreshed and only a pointer to the bitmap is kept, which must outlive the view. Count
 * subtracts two totals for the whole chunks and passes the ragged ends to ShortCount; FindNth
 * searches the totals for the right chunk and lets the bitmap finish inside it.
 */
#include "resizer/base/counted_bitmap.h"

#include <algorithm>
#include <new>

#include "resizer/base/error.h"

namespace resizer {

void CountedBitmap::Build(const Bitmap& bitmap) {
    bitmap_ = &bitmap;
    const uint32_t count = bitmap.Count();
    try {
        // For 300 bits this gives 4 entries, for the bits before 0, 128, 256 and 384; the last one
        // holds the total of the whole bitmap, which FindNth relies on.
        index_.assign(count / kChunk + 2, 0);
    } catch (const std::bad_alloc&) {
        RaiseNotEnoughMemory();
    }
    for (uint32_t k = 0; k + 1 < index_.size(); ++k) {
        // 64 bits, so that the chunk's end cannot wrap near the top of the 32-bit range.
        const uint64_t from = uint64_t{k} * kChunk;
        const uint32_t chunk =
            from < count
                ? bitmap.CountSet(static_cast<uint32_t>(from),
                                  static_cast<uint32_t>(std::min<uint64_t>(from + kChunk, count)))
                : 0;
        index_[k + 1] = index_[k] + chunk;
    }
}

uint32_t CountedBitmap::ShortCount(uint32_t from, uint32_t to) const {
    const uint32_t k1 = from / kChunk;
    const uint32_t k2 = static_cast<uint32_t>((uint64_t{to} + kChunk - 1) / kChunk);
    // Set bits of all the chunks touched, which may be more than those in the range; only "none"
    // and "all" settle the answer without reading the bitmap.
    const uint32_t difference = index_[k2] - index_[k1];
    if (difference == 0) {
        return 0;
    }
    if (difference == kChunk * (k2 - k1)) {
        return to - from;
    }
    return bitmap_->CountSet(from, to);
}

uint32_t CountedBitmap::Count(uint32_t from, uint32_t to) const {
    if (bitmap_ == nullptr) {
        return 0;
    }
    to = std::min(to, bitmap_->Count());
    if (from >= to) {
        return 0;
    }
    if (to - from < kChunk) {
        return ShortCount(from, to);
    }
    // Rounded up, while lastWhole is rounded down. A range of 128 bits or more keeps firstWhole <=
    // lastWhole. For [100, 400) they are 1 and 3: the index covers [128, 384), and ShortCount adds
    // [100, 128) and [384, 400).
    const uint32_t firstWhole = static_cast<uint32_t>((uint64_t{from} + kChunk - 1) / kChunk);
    const uint32_t lastWhole = to / kChunk;
    uint32_t total = index_[lastWhole] - index_[firstWhole];
    if (from < firstWhole * kChunk) {
        total += ShortCount(from, firstWhole * kChunk);
    }
    if (lastWhole * kChunk < to) {
        total += ShortCount(lastWhole * kChunk, to);
    }
    return total;
}

uint32_t CountedBitmap::FindNth(uint32_t from, uint32_t n, uint32_t to) const {
    if (bitmap_ == nullptr) {
        return Bitmap::kNone;
    }
    to = std::min(to, bitmap_->Count());
    if (from >= to) {
        return Bitmap::kNone;
    }
    // The wanted bit is the (before + n + 1)-th set bit of the whole bitmap.
    const uint64_t wanted = uint64_t{Count(0, from)} + n;
    if (wanted >= index_.back()) {
        return Bitmap::kNone;
    }
    // The last chunk whose index entry is at most `wanted` holds it.
    const auto upper = std::upper_bound(index_.begin(), index_.end() - 1, wanted);
    const uint32_t chunk = static_cast<uint32_t>(upper - index_.begin()) - 1;
    const uint32_t start = std::max<uint32_t>(from, chunk * kChunk);
    // Set bits still to pass over from start; when start is from itself, this is n again.
    const uint32_t skip = static_cast<uint32_t>(wanted - Count(0, start));
    return bitmap_->FindSet(start, skip, to);
}

}  // namespace resizer
