/*
 * Reads and writes two neighbouring 32-bit words as one 64-bit value, so an element that crosses a
 * word boundary needs no case of its own. Resize sets width, mask and storage together, and Get
 * and Put rely on them agreeing; Shrink lowers the count alone.
 */
#include "resizer/base/number_array.h"

#include <bit>
#include <cstring>
#include <new>

#include "resizer/base/error.h"
#include "resizer/base/internal_errors.h"

namespace resizer {

// Leaves room for the word after the one where the last element starts, as Get and Put touch both.
// Ten elements of 5 bits: the last starts at bit 45, and 45 / 8 + 8 = 13 rounds down to 12 bytes,
// words 0 to 2. A count of 0 would wrap the subtraction.
uint64_t NumberArray::StorageBytes(uint32_t count, uint8_t width) noexcept {
    return ((uint64_t{count} - 1) * width / 8 + 8) / 4 * 4;
}

void NumberArray::Resize(uint32_t count, uint32_t largest) {
    if (count == 0 || largest == 0) {
        words_.reset();
        count_ = count;
        largest_ = largest;
        width_ = 0;
        mask_ = 0;
        return;
    }
    const auto width = static_cast<uint8_t>(std::bit_width(largest));
    const uint64_t bytes = StorageBytes(count, width);
    if (count != count_ || largest != largest_ || !words_) {
        if (bytes > 0xFFFFFFFFull) {
            RaiseNotEnoughMemory();
        }
        std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[bytes / 4]);
        if (!words) {
            RaiseNotEnoughMemory();
        }
        // Nothing is replaced before the allocation has succeeded, so a failed Resize leaves the
        // array as it was.
        words_ = std::move(words);
        count_ = count;
        largest_ = largest;
        width_ = width;
        // Shifting a 32-bit 1 by 32 is undefined, hence the separate case.
        mask_ = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    }
    std::memset(words_.get(), 0, bytes);
}

uint32_t NumberArray::Get(uint32_t i) const {
    if (i >= count_) {
        if (count_ == 0) {
            RaiseGetFromEmptyArray();
        }
        RaiseInvalidIndexToGet();
    }
    if (width_ == 0) {
        return 0;
    }
    // Both words taken together in 64 bits: a shift by the full word width never happens.
    const uint64_t offset = uint64_t{i} * width_;
    const uint64_t word = offset / 32;
    const uint64_t pair = uint64_t{words_[word]} | uint64_t{words_[word + 1]} << 32;
    return static_cast<uint32_t>(pair >> (offset % 32)) & mask_;
}

void NumberArray::Put(uint32_t i, uint32_t value) {
    if (i >= count_) {
        if (count_ == 0) {
            RaiseSetInEmptyArray();
        }
        RaiseInvalidIndexToSet();
    }
    // The limit counts, not the width: with a largest value of 5 an element has 3 bits, and 6
    // would fit but is refused.
    if (value > largest_) {
        RaiseInvalidValueToSet();
    }
    if (width_ == 0) {
        return;  // only 0 fits, and every element reads 0
    }
    const uint64_t offset = uint64_t{i} * width_;
    const uint64_t word = offset / 32;
    uint64_t pair = uint64_t{words_[word]} | uint64_t{words_[word + 1]} << 32;
    pair &= ~(uint64_t{mask_} << (offset % 32));
    pair |= uint64_t{value} << (offset % 32);
    // Both words are rewritten even when the element lies in one, so concurrent Puts to nearby
    // elements can lose a value.
    words_[word] = static_cast<uint32_t>(pair);
    words_[word + 1] = static_cast<uint32_t>(pair >> 32);
}

void NumberArray::Shrink(uint32_t n) {
    if (n > count_) {
        RaiseArrayShrinkOnlyShrinks();
    }
    // Storage and width stay, so the remaining elements keep their places.
    count_ = n;
}

}  // namespace resizer
