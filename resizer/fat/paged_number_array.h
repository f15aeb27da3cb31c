// PagedNumberArray: N small numbers (cluster indexes or the codes -1 to -3) in pages of
// NumberArray, each page created on its first write, so that a FAT whose entries are mostly
// zero costs little memory while it is loaded. An element of a page never written reads -3.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "resizer/base/number_array.h"

namespace resizer {

class PagedNumberArray {
public:
    // N elements whose values lie in -3 .. largest. Raises NotEnoughMemory.
    void Resize(uint32_t count, uint32_t largest);
    void Release();
    [[nodiscard]] uint32_t Count() const noexcept { return count_; }
    [[nodiscard]] uint32_t PageLength() const noexcept { return pageLength_; }
    [[nodiscard]] int64_t Get(uint32_t i) const;
    void Put(uint32_t i, int64_t value);

private:
    uint32_t count_ = 0;
    uint32_t largest_ = 0;
    uint32_t pageLength_ = 1;
    std::vector<std::unique_ptr<NumberArray>> pages_;
};

}  // namespace resizer
