// Update sequences and new FILE record headers.
#include <cstring>

#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_format.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460200000000ull;
}  // namespace

void ProtectUpdateSequence(uint8_t* buffer) noexcept {
    const uint16_t offset = Get<uint16_t>(buffer, record::kUsaOffset);
    const uint16_t count = Get<uint16_t>(buffer, record::kUsaCount);
    uint16_t number = Get<uint16_t>(buffer, offset);
    number = number == 0xFFFF ? 1 : static_cast<uint16_t>(number + 1);
    Put(buffer, offset, number);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t last = i * kStride - 2;
        Put(buffer, offset + 2 * i, Get<uint16_t>(buffer, last));
        Put(buffer, last, number);
    }
}

void UnprotectUpdateSequence(uint8_t* buffer, uint32_t size, uint32_t smallestArrayOffset) {
    const uint32_t offset = Get<uint16_t>(buffer, record::kUsaOffset);
    const uint32_t count = Get<uint16_t>(buffer, record::kUsaCount);
    if (count == 0 || size / kStride != count - 1) {
        Raise(kTag | 1, file_error::corrupted);
    }
    if (offset < smallestArrayOffset || offset + 2 * count > kStride - 2) {
        Raise(kTag | 2, file_error::corrupted);
    }
    const uint16_t number = Get<uint16_t>(buffer, offset);
    if (number == 0) {
        Raise(kTag | 3, file_error::corrupted);
    }
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t last = i * kStride - 2;
        if (Get<uint16_t>(buffer, last) != number) {
            Raise(kTag | 4, file_error::corrupted);
        }
        Put(buffer, last, Get<uint16_t>(buffer, offset + 2 * i));
    }
}

void InitRecordHeader(uint8_t* buffer, uint32_t size) noexcept {
    const uint16_t count = static_cast<uint16_t>(size / kStride + 1);
    const uint16_t first = static_cast<uint16_t>((2 * count + 49) & ~7u);
    Put<uint32_t>(buffer, 0, record::kMagic);
    Put<uint16_t>(buffer, record::kUsaOffset, record::kOwnUsaOffset);
    Put<uint16_t>(buffer, record::kUsaCount, count);
    if (Get<uint16_t>(buffer, record::kSequence) == 0) {
        Put<uint16_t>(buffer, record::kSequence, 1);
    }
    Put<uint16_t>(buffer, record::kLinkCount, 0);
    Put<uint16_t>(buffer, record::kFirstAttribute, first);
    Put<uint16_t>(buffer, record::kFlags, record::kInUse);
    Put<uint32_t>(buffer, record::kBytesInUse, first + 8u);
    Put<uint32_t>(buffer, record::kBytesAllocated, size);
    MftReference{}.Store(buffer + record::kBaseReference);
    Put<uint16_t>(buffer, record::kNextAttributeId, 0);
    Put<uint16_t>(buffer, record::kOwnUsaOffset, 1);
    Put<uint32_t>(buffer, first, record::kEndMarker);
    Put<uint32_t>(buffer, first + 4u, 0x11477982u);
}

}  // namespace ntfs
