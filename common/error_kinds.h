// Private to the error mechanism: the record kinds built into it and the helpers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"

namespace Common::ErrorKinds {

// Atomic reference counting on a record's count.
void AddReference(ErrorRecord* record) noexcept;
// Returns the count before the decrement.
int32_t DropReference(ErrorRecord* record) noexcept;
int32_t LoadCount(const ErrorRecord* record) noexcept;

// A new reference to the program's out-of-memory record.
ErrorRecord* OutOfMemoryReference() noexcept;

// One named field as the binary reader decodes it.
struct Field {
    std::string name;
    char type = 'N';  // 'N' number, 'A' 8-bit text, 'W' 16-bit text
    uint64_t number = 0;
    std::string narrow;
    std::u16string wide;
};

// Builds a field record (count 1, no cause); null when memory is short or the record would
// not fit a 32-bit size.
ErrorRecord* CreateFieldRecord(uint64_t tag, uint32_t code, const std::u16string& message,
                               const std::vector<Field>& fields) noexcept;

}  // namespace Common::ErrorKinds
