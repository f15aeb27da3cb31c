/*
 * Copies descriptors and UUIDs as raw bytes inside a record, leaving its stored checksum as it
 * was.
 */
#include "fdisk/ver2/md/md_format.h"

#include <cstring>

namespace Fdisk::MD {

void Super90Record::CopyDescriptor(uint32_t from, uint32_t to) {
    // With from equal to to the ranges overlap, which memmove allows and memcpy does not.
    std::memmove(Data() + Desc(to), Data() + Desc(from), kDescriptorSize);
}

void Super1Record::SetUuid(const uint8_t* uuid) {
    std::memcpy(Data() + 16, uuid, 16);
}

void Super1Record::SetDeviceUuid(const uint8_t* uuid) {
    std::memcpy(Data() + 168, uuid, 16);
}

}  // namespace Fdisk::MD
