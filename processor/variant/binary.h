// Processor::Binary: a reference-counted block of bytes, the payload of binary variants and of
// byte values in trace data.
#pragma once

#include <cstdint>

#include "processor/interface/ref_object.h"

namespace Processor {

class Binary : public RefObject {
public:
    // A block of `size` bytes whose content is not initialised; no block for size 0.
    // Throws std::bad_alloc when the memory is not there.
    explicit Binary(uint32_t size);

    [[nodiscard]] uint32_t GetSize() const noexcept { return size_; }
    // Null when the size is 0.
    [[nodiscard]] uint8_t* GetData() noexcept { return data_; }
    [[nodiscard]] const uint8_t* GetData() const noexcept { return data_; }

protected:
    ~Binary() override;

private:
    uint32_t size_;
    uint8_t* data_;
};

}  // namespace Processor
