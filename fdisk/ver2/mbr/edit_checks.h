// What every edit of a disk table checks of its request before it changes anything.
#pragma once

#include <cstdint>

namespace Fdisk::Mbr {

// A type that a data partition may have: not 0 (an unused slot), not an extended type (the
// chain would read the partition's first sector as a table) and below 256; kBadType otherwise.
void CheckDataType(uint32_t type);
// A first sector and a count that fit the 32-bit fields of an entry (kDoesNotFit), a count that
// is not 0 (kEmptyAfterAlignment) and a data type.
void CheckRequest(uint64_t first, uint64_t count, uint32_t type);

}  // namespace Fdisk::Mbr
