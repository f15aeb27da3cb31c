/*
 * Stores bits in 32-bit words that can also be read as bytes, so fills and counts work on whole
 * bytes and searches on whole words. Changes check their positions against the count and raise,
 * while counts and searches clamp to it. Both searches share one word-level helper, which the
 * clear-bit search feeds with inverted words.
 */
#include "resizer/base/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "resizer/base/error.h"
#include "resizer/base/internal_errors.h"

static_assert(std::endian::native == std::endian::little,
              "bitmap words are laid out as the on-disk bitmap bytes");

namespace resizer {
namespace {

// Filled at compile time: bits[0x0B] is 3. CountSet uses it to take eight bits per lookup.
struct ByteCounts {
    uint8_t bits[256];
    constexpr ByteCounts() : bits() {
        for (int v = 0; v < 256; ++v) {
            bits[v] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
        }
    }
};
constexpr ByteCounts kByteCounts;

// The position of the (skip + 1)-th set bit of the word at or after bit `low`, or 32 after
// taking the set bits it holds off skip.
uint32_t NthInWord(uint32_t word, uint32_t low, uint32_t& skip) {
    // Shifting a 32-bit value by 32 is undefined, so such a low gives an empty word instead.
    word &= low < 32 ? ~0u << low : 0;
    const uint32_t present = static_cast<uint32_t>(std::popcount(word));
    if (present <= skip) {
        skip -= present;
        return 32;
    }
    // Each pass clears the lowest set bit. For word 0b10110 and skip 1, bit 1 goes and the answer
    // is 2. As present > skip, a bit is left for countr_zero.
    for (; skip > 0; --skip) {
        word &= word - 1;
    }
    return static_cast<uint32_t>(std::countr_zero(word));
}

}  // namespace

void Bitmap::Resize(uint32_t n) {
    if (n == 0) {
        words_.reset();
        count_ = 0;
        return;
    }
    // The new array replaces the old one only once it is allocated, so a raise leaves the bitmap
    // as it was.
    if (n != count_ || !words_) {
        std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[Words(n)]);
        if (!words) {
            RaiseNotEnoughMemory();
        }
        words_ = std::move(words);
        count_ = n;
    }
    // Fresh words are uninitialised and reused ones hold old bits, so both paths need this.
    std::memset(words_.get(), 0, size_t{Words(n)} * 4);
}

void Bitmap::Assign(const Bitmap& other) {
    // Resize would clear the very bits that are to be copied.
    if (&other == this) {
        return;
    }
    Resize(other.count_);
    if (count_ != 0) {
        std::memcpy(words_.get(), other.words_.get(), size_t{Words(count_)} * 4);
    }
}

void Bitmap::Set(uint32_t i, bool value) {
    if (i >= count_) {
        RaiseInvalidBitmapIndex();
    }
    const uint32_t mask = 1u << (i % 32);
    if (value) {
        words_[i / 32] |= mask;
    } else {
        words_[i / 32] &= ~mask;
    }
}

void Bitmap::SetRange(uint32_t from, uint32_t to, bool value) {
    // Tested before the bounds, so [500, 500) on 100 bits does nothing rather than raise.
    if (from >= to) {
        return;
    }
    if (to > count_) {
        RaiseInvalidBitmapIndex();
    }
    uint32_t i = from;
    // Single bits up to a byte boundary, then whole bytes, then the tail: [5, 27) is bits 5 to 7,
    // bytes 1 and 2, and bits 24 to 26.
    for (; i < to && i % 8 != 0; ++i) {
        Set(i, value);
    }
    const uint32_t wholeEnd = to / 8 * 8;
    // For a range inside one byte, such as [9, 14), i is already 14 and wholeEnd is 8, so the
    // unsigned difference would wrap.
    if (i < wholeEnd) {
        std::memset(Bytes() + i / 8, value ? 0xFF : 0x00, (wholeEnd - i) / 8);
        i = wholeEnd;
    }
    for (; i < to; ++i) {
        Set(i, value);
    }
}

void Bitmap::Shrink(uint32_t n) {
    if (n > count_) {
        RaiseBitmapShrinkOnlyShrinks();
    }
    const uint32_t limit = std::min<uint64_t>(count_, (uint64_t{n} + 31) / 32 * 32);
    for (uint32_t i = n; i < limit; ++i) {
        words_[i / 32] &= ~(1u << (i % 32));
    }
    count_ = n;
}

uint32_t Bitmap::CountSet(uint32_t from, uint32_t to) const noexcept {
    to = std::min(to, count_);
    uint32_t total = 0;
    uint32_t i = from;
    for (; i < to && i % 8 != 0; ++i) {
        total += Test(i) ? 1 : 0;
    }
    const uint8_t* bytes = Bytes();
    for (; i + 8 <= to; i += 8) {
        total += kByteCounts.bits[bytes[i / 8]];
    }
    for (; i < to; ++i) {
        total += Test(i) ? 1 : 0;
    }
    return total;
}

uint32_t Bitmap::FindSet(uint32_t from, uint32_t skip, uint32_t end) const noexcept {
    end = std::min(end, count_);
    if (from >= end) {
        return kNone;
    }
    // Widened because word can reach 2^27, where word * 32 no longer fits in 32 bits.
    for (uint32_t word = from / 32; uint64_t{word} * 32 < end; ++word) {
        const uint32_t low = word == from / 32 ? from % 32 : 0;
        const uint32_t bit = NthInWord(words_[word], low, skip);
        if (bit < 32) {
            const uint64_t position = uint64_t{word} * 32 + bit;
            // The helper looks at the whole word, so its bit may lie beyond end; later bits lie
            // further still, so the search stops.
            return position < end ? static_cast<uint32_t>(position) : kNone;
        }
    }
    return kNone;
}

uint32_t Bitmap::FindClear(uint32_t from, uint32_t skip, uint32_t end) const noexcept {
    if (from >= end) {
        return kNone;
    }
    const uint32_t inside = std::min(end, count_);
    if (from < inside) {
        for (uint32_t word = from / 32; uint64_t{word} * 32 < inside; ++word) {
            const uint32_t low = word == from / 32 ? from % 32 : 0;
            // Bits of the last word beyond the count are clear by the rule; those beyond
            // `inside` are handled below.
            uint32_t clear = ~words_[word];
            const uint64_t wordEnd = uint64_t{word} * 32 + 32;
            // Here inside % 32 cannot be 0. For inside = 40, word 1 keeps its low 8 bits.
            if (wordEnd > inside) {
                clear &= (1u << (inside % 32)) - 1;
            }
            const uint32_t bit = NthInWord(clear, low, skip);
            if (bit < 32) {
                return static_cast<uint32_t>(uint64_t{word} * 32 + bit);
            }
        }
        // skip is now reduced by the clear bits passed. With 3 clear bits among 10 and skip 5, 2
        // remain, which gives position 12.
        from = inside;
    }
    // Every position from here on is clear.
    const uint64_t position = uint64_t{from} + skip;
    return position < end ? static_cast<uint32_t>(position) : kNone;
}

}  // namespace resizer
