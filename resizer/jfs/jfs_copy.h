// The copy of a checked JFS aggregate into a destination of another size or place: the plan
// (where inode extents and inode-map pages go, how inodes are renumbered and blocks remapped)
// and the copy itself (inodes with their rebuilt trees, moved blocks with their directory pages,
// pages that stay in place, then fresh metadata through the writers).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/base/error.h"
#include "resizer/fs_processor.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {

class JfsCopy {
public:
    JfsCopy(JFSProcessor& source, JFSProcessor& destination);
    JfsCopy(const JfsCopy&) = delete;
    JfsCopy& operator=(const JfsCopy&) = delete;

    // Everything: the plan with all its refusals, then the writes.
    void Run();
    // The plan alone: placement, numbering, remap views, count pass and room checks. Nothing
    // is written.
    void Plan();

    [[nodiscard]] uint32_t RemapInode(uint32_t inode) const;
    [[nodiscard]] uint32_t RemapBlock(uint32_t block) const;
    [[nodiscard]] bool IsRemappedExtent(uint32_t block, uint32_t count) const;
    // Where a tree or directory page of the source goes.
    [[nodiscard]] uint32_t RelocatePage(uint32_t block) const;

    // Figures of the plan.
    [[nodiscard]] uint32_t MovedBlocks() const { return movedCount_; }
    [[nodiscard]] uint32_t Targets() const { return targetCount_; }
    [[nodiscard]] uint32_t PagesToRelocate() const { return relocatePages_; }
    [[nodiscard]] uint32_t TreePagesCounted() const { return treePagesCounted_; }
    [[nodiscard]] uint64_t SourceOffset() const { return srcOff_; }
    [[nodiscard]] uint64_t DestinationOffset() const { return dstOff_; }

    // One entry of an extent tree: flag byte, file offset, length and address in blocks.
    struct TreeEntry {
        uint8_t flag = 0;
        uint64_t offset = 0;
        uint32_t length = 0;
        uint64_t address = 0;
    };

private:
    // Plan steps.
    void Prepare();
    void PlaceExtents();
    void NumberInodes();
    void PlaceMapPages();
    void BuildViews();
    void CountPass();
    void CheckRoom();
    [[nodiscard]] uint32_t ExtentSearch(uint32_t from, uint32_t length, uint32_t skip) const;
    [[nodiscard]] bool DestinationPlain(uint64_t common) const;
    void ReserveDestination(uint32_t block, uint32_t count, bool extent);

    // Copy steps.
    void InodePhase();
    void BlockPhase();
    void InPlacePages();
    void NewMetadata();
    void ForEachUsedInode(const std::function<void(uint32_t number, uint8_t* inode)>& visit);

    // Rewrites one inode for the destination (counting: only counts).
    void CopyInode(uint8_t* inode, uint32_t number, bool counting);
    void CollectFileEntries(const uint8_t* node, bool root, uint32_t level,
                            std::vector<TreeEntry>& entries, std::vector<uint32_t>& oldPages,
                            bool counting, int depth);
    // Builds the tree of the entries: pages written (unless counting), the root into root
    // (32 bytes of header and the root's entries); answers the blocks mapped and the pages.
    uint64_t FlushXtreePageCache(std::vector<TreeEntry> entries, uint32_t rootCapacity,
                                 std::vector<uint32_t>& oldPages, uint8_t* root, bool counting);
    void RelocateIndexTree(uint8_t* node, bool root, bool counting, int depth);
    void RemapIndexSlots(uint8_t* slots, uint64_t first, uint64_t count) const;
    void RemapDirectoryEntries(uint8_t* node, bool root) const;
    // Directory page or data: the list's blocks read, rewritten and replaced by their
    // destinations.
    void ReadAndUpdateBlocks(uint32_t* list, uint32_t count, uint8_t* buffer);
    void UpdateDirectoryPage(uint8_t* page, uint32_t destination);
    void TakeDestination(uint32_t block, uint32_t count, ErrorRecord& record);
    void WritePage(uint32_t block, const uint8_t* page);
    [[nodiscard]] uint32_t SparePage();

    JFSProcessor& src_;
    JFSProcessor& dst_;
    uint32_t pp_ = 1;         // blocks per page
    uint32_t perExtent_ = 4;  // blocks per inode extent
    uint64_t srcOff_ = 0;
    uint64_t dstOff_ = 0;
    uint32_t common_ = 0;  // positions of the common numbering
    bool overlap_ = false;
    uint32_t nextFreeHint_ = 0;
    uint32_t used_ = 0;  // used inodes

    Bitmap srcExtent_;    // source blocks in inode extents
    Bitmap dstReserved_;  // destination blocks of inode extents and map pages
    Bitmap dstExtent_;    // destination blocks of inode extents

    Bitmap keep_;
    Bitmap targets_;
    Bitmap moved_;
    Bitmap bu_;
    CountedBitmap targetsView_;
    CountedBitmap movedView_;
    CountedBitmap inodeView_;
    uint32_t movedCount_ = 0;
    uint32_t targetCount_ = 0;
    uint32_t buCount_ = 0;

    std::vector<uint32_t> dstExtentInodes_;  // first inode of each destination extent, in order
    std::vector<uint32_t> relocated_;        // source pages that cannot stay contiguous
    std::vector<uint32_t> runs_;             // destination page runs from nextFreeHint
    std::vector<uint32_t> inPlace_;          // directory pages that keep their place
    uint32_t relocatePages_ = 0;
    uint32_t treePagesCounted_ = 0;
    uint32_t spareNext_ = 0;
    uint32_t mapHint_ = 0;          // where the extent placement left its hint
    uint32_t mapGroups_ = 0;        // group pages of the destination's inode map
    uint64_t indexCount_ = 0;       // next index of the directory whose table is relocated
    SectorBuffer deferredExtents_;  // sector-aligned, as every write's buffer
    // Overlapping copy: the source's extents, read first (sector-aligned, as every read's buffer).
    SectorBuffer savedInodes_;
};

}  // namespace resizer
