// NumberArray: a bit-packed array of small numbers. Each element takes as many bits as the
// largest allowed value has binary digits; element i occupies bits i * width to
// i * width + width - 1 of the storage and may straddle two 32-bit words.
#pragma once

#include <cstdint>
#include <memory>

namespace resizer {

class NumberArray {
public:
    NumberArray() = default;
    NumberArray(const NumberArray&) = delete;
    NumberArray& operator=(const NumberArray&) = delete;

    [[nodiscard]] uint32_t Count() const noexcept { return count_; }
    [[nodiscard]] uint8_t Width() const noexcept { return width_; }
    [[nodiscard]] uint32_t Largest() const noexcept { return largest_; }

    // Count or largest 0: no storage, every element reads 0. Otherwise the width and storage
    // follow the two values; every element becomes 0. Raises NotEnoughMemory.
    void Resize(uint32_t count, uint32_t largest);
    [[nodiscard]] uint32_t Get(uint32_t i) const;
    void Put(uint32_t i, uint32_t value);
    void Shrink(uint32_t n);

    // Bytes of storage for the count and width: ((count - 1) * width) / 8 + 8, rounded down to a
    // multiple of 4.
    [[nodiscard]] static uint64_t StorageBytes(uint32_t count, uint8_t width) noexcept;

private:
    uint32_t count_ = 0;
    uint8_t width_ = 0;
    uint32_t mask_ = 0;
    uint32_t largest_ = 0;
    std::unique_ptr<uint32_t[]> words_;
};

}  // namespace resizer
