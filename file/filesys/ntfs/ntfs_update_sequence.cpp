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

UsaRefusal CheckUpdateSequence(const uint8_t* buffer, uint32_t size, uint32_t smallestArrayOffset,
                               uint32_t* soundStrides) noexcept {
    if (soundStrides != nullptr) {
        *soundStrides = 0;
    }
    const uint32_t offset = Get<uint16_t>(buffer, record::kUsaOffset);
    const uint32_t count = Get<uint16_t>(buffer, record::kUsaCount);
    if (count == 0 || size / kStride != count - 1) {
        return UsaRefusal::kCount;
    }
    // The array must end before the first stride's own check word.
    if (offset < smallestArrayOffset || offset + 2 * count > kStride - 2) {
        return UsaRefusal::kOffset;
    }
    const uint16_t number = Get<uint16_t>(buffer, offset);
    if (number == 0) {
        return UsaRefusal::kNumber;
    }
    for (uint32_t i = 1; i < count; ++i) {
        if (Get<uint16_t>(buffer, i * kStride - 2) != number) {
            return UsaRefusal::kStride;
        }
        if (soundStrides != nullptr) {
            *soundStrides = i;
        }
    }
    return UsaRefusal::kNone;
}

namespace {

// Puts the real bytes of the first `strides` strides back from the array.
void RestoreStrides(uint8_t* buffer, uint32_t strides) noexcept {
    const uint32_t offset = Get<uint16_t>(buffer, record::kUsaOffset);
    for (uint32_t i = 1; i <= strides; ++i) {
        Put(buffer, i * kStride - 2, Get<uint16_t>(buffer, offset + 2 * i));
    }
}

}  // namespace

void UnprotectUpdateSequence(uint8_t* buffer, uint32_t size, uint32_t smallestArrayOffset) {
    uint32_t sound = 0;
    const UsaRefusal refusal = CheckUpdateSequence(buffer, size, smallestArrayOffset, &sound);
    RestoreStrides(buffer, sound);
    if (refusal != UsaRefusal::kNone) {
        Raise(kTag | static_cast<uint64_t>(refusal), file_error::corrupted);
    }
}

bool TryUnprotectUpdateSequence(uint8_t* buffer, uint32_t size,
                                uint32_t smallestArrayOffset) noexcept {
    uint32_t sound = 0;
    if (CheckUpdateSequence(buffer, size, smallestArrayOffset, &sound) != UsaRefusal::kNone) {
        return false;
    }
    RestoreStrides(buffer, sound);
    return true;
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
