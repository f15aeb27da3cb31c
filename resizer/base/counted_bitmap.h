// CountedBitmap: a running-count index over a Bitmap that no longer changes, for fast counting
// and selection: entry k holds the set bits before bit 128 k. BitmapUnion: a view answering
// whether a bit is set in either of two bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "resizer/base/bitmap.h"

namespace resizer {

class CountedBitmap {
public:
    static constexpr uint32_t kChunk = 128;

    // Fills the index (count / 128 + 2 entries) for the bitmap, which the view keeps.
    void Build(const Bitmap& bitmap);
    // Set bits in [from, min(to, count)).
    [[nodiscard]] uint32_t Count(uint32_t from, uint32_t to) const;
    // The (n + 1)-th set bit at or after from and below to; Bitmap::kNone when none.
    [[nodiscard]] uint32_t FindNth(uint32_t from, uint32_t n, uint32_t to) const;

private:
    // Count of a range of at most 127 bits through the index of the chunks it touches.
    [[nodiscard]] uint32_t ShortCount(uint32_t from, uint32_t to) const;

    const Bitmap* bitmap_ = nullptr;
    std::vector<uint32_t> index_;
};

class BitmapUnion {
public:
    void Init(const Bitmap& a, const Bitmap& b) noexcept {
        a_ = &a;
        b_ = &b;
        size_ = a.Count() < b.Count() ? a.Count() : b.Count();
    }
    [[nodiscard]] uint32_t Size() const noexcept { return size_; }
    [[nodiscard]] bool Test(uint32_t i) const noexcept { return a_->Test(i) || b_->Test(i); }

private:
    const Bitmap* a_ = nullptr;
    const Bitmap* b_ = nullptr;
    uint32_t size_ = 0;
};

}  // namespace resizer
