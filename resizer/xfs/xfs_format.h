// The XFS structures the copy reads, with big-endian accessors over their bytes: the superblock
// (sector 0 of the file system and of every allocation group), an allocation group's free-space
// header (AGF, its sector 1) and free list (AGFL, its sector 3), and the short-form B+tree blocks
// of the by-block free-space tree. Offsets are those of the published v4 format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace resizer::Xfs {

inline constexpr uint32_t kSectorBytes = 512;
inline constexpr uint64_t kAgfSector = 1;
inline constexpr uint64_t kAgflSector = 3;
inline constexpr uint32_t kAgflEntries = 128;
inline constexpr uint32_t kSuperMagic = 0x58465342;    // "XFSB"
inline constexpr uint32_t kAgfMagic = 0x58414746;      // "XAGF"
inline constexpr uint32_t kByBlockMagic = 0x41425442;  // "ABTB"
inline constexpr uint16_t kVersionSharedBit = 0x0200;
// The first blocks of every AG (its headers and the two free-space tree roots) stay used.
inline constexpr uint32_t kAgHeaderBlocks = 3;
// The sectors of the headers: superblock, AGF, AGI and AGFL.
inline constexpr uint64_t kAgHeaderSectors = 4;
// The smallest AG.
inline constexpr uint64_t kMinAgBlocks = 64;

class Superblock : public big_endian::Record<kSectorBytes> {
public:
    static constexpr size_t kNameOffset = 108;
    static constexpr size_t kNameBytes = 12;
    static constexpr size_t kIdentifierBytes = 16;

    [[nodiscard]] uint32_t Magic() const { return U32(0); }
    [[nodiscard]] uint32_t BlockBytes() const { return U32(4); }
    [[nodiscard]] uint64_t DataBlocks() const { return U64(8); }
    [[nodiscard]] uint64_t RealtimeBlocks() const { return U64(16); }
    const uint8_t* Identifier() const { return bytes.data() + 32; }
    [[nodiscard]] uint64_t LogStart() const { return U64(48); }
    [[nodiscard]] uint64_t RootInode() const { return U64(56); }
    [[nodiscard]] uint32_t RealtimeExtentBlocks() const { return U32(80); }
    [[nodiscard]] uint32_t AgBlocks() const { return U32(84); }
    [[nodiscard]] uint32_t AgCount() const { return U32(88); }
    [[nodiscard]] uint32_t LogBlocks() const { return U32(96); }
    [[nodiscard]] uint16_t VersionNumber() const { return U16(100); }
    [[nodiscard]] uint16_t SectorBytes() const { return U16(102); }
    [[nodiscard]] uint16_t InodeBytes() const { return U16(104); }
    [[nodiscard]] uint16_t InodesPerBlock() const { return U16(106); }
    const uint8_t* Name() const { return bytes.data() + kNameOffset; }
    [[nodiscard]] uint8_t BlockLog() const { return U8(120); }
    [[nodiscard]] uint8_t SectorLog() const { return U8(121); }
    [[nodiscard]] uint8_t AgBlockLog() const { return U8(124); }
    [[nodiscard]] uint8_t MaxInodePercent() const { return U8(127); }
    [[nodiscard]] uint64_t InodeCount() const { return U64(128); }
    [[nodiscard]] uint64_t FreeInodes() const { return U64(136); }
    [[nodiscard]] uint64_t FreeDataBlocks() const { return U64(144); }
    [[nodiscard]] uint8_t SharedVersion() const { return U8(179); }
    [[nodiscard]] uint32_t Features2() const { return U32(200); }
};

class Agf : public big_endian::Record<kSectorBytes> {
public:
    [[nodiscard]] uint32_t Magic() const { return U32(0); }
    [[nodiscard]] uint32_t Version() const { return U32(4); }
    [[nodiscard]] uint32_t Length() const { return U32(12); }
    [[nodiscard]] uint32_t ByBlockRoot() const { return U32(16); }
    [[nodiscard]] uint32_t ByCountRoot() const { return U32(20); }
    [[nodiscard]] uint32_t ByBlockLevel() const { return U32(28); }
    [[nodiscard]] uint32_t ByCountLevel() const { return U32(32); }
    [[nodiscard]] uint32_t FreeListFirst() const { return U32(40); }
    [[nodiscard]] uint32_t FreeListLast() const { return U32(44); }
    [[nodiscard]] uint32_t FreeListCount() const { return U32(48); }
};

class Agfl : public big_endian::Record<kSectorBytes> {
public:
    // i below kAgflEntries.
    [[nodiscard]] uint32_t Entry(uint32_t i) const { return U32(size_t{i} * 4); }
};

// A short-form B+tree block of one file-system block: magic, level, record count, siblings,
// then records (leaves) or keys followed by child pointers (interior nodes).
class TreeBlock {
public:
    static constexpr size_t kHeaderBytes = 16;
    static constexpr size_t kRecordBytes = 8;
    static constexpr size_t kKeyPointerBytes = 12;

    TreeBlock(const uint8_t* bytes, uint32_t blockBytes) : bytes_(bytes), blockBytes_(blockBytes) {}

    [[nodiscard]] uint32_t Magic() const { return U32(0); }
    [[nodiscard]] uint16_t Level() const { return U16(4); }
    [[nodiscard]] uint16_t RecordCount() const { return U16(6); }
    [[nodiscard]] uint32_t LeafCapacity() const {
        return static_cast<uint32_t>((blockBytes_ - kHeaderBytes) / kRecordBytes);
    }
    [[nodiscard]] uint32_t NodeCapacity() const {
        return static_cast<uint32_t>((blockBytes_ - kHeaderBytes) / kKeyPointerBytes);
    }
    // Leaf record i (below LeafCapacity): AG-relative start and length.
    [[nodiscard]] uint32_t ExtentStart(uint32_t i) const {
        return U32(kHeaderBytes + size_t{i} * kRecordBytes);
    }
    [[nodiscard]] uint32_t ExtentLength(uint32_t i) const {
        return U32(kHeaderBytes + size_t{i} * kRecordBytes + 4);
    }
    // Child pointer i (below NodeCapacity) of an interior node.
    [[nodiscard]] uint32_t Child(uint32_t i) const {
        return U32(kHeaderBytes + size_t{NodeCapacity()} * kRecordBytes + size_t{i} * 4);
    }

private:
    uint16_t U16(size_t at) const { return big_endian::GetBe16(bytes_ + at); }
    uint32_t U32(size_t at) const { return big_endian::GetBe32(bytes_ + at); }

    const uint8_t* bytes_;
    uint32_t blockBytes_;
};

static_assert(sizeof(Superblock) == kSectorBytes);
static_assert(sizeof(Agf) == kSectorBytes);
static_assert(sizeof(Agfl) == kAgflEntries * 4);

}  // namespace resizer::Xfs
