/*
 * Stores N numbers from -3 upwards in pages that come into being on the first write to them.
 * Resize fixes the element width and page length for all pages, Put shifts values up by kBias and
 * Get shifts them back. Resize must precede element access, since an index at or past count_
 * raises.
 */
#include "resizer/fat/paged_number_array.h"

#include <bit>
#include <new>

#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

// Elements hold value + 3, so that the codes -1 to -3 need no extra width.
constexpr int64_t kBias = 3;

}  // namespace

void PagedNumberArray::Resize(uint32_t count, uint32_t largest) {
    Release();
    count_ = count;
    largest_ = static_cast<uint32_t>(uint64_t{largest} + kBias);
    if (count == 0) {
        return;
    }
    const auto width = static_cast<uint8_t>(std::bit_width(largest_));
    const uint64_t root = NewtonRoot(NumberArray::StorageBytes(count, width) / 4);
    pageLength_ = root < 2 ? count : static_cast<uint32_t>(root);
    // Rounded up, so 10 elements in pages of 4 take 3 pages; only null page pointers are allocated
    // here.
    const uint64_t pages = (uint64_t{count} + pageLength_ - 1) / pageLength_;
    try {
        pages_.resize(pages);
    } catch (const std::bad_alloc&) {
        RaiseNotEnoughMemory();
    }
}

void PagedNumberArray::Release() {
    pages_.clear();
    pages_.shrink_to_fit();
    count_ = 0;
    pageLength_ = 1;
}

int64_t PagedNumberArray::Get(uint32_t i) const {
    if (i >= count_) {
        RaiseFatFault(count_ == 0 ? FatFault::kGetFromEmptyCompactArray
                                  : FatFault::kCompactIndexToGet);
    }
    const std::unique_ptr<NumberArray>& page = pages_[i / pageLength_];
    if (!page) {
        return -3;
    }
    return int64_t{page->Get(i % pageLength_)} - kBias;
}

void PagedNumberArray::Put(uint32_t i, int64_t value) {
    if (i >= count_) {
        RaiseFatFault(count_ == 0 ? FatFault::kSetInEmptyCompactArray
                                  : FatFault::kCompactIndexToSet);
    }
    // Writing -3 also creates the page, though its elements would read -3 without it.
    std::unique_ptr<NumberArray>& page = pages_[i / pageLength_];
    if (!page) {
        page.reset(new (std::nothrow) NumberArray);
        if (!page) {
            RaiseNotEnoughMemory();
        }
        page->Resize(pageLength_, largest_);
        // Unwritten elements of a new page read as -3, the value 0 stored.
    }
    // The code -1 is stored as 2 and cluster 5 as 8.
    page->Put(i % pageLength_, static_cast<uint32_t>(value + kBias));
}

}  // namespace resizer
