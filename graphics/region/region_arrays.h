// The array handling shared by the span-list and band-list operations of GrRegion: growth by 10
// entries, and rewriting an array in place with a read and a write position.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/region/gr_region.h"

namespace gr_region_detail {

// Arrays grow by this many entries when they are full.
inline constexpr int32_t kGrowth = 10;

// A new array of `capacity` entries holding [0, keep) of `old` at its start; `old` is freed.
// Entries are records without destructors: for bands the span arrays move with them.
template <class T>
T* Reallocate(T* old, int32_t keep, int32_t capacity) {
    T* fresh = new T[capacity]();
    std::copy(old, old + keep, fresh);
    delete[] old;
    return fresh;
}

// An array rewritten in place: `read` walks the elements as they were, `write` (never ahead of
// `read`) receives the result. Elements are swapped, never overwritten, so band records keep
// their span arrays.
template <class T>
class InPlace {
public:
    InPlace(T*& data, int32_t& count, int32_t& capacity, int32_t read, int32_t write)
        : data_(data), count_(count), capacity_(capacity), read(read), write(write) {}

    [[nodiscard]] bool hasCurrent() const { return read < count_; }
    [[nodiscard]] T& current() { return data_[read]; }
    [[nodiscard]] T& at(int32_t index) { return data_[index]; }

    // The slot at the write position, made free for a new element. When that slot is the unread
    // element at the read position, room is made first: into the spare entries past the used
    // count when there are any, else by growing the array by 10.
    T& freeSlot() {
        if (write == read) {
            if (read < count_) {
                makeRoom();
            } else {
                if (write == capacity_) {
                    data_ = Reallocate(data_, write, capacity_ + kGrowth);
                    capacity_ += kGrowth;
                }
                count_ = std::max(count_, write + 1);
                ++read;
            }
        }
        return data_[write];
    }

    // Puts the current element into the write slot (the slot's old record takes its place) and
    // steps past it; the caller decides whether the write position advances.
    void takeCurrent() {
        if (write != read) {
            std::swap(data_[write], data_[read]);
        }
        ++read;
    }
    void advance() { ++write; }
    // Drops the current element.
    void skip() { ++read; }
    // The used count becomes the number of elements written; unread ones are dropped.
    void dropRest() { count_ = write; }

private:
    void makeRoom() {
        if (capacity_ > count_) {
            // The spare entries come between the written and the unread elements.
            const int32_t gap = capacity_ - count_;
            std::rotate(data_ + read, data_ + count_, data_ + capacity_);
            read += gap;
            count_ = capacity_;
            return;
        }
        T* fresh = new T[capacity_ + kGrowth]();
        std::copy(data_, data_ + write, fresh);
        std::copy(data_ + read, data_ + count_, fresh + read + kGrowth);
        delete[] data_;
        data_ = fresh;
        read += kGrowth;
        capacity_ += kGrowth;
        count_ = capacity_;
    }

    T*& data_;
    int32_t& count_;
    int32_t& capacity_;

public:
    int32_t read;
    int32_t write;
};

// Span lists.
void FreeSpans(GrSpanList& list);
[[nodiscard]] bool SpansEqual(const GrSpanList& a, const GrSpanList& b);
// Makes `to` hold the spans of `from`; a target too small for them grows to the source's
// capacity.
void CopySpans(GrSpanList& to, const GrSpanList& from);
// One span [x1, x2), with room for at least `capacity` spans.
void SetSingleSpan(GrSpanList& list, int32_t x1, int32_t x2, int32_t capacity);

void UniteSpans(GrSpanList& self, const GrSpanList& other);
void SubtractSpans(GrSpanList& self, const GrSpanList& other);
void IntersectSpans(GrSpanList& self, const GrSpanList& other);

}  // namespace gr_region_detail
