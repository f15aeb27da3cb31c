// The records of the ext3 journal (JBD) as the ext2 processors read and write them: every
// journal block starts with the same 12-byte header; the journal superblock, descriptor tags and
// revoke blocks follow it. Every number is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace resizer::jbd {

inline constexpr uint32_t kMagic = 0xC03B3998;

enum BlockType : uint32_t {
    kDescriptor = 1,
    kCommit = 2,
    kSuperblockV1 = 3,
    kSuperblockV2 = 4,
    kRevoke = 5,
};

// The header of every journal block.
inline constexpr size_t kMagicAt = 0;
inline constexpr size_t kBlockTypeAt = 4;
inline constexpr size_t kSequenceAt = 8;
inline constexpr size_t kHeaderSize = 12;

// The journal superblock.
inline constexpr size_t kBlockSizeAt = 12;
inline constexpr size_t kMaxLenAt = 16;
inline constexpr size_t kFirstAt = 20;
inline constexpr size_t kFirstSequenceAt = 24;
inline constexpr size_t kStartAt = 28;
inline constexpr size_t kFeatureCompatAt = 36;
inline constexpr size_t kFeatureIncompatAt = 40;
inline constexpr size_t kFeatureRoCompatAt = 44;
inline constexpr size_t kUuidAt = 48;
inline constexpr size_t kUsersAt = 64;
// A version 1 superblock ends before the feature words.
inline constexpr size_t kVersion1Size = 36;
inline constexpr size_t kSuperblockSize = 1024;
// The only incompatible feature the replay understands.
inline constexpr uint32_t kIncompatRevoke = 0x1;

// A descriptor tag: the block number, the flags and, unless flag kSameUuid, a 16-byte identifier.
inline constexpr size_t kTagBlockAt = 0;
inline constexpr size_t kTagFlagsAt = 4;
inline constexpr size_t kTagShortSize = 8;
inline constexpr size_t kTagLongSize = 24;
inline constexpr uint32_t kTagEscaped = 0x1;
inline constexpr uint32_t kTagSameUuid = 0x2;
inline constexpr uint32_t kTagLast = 0x8;

// A revoke block: the bytes used (header included), then 32-bit block numbers.
inline constexpr size_t kRevokeCountAt = 12;
inline constexpr size_t kRevokeFirstAt = 16;

[[nodiscard]] inline uint32_t Get(const uint8_t* block, size_t at) {
    return big_endian::GetBe32(block + at);
}
inline void Put(uint8_t* block, size_t at, uint32_t value) {
    big_endian::PutBe32(block + at, value);
}

}  // namespace resizer::jbd
