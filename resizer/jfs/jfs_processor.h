// resizer::JFSProcessor (type 3): the processor of JFS aggregates with the journal inside the
// aggregate. A source processor reads the superblock and checks the metadata (inode map, every
// allocated inode with its trees, directories and index tables) into the used-block bitmap a
// copy relies on, comparing it with the on-disk allocation map of a clean volume; a destination
// processor plans the layout of the aggregate it will write. The label is set in place.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/fs_processor.h"

namespace resizer {

// One overlay entry: journal data that replaces bytes of a metadata block until the journal is
// replayed. The data ends at the journal byte address (page x 4096 + offset) and is read
// backwards from there.
struct replay_info {
    uint32_t block = 0;
    uint32_t journalAddress = 0;
    uint32_t length = 0;
    uint16_t subtype = 0;
    uint32_t offset = 0;  // of the data within the block
};

// Page-record subtypes whose overlay rebuilds a directory page's or root's free list.
inline constexpr uint16_t kSubtypeNewDtreePage = 0x0104;
inline constexpr uint16_t kSubtypeNewDtreeRoot = 0x0114;

class JFSProcessor : public FSProcessor {
public:
    JFSProcessor();
    ~JFSProcessor() override;

    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void UpdateBootSector(const FsOptions& options) override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

    // Layout.
    [[nodiscard]] uint32_t BlockBytes() const { return blockSize * sectorSize; }
    [[nodiscard]] uint32_t BlocksPerPage() const { return 4096 / BlockBytes(); }
    [[nodiscard]] uint32_t BlocksPerExtent() const { return 16384 / BlockBytes(); }
    // The inode-table block and the first free block of an aggregate of the block count.
    void SetTablePositions(uint64_t blocks);

    // Reads the superblock and the journal's; a journal that still holds changes for a
    // volume left mounted is replayed (repair: on disk, else into replay_info entries for the
    // check). True when the replay rebuilt the inode map (for the check: loaded it).
    bool CheckJournal(bool repair);

    // The check.
    void FullCheck();
    // Reads the on-disk allocation map into DiskBlockBitmap; freeBlocks from it.
    void ReadDiskMap();
    // Reads count blocks from first, with the journal's pending changes laid over them.
    void OverlayRead(uint32_t first, uint32_t count, void* buffer);
    // Copies words 4-byte words of the journal that end at the offset of journal page page,
    // running on into the previous page (from page 2 into the last) past its trailer and
    // header; page and offset come back at the start of what was read.
    void ReadJournalBackwards(uint32_t words, uint32_t& page, uint32_t& offset, uint8_t* out);
    // Rebuilds the free count and free list of a directory page (root: the root in an inode).
    void RepairDirectoryPage(uint8_t* page, bool root) const;
    // Dense inode index of an inode number: -1 when its extent does not exist.
    [[nodiscard]] int64_t InoSrc2Used(uint32_t inode) const;
    // The depth of a directory tree from its root (in an inode image, at 224).
    [[nodiscard]] uint32_t GetDtreeLevel(const uint8_t* root);
    // Writes the file-set inode map of a copy at the MapPages blocks: the extents of
    // ExtentByInode, the first used inodes (in the order of ExtentByInode) in use.
    void WriteCopyInodeMap(uint32_t used);
    // Blocks in use: in BlockBitmap or MetaPageBitmap.
    [[nodiscard]] bool Used(uint32_t block) const {
        return BlockBitmap.Test(block) || MetaPageBitmap.Test(block);
    }
    // Any block of [first, first + count) in use.
    [[nodiscard]] bool AnyUsed(uint32_t first, uint32_t count) const;
    // Blocks in use in [from, to).
    [[nodiscard]] uint32_t CountUsed(uint32_t from, uint32_t to) const;
    // The first used (or, with used false, unused) block at or after from, below to; to when
    // there is none.
    [[nodiscard]] uint32_t FindUsed(uint32_t from, uint32_t to, bool used) const;

    uint32_t pageSectors = 0;
    uint32_t superblockBlock = 0;
    uint32_t updateTime = 0;
    uint32_t inodeTableBlock = 0;
    uint32_t firstFreeBlock = 0;
    uint32_t version = 0;
    uint32_t agSize = 0;
    uint32_t compression = 0;
    uint32_t sbFlags = 0;
    uint32_t sbState = 0;
    uint16_t sectorsPer512 = 0;
    uint32_t blockUnits = 0;
    uint32_t inodeCount = 0;
    uint32_t freeInodes = 0;
    uint32_t journalBlock = 0;
    uint32_t journalBlocks = 0;
    uint32_t journalSerial = 0;
    uint32_t fsckBlock = 0;
    uint32_t fsckBlocks = 0;

    Bitmap DiskBlockBitmap;
    Bitmap BlockBitmap;
    Bitmap MetaPageBitmap;
    Bitmap InodeBitmap;
    Bitmap FreedInodeBitmap;
    Bitmap ExtentBitmap;
    std::vector<uint32_t> MapPages;
    std::map<uint32_t, uint32_t> ExtentByInode;
    std::map<uint32_t, uint32_t> InodeByExtent;
    // Keyed by block, then by offset within the block.
    std::map<std::pair<uint32_t, uint32_t>, replay_info> ReplayInfoMap;

    // Counters of the check.
    uint32_t misplacedExtents = 0;
    uint32_t dataBlocks = 0;
    uint32_t directoryPages = 0;
    uint32_t treePages = 0;
    uint32_t relocatePages = 0;
    uint32_t regularFiles = 0;
    uint32_t directories = 0;
    uint32_t linkSum = 0;
    uint32_t symlinks = 0;
    uint32_t blockDevices = 0;
    uint32_t charDevices = 0;
    uint32_t sockets = 0;
    uint32_t fifos = 0;

    // The window of blocks that keep their place when source and destination overlap.
    uint32_t keepStart = 0;
    uint32_t keepEnd = 0;

    uint8_t checked = 0;

private:
    friend class JFSLogReplay;
    friend class JfsCopy;
    struct Walk;

    // Sizes the aggregate for n blocks; false when the journal would not stay below a tenth.
    void SizeAggregate(uint64_t n);
    void ReadPage(uint64_t byteOffset, uint8_t* page);
    void CheckMapInode(const uint8_t* inode, bool primary) const;
    // The walks of the inode map's tree; with mark, the pages are set in the used bitmaps.
    void WalkMapTree(const uint8_t* node, bool root, bool primary, bool mark, uint32_t& pages,
                     int depth);
    void WalkBothMapCopies(bool mark);
    // Loads the allocation groups from the map pages, read from disk through the overlay or,
    // with a source, taken from it by their index in MapPages.
    void LoadInodeMap(const std::function<const uint8_t*(uint32_t)>& source = {});
    // Refuses a loaded map that has no first extent or calls a reserved inode free.
    void CheckReservedInodes() const;
    void CheckInode(const uint8_t* inode, uint32_t expected, Walk& walk, bool& used);
    [[nodiscard]] uint32_t FileTreeDepth(const uint8_t* root, Walk& walk);
    // Walks an xtree: blocks receives every block met (the leaves' extents and the tree's own
    // pages), mapped only those the leaves map.
    void WalkFileTree(const uint8_t* node, bool root, uint32_t level, uint64_t& blocks,
                      uint64_t& mapped, Walk& walk, int64_t indexCount);
    void CheckIndexSlots(const uint8_t* slots, uint64_t first, uint64_t count);
    void WalkDirectory(const uint8_t* node, bool root, uint32_t level, Walk& walk);
    void ClearCheckState();

    // The writers of Format.
    void WriteBytes(uint64_t byteOffset, uint64_t bytes, const void* buffer);
    [[nodiscard]] uint32_t JournalPages() const;
    // Writes journal pages 1 and up; identifier receives the journal's new identifier.
    void WriteJournal(uint8_t* identifier);
    void WriteInodeMap(uint32_t fileset, uint64_t mapByte, uint64_t tableByte, uint32_t used);
    // Both aggregate inode tables with their maps; patch, when given, may change each table
    // (given with its byte offset) before it is written.
    void WriteAggregateTables(uint32_t time,
                              const std::function<void(uint64_t, uint8_t*)>& patch = {});

    // Pages of the inode-map file by its inode's size.
    uint32_t mapPageLimit_ = 0;
};

void RegisterJFSProcessor();

}  // namespace resizer
