/*
 * Sorts MBR partition types into classes by comparing the whole number with short fixed lists; no
 * state is kept. The wider FAT classes and the two pair comparisons build on the narrower ones, so
 * a type added to IsFat16ChsType also enters them.
 */
#include "fdisk/ver2/mbr_type_classes.h"

#include <algorithm>
#include <initializer_list>

namespace Fdisk {

namespace {
bool OneOf(uint32_t type, std::initializer_list<uint32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}
}  // namespace

bool Mbr::IsExtendedType(uint32_t type) {
    return OneOf(type, {0x05, 0x0F, 0x85});
}

bool IsFat16ChsType(uint32_t type) {
    return OneOf(type, {0x01, 0x04, 0x06});
}

bool IsFat16Type(uint32_t type) {
    return IsFat16ChsType(type) || type == 0x0E;
}

bool IsFat32Type(uint32_t type) {
    return OneOf(type, {0x0B, 0x0C});
}

bool IsFatType(uint32_t type) {
    return IsFat16Type(type) || IsFat32Type(type);
}

bool IsFatOrNtfsType(uint32_t type) {
    return IsFatType(type) || type == 0x07;
}

bool IsFat16ChsOrNtfsType(uint32_t type) {
    return IsFat16ChsType(type) || type == 0x07;
}

bool IsLbaType(uint32_t type) {
    return OneOf(type, {0x0C, 0x0E, 0x0F});
}

bool IsQnxType(uint32_t type) {
    return OneOf(type, {0x4D, 0x4E, 0x4F});
}

bool IsServiceOrContainerType(uint32_t type) {
    return OneOf(type, {0x05, 0x0F, 0x12, 0x84, 0xA0, 0xDE, 0xFE});
}

bool IsDiskOwnerType(uint32_t type) {
    return OneOf(type, {0x42, 0x44, 0x54, 0x55, 0xEE});
}

// Service types stay data: 0x12 passes with or without checkOwner, while 0xEE passes only without
// it.
bool IsDataType(uint32_t type, bool checkOwner) {
    if (type == 0 || Mbr::IsExtendedType(type))
        return false;
    return !(checkOwner && IsDiskOwnerType(type));
}

// The equality test lets types outside FAT match themselves, such as 0x83 with 0x83; 0x06 and 0x0B
// differ here but match in IsSameFatClass.
bool IsSameFat16Or32Class(uint32_t a, uint32_t b) {
    return a == b || (IsFat16Type(a) && IsFat16Type(b)) || (IsFat32Type(a) && IsFat32Type(b));
}

bool IsSameFatClass(uint32_t a, uint32_t b) {
    return a == b || (IsFatType(a) && IsFatType(b));
}

}  // namespace Fdisk
