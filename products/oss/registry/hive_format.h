// The registry hive file format: the base block, the bins and the records held in their cells.
// All numbers are little-endian. A cell offset counts from the first bin, which starts after the
// 4096-byte base block; a cell begins with a signed 32-bit size (negative while in use) and its
// record follows that size word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace oss::hive {

inline constexpr uint32_t kBaseBlockSize = 4096;
inline constexpr uint32_t kPageSize = 4096;
inline constexpr uint32_t kBinHeaderSize = 32;
// From the file offset of a cell to the file offset of its record.
inline constexpr uint32_t kRecordBias = kBaseBlockSize + 4;
// Cells are placed below this position of a one-page bin; a bin whose free space starts later
// takes no more cells.
inline constexpr uint32_t kBinFillLimit = 3584;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
// Offsets above this are refused.
inline constexpr uint32_t kLargestOffset = 0x80000000u;

// Every number is read and written little-endian by its offset; the type gives its width.
using little_endian::Get;
using little_endian::Put;

inline bool HasTag(const uint8_t* p, size_t at, const char* tag, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (p[at + i] != static_cast<uint8_t>(tag[i]))
            return false;
    return true;
}

// Base block (offset 0 of the file).
namespace base {
inline constexpr size_t kSignature = 0;  // "regf"
inline constexpr size_t kPrimarySequence = 4;
inline constexpr size_t kSecondarySequence = 8;
inline constexpr size_t kTimeStamp = 12;
inline constexpr size_t kMajor = 20;
inline constexpr size_t kMinor = 24;
inline constexpr size_t kFormat = 32;
inline constexpr size_t kRootCell = 36;
inline constexpr size_t kBinsLength = 40;
inline constexpr size_t kChecksum = 508;

// XOR of the 127 words before the checksum; 0xFFFFFFFF is stored as 0xFFFFFFFE and 0 as 1.
inline uint32_t Checksum(const uint8_t* block) {
    uint32_t sum = 0;
    for (size_t at = 0; at < kChecksum; at += 4)
        sum ^= Get<uint32_t>(block, at);
    if (sum == 0xFFFFFFFFu)
        return 0xFFFFFFFEu;
    if (sum == 0)
        return 1;
    return sum;
}
}  // namespace base

// Header of a bin.
namespace bin {
inline constexpr size_t kSignature = 0;  // "hbin"
inline constexpr size_t kOffset = 4;
inline constexpr size_t kSize = 8;
inline constexpr size_t kUnknown = 12;  // 8 bytes, all bits set in the bins this program adds
inline constexpr size_t kNextFree = 20;
inline constexpr size_t kTag = 24;  // "smba" in the bins this program adds
inline constexpr size_t kSizeAgain = 28;
}  // namespace bin

// Key record "nk".
namespace nk {
inline constexpr size_t kFlags = 2;
inline constexpr size_t kTimeStamp = 4;
inline constexpr size_t kSpare = 12;
inline constexpr size_t kParent = 16;
inline constexpr size_t kSubkeyCount = 20;
inline constexpr size_t kVolatileSubkeyCount = 24;
inline constexpr size_t kSubkeyList = 28;
inline constexpr size_t kVolatileSubkeyList = 32;
inline constexpr size_t kValueCount = 36;
inline constexpr size_t kValueList = 40;
inline constexpr size_t kSecurity = 44;
inline constexpr size_t kClassName = 48;
inline constexpr size_t kLongestSubkeyName = 52;
inline constexpr size_t kLongestClassName = 56;
inline constexpr size_t kLongestValueName = 60;
inline constexpr size_t kLargestValueData = 64;
inline constexpr size_t kWorkVar = 68;
inline constexpr size_t kNameLength = 72;
inline constexpr size_t kClassNameLength = 74;
inline constexpr size_t kName = 76;
// The fixed part as it is read first.
inline constexpr uint32_t kFixedRead = 80;
inline constexpr uint16_t kNameIs8Bit = 0x20;
// A new key record takes this many bytes beyond its stored name.
inline constexpr uint32_t kNewExtra = 82;
}  // namespace nk

// Value record "vk".
namespace vk {
inline constexpr size_t kNameLength = 2;
inline constexpr size_t kDataSize = 4;
inline constexpr size_t kData = 8;
inline constexpr size_t kType = 12;
inline constexpr size_t kFlags = 16;
inline constexpr size_t kSpare = 18;
inline constexpr size_t kName = 20;
inline constexpr uint32_t kFixedRead = 24;
inline constexpr uint16_t kNameIs8Bit = 0x1;
inline constexpr uint32_t kInline = 0x80000000u;
inline constexpr uint32_t kNewExtra = 26;
}  // namespace vk

// Security record "sk".
namespace sk {
inline constexpr size_t kReferenceCount = 12;
inline constexpr size_t kDescriptorLength = 16;
inline constexpr uint32_t kFixedRead = 24;
}  // namespace sk

// Subkey lists "li", "lf", "lh" (leaf lists) and "ri" (a list of leaf lists).
namespace list {
inline constexpr size_t kCount = 2;
inline constexpr size_t kEntries = 4;
inline constexpr uint32_t kFixedRead = 12;
// An "lf" list this program writes holds at most this many entries.
inline constexpr uint32_t kLargestLf = 505;
}  // namespace list

// Big-data record "db": the data of a large value cut into segments, each in a cell of its own,
// listed by a segment list (4-byte cell offsets, no header). Hives of minor version 4 and later
// hold data of more than one segment this way.
namespace db {
inline constexpr size_t kCount = 2;
inline constexpr size_t kSegmentList = 4;
inline constexpr uint32_t kRecordSize = 12;
inline constexpr uint32_t kSegment = 16344;
inline constexpr uint32_t kFirstMinor = 4;
// The spare bytes behind each segment's data in its cell, as the format's writers leave them.
inline constexpr uint32_t kSegmentSpare = 4;
}  // namespace db

// Registry value types that the program treats by kind.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

}  // namespace oss::hive
