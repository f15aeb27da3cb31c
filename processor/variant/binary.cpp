/*
 * Allocates the byte block on construction and frees it on destruction.
 */
#include "processor/variant/binary.h"

namespace Processor {

Binary::Binary(uint32_t size) : size_(size), data_(size != 0 ? new uint8_t[size] : nullptr) {}

Binary::~Binary() {
    delete[] data_;
}

}  // namespace Processor
