// Display names of MBR partition types. The types that have a name are one list, shared by every
// table of names for them; a table gives one text per listed type, row for row, so that each
// layer can word its names in its own way and still use the one lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Fdisk {

inline constexpr size_t kMbrTypeNameCount = 151;

// The named types in ascending order; the last one, 0xFF, ends every search.
extern const std::array<uint8_t, kMbrTypeNameCount> kMbrNamedTypes;

// One text per entry of kMbrNamedTypes, in the same order.
using MbrTypeTexts = std::array<const char*, kMbrTypeNameCount>;

// The text of the type's row in the table; null when no row has the type.
const char* LookUpMbrTypeName(uint32_t type, const MbrTypeTexts& texts);

// The disk model's name of the type, or null.
const char* TypeName(uint32_t type);

}  // namespace Fdisk
