// The writers of fresh JFS metadata: inodes of a new inode table, inode maps of one allocation
// group, the pages of the block map with their summary trees, the journal and the superblock.
// Format uses all of them; a copy reuses them for the metadata it rebuilds.
#pragma once

#include <cstdint>
#include <vector>

#include "resizer/base/bitmap.h"

namespace resizer::jfs {

// The kinds of tree root an inode builder gives an inode.
enum class InodeTree : uint32_t {
    kOneExtent = 1,
    kOneExtentAlso = 2,
    kEmpty = 3,
};

struct InodeSpec {
    uint32_t fileset = 0;
    uint32_t number = 0;
    uint64_t dataByte = 0;   // where the one extent starts
    uint64_t tableByte = 0;  // where the 16 KB inode table starts
    uint64_t size = 0;
    uint32_t mode = 0;
    uint32_t tree = 3;  // an InodeTree value
    uint32_t time = 0;
};

// Builds an inode into its slot (number mod 32) of a 16 KB inode-table buffer.
void BuildInode(uint8_t* table, const InodeSpec& spec, uint32_t blockBytes);

// Makes the inode of a table buffer the empty root directory (two links, eight free slots).
void MakeRootDirectory(uint8_t* table, uint32_t number);

// The two pages of an inode map for a new inode table: the control page, then group page 0.
// used: inodes of the table in use (6 for an aggregate table, 4 for a new file set).
void BuildNewInodeMap(uint8_t* pages, uint32_t fileset, uint64_t tableBlock, uint32_t agSize,
                      uint32_t used, uint32_t blockBytes);

// Pages of the block-map file of an aggregate of the block count: control page, the summary
// levels, the dmaps and one spare page.
[[nodiscard]] uint64_t BlockMapPages(uint64_t blocks);
// The page index of dmap k in the block-map file.
[[nodiscard]] uint64_t DmapPageIndex(uint64_t k);

// Fills the dmaps of a new aggregate: blocks below firstFree used, the rest free.
void FillNewDmaps(uint8_t* pages, uint64_t blocks, uint64_t firstFree);
// Fills the dmaps from a used-block bitmap (bit k of word i: block 32 i + k).
void FillDmapsFromBitmap(uint8_t* pages, uint64_t blocks, const Bitmap& used);
// Marks the tail of the last dmap used, builds every summary tree from the dmaps up and the
// control page (page 0) with the group counts; lastUsed is the highest block in use.
void FinishBlockMap(uint8_t* pages, uint64_t blocks, uint32_t agSize, uint32_t blockBytes,
                    uint64_t lastUsed);

// The journal pages 1 to pages - 1 of a new journal: its superblock and one sync point.
void BuildJournal(uint8_t* out, uint32_t pages, uint32_t blockBytes, const uint8_t* identifier,
                  const uint8_t* label);

struct SuperblockSpec {
    uint64_t blocks = 0;  // of the aggregate
    uint32_t blockBytes = 0;
    uint32_t sectorBytes = 0;
    uint32_t agSize = 0;
    uint64_t inodeTableBlock = 0;
    uint32_t journalBlock = 0;
    uint32_t journalBlocks = 0;
    uint32_t fsckBlock = 0;
    uint32_t fsckBlocks = 0;
    uint32_t time = 0;
    const uint8_t* volumeId = nullptr;           // 16 bytes
    const uint8_t* label = nullptr;              // 16 bytes
    const uint8_t* journalIdentifier = nullptr;  // 16 bytes
};
void BuildSuperblock(uint8_t* page, const SuperblockSpec& spec);

}  // namespace resizer::jfs
