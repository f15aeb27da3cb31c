// Bitmap: a plain bit array of up to 2^32 - 1 bits in 32-bit words; bit i is bit i mod 32 of
// word i / 32, that is bit i mod 8 of byte i / 8, as the on-disk bitmaps of the file systems
// store them. Positions outside the array never touch memory outside it: tests answer false,
// changes raise an internal error.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace resizer {

class Bitmap {
public:
    // Returned by the searches when there is no such bit; also "the whole bitmap" as an end.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    [[nodiscard]] uint32_t Count() const noexcept { return count_; }
    // The storage as bytes: (count + 31) / 32 words.
    [[nodiscard]] uint8_t* Bytes() noexcept { return reinterpret_cast<uint8_t*>(words_.get()); }
    [[nodiscard]] const uint8_t* Bytes() const noexcept {
        return reinterpret_cast<const uint8_t*>(words_.get());
    }
    [[nodiscard]] uint32_t WordCount() const noexcept { return Words(count_); }

    // n = 0 releases the storage; otherwise new storage is taken when n differs from the count.
    // Every bit is clear afterwards. Raises NotEnoughMemory.
    void Resize(uint32_t n);
    // Resize to the other's count, then its bits.
    void Assign(const Bitmap& other);
    // Exchanges count and storage with the other.
    void Swap(Bitmap& other) noexcept {
        std::swap(count_, other.count_);
        words_.swap(other.words_);
    }
    [[nodiscard]] bool Test(uint32_t i) const noexcept {
        return i < count_ && (words_[i / 32] >> (i % 32) & 1) != 0;
    }
    // Raises "invalid bitmap index" for i at or beyond the count.
    void Set(uint32_t i, bool value);
    // Bits [from, to); nothing when from >= to; to beyond the count raises.
    void SetRange(uint32_t from, uint32_t to, bool value);
    // Keeps the storage; clears the bits from n up to the next multiple of 32 below the old count.
    void Shrink(uint32_t n);
    // Set bits in [from, min(to, count)).
    [[nodiscard]] uint32_t CountSet(uint32_t from, uint32_t to) const noexcept;
    // The (skip + 1)-th set bit at or after from and below min(end, count); kNone when none.
    [[nodiscard]] uint32_t FindSet(uint32_t from, uint32_t skip = 0,
                                   uint32_t end = kNone) const noexcept;
    // The (skip + 1)-th clear bit at or after from and below end, where bits at or beyond the
    // count are clear; kNone when none.
    [[nodiscard]] uint32_t FindClear(uint32_t from, uint32_t skip = 0,
                                     uint32_t end = kNone) const noexcept;

private:
    [[nodiscard]] static uint32_t Words(uint32_t bits) noexcept {
        return static_cast<uint32_t>((uint64_t{bits} + 31) / 32);
    }

    uint32_t count_ = 0;
    std::unique_ptr<uint32_t[]> words_;
};

}  // namespace resizer
