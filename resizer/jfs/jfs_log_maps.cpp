// The end of a journal replay: the inode map rebuilt from its replayed allocation-group pages
// (and, in check mode, loaded into the processor), the block map's free counts and summary trees
// rebuilt from its replayed persistent maps, the superblocks marked clean, the journal marked
// replayed, and the commit of the cached pages.
#include <algorithm>
#include <bit>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_log_replay.h"
#include "resizer/jfs/jfs_log_replay_internal.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/jfs_summary_tree.h"

namespace resizer {

using jfs::replay::RaiseCorruptBlockMap;
using jfs::replay::RaiseCorruptInodeMap;

namespace {

using Group = jfs::InodeGroupLayout;
using Control = jfs::InodeMapControlLayout;

// Brings the allocation maps back in line with the replayed persistent bitmaps, then writes the
// result out. The methods edit pages obtained through GetPage, and only Commit sends the cached
// pages to disk, so it comes last. RebuildInodeMap belongs before RebuildBlockMap, because it
// marks inode extents used or free in the block map whose bits the latter counts. Contradictions
// in either map raise an error instead of being patched over.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// An entry holds the free-inode list head at 0, the free-extent list head at 4, the inode count at
// 8 and the free inode count at 12. The group is not range-checked here; callers keep it below
// 128.
uint8_t* GroupControl(uint8_t* control, uint32_t group) {
    return control + Control::kGroups + group * Control::kGroupBytes;
}

}  // namespace

// Page 0 of the map is the control page and the rest are group pages, so mapPages_ must be at
// least 1. A first pass recounts each group page from its persistent map, and a second links the
// pages into lists, which needs the counts of the first.
void JFSLogReplay::RebuildInodeMap() {
    const uint32_t groups = mapPages_ - 1;
    uint8_t* control = GetPage(p_.MapPages[0], true, nullptr);
    jfs::PutLe32(control + Control::kFreeGroup, kNone);
    // The counts are added up entry by entry further down, so stale values have to be cleared
    // first.
    for (uint32_t g = 0; g < 128; ++g) {
        uint8_t* entry = GroupControl(control, g);
        jfs::PutLe32(entry + 0, kNone);
        jfs::PutLe32(entry + 4, kNone);
        jfs::PutLe32(entry + 8, 0);
        jfs::PutLe32(entry + 12, 0);
    }
    // The sums are 64 bits wide so that a total too large for the 32-bit field on disk can be
    // noticed before it is stored.
    uint64_t inodes = 0;
    uint64_t freeInodes = 0;
    uint64_t backed = 0;
    std::vector<uint32_t> freeOf(groups);
    std::vector<uint32_t> freeExtentsOf(groups);
    std::vector<uint32_t> allocationGroupOf(groups);
    for (uint32_t k = 0; k < groups; ++k) {
        uint8_t* page = GroupPage(k);
        if (jfs::GetLe32(page + Group::kGroupNumber) != k) {
            RaiseCorruptInodeMap();
        }
        // The working map is overwritten with the persistent one, so both agree once the replay is
        // done.
        std::memcpy(page + Group::kWorkingMap, page + Group::kPersistentMap,
                    4 * jfs::kExtentsPerGroupPage);
        uint32_t inodeSummary[4] = {};
        uint32_t extentSummary[4] = {};
        uint32_t free = 0;
        uint32_t freeExtents = 0;
        uint32_t groupInodes = 0;
        for (uint32_t j = 0; j < jfs::kExtentsPerGroupPage; ++j) {
            const uint32_t word = jfs::GetLe32(page + Group::kPersistentMap + 4 * j);
            uint8_t* descriptor = page + Group::kExtents + 8 * j;
            const jfs::Extent extent = jfs::ExtentAt(descriptor);
            // Bits run from the most significant end: extent 33 is bit 0x40000000 of summary word
            // 1.
            const uint32_t bit = 0x80000000u >> (j % 32);
            // A zero word means that none of the extent's inodes is in use, so its blocks are
            // released and the descriptor is cleared. The inode summary bit is still set, since an
            // unbacked extent offers no free inode, while the clear extent summary bit shows that
            // an extent can be placed here.
            if (word == 0) {
                if (extent.address != 0) {
                    MarkExtent(extent.address, extent.length, false);
                    std::memset(descriptor, 0, 8);
                }
                ++freeExtents;
                inodeSummary[j / 32] |= bit;
                continue;
            }
            // Inodes in use without blocks behind them are a contradiction that cannot be rebuilt
            // from.
            if (extent.address == 0) {
                RaiseCorruptInodeMap();
            }
            // An extent the journal gave inodes may be missing from the block map.
            MarkExtent(extent.address, extent.length, true);
            extentSummary[j / 32] |= bit;
            ++backed;
            groupInodes += jfs::kInodesPerExtent;
            // A full extent sets its summary bit and adds nothing to the free count. A word of
            // 0xF0000000 has 4 inodes used and adds 28.
            if (word == 0xFFFFFFFFu) {
                inodeSummary[j / 32] |= bit;
            } else {
                free += jfs::kInodesPerExtent - static_cast<uint32_t>(std::popcount(word));
            }
        }
        for (uint32_t w = 0; w < 4; ++w) {
            jfs::PutLe32(page + Group::kInodeSummary + 4 * w, inodeSummary[w]);
            jfs::PutLe32(page + Group::kExtentSummary + 4 * w, extentSummary[w]);
        }
        jfs::PutLe32(page + Group::kFreeInodes, free);
        jfs::PutLe32(page + Group::kFreeExtents, freeExtents);
        const uint64_t allocationGroup = jfs::GetLe64(page + Group::kGroupStart) / p_.agSize;
        // The control page has 128 entries, and GroupControl would otherwise point beyond them.
        if (allocationGroup >= 128) {
            RaiseCorruptInodeMap();
        }
        allocationGroupOf[k] = static_cast<uint32_t>(allocationGroup);
        freeOf[k] = free;
        freeExtentsOf[k] = freeExtents;
        uint8_t* entry = GroupControl(control, allocationGroupOf[k]);
        // Several group pages can lie in the same allocation group, so the counts are added to the
        // entry, not assigned.
        jfs::PutLe32(entry + 8, jfs::GetLe32(entry + 8) + groupInodes);
        jfs::PutLe32(entry + 12, jfs::GetLe32(entry + 12) + free);
        inodes += groupInodes;
        freeInodes += free;
    }

    // The lists, each in ascending group order: groups with nothing backed on the free-group
    // list, the others on their allocation group's free-inode and free-extent lists.
    uint32_t freeGroupHead = kNone;
    // Pushing at the head while k falls leaves the lists ascending. It also protects the back
    // links: a page's links are reset before any lower group writes its previous link.
    for (uint32_t k = groups; k-- > 0;) {
        uint8_t* page = GroupPage(k);
        for (const uint32_t at :
             {Group::kFreeGroupNext, Group::kInodeFreeNext, Group::kInodeFreePrevious,
              Group::kExtentFreeNext, Group::kExtentFreePrevious}) {
            jfs::PutLe32(page + at, kNone);
        }
        if (freeExtentsOf[k] == jfs::kExtentsPerGroupPage) {
            jfs::PutLe32(page + Group::kFreeGroupNext, freeGroupHead);
            freeGroupHead = k;
            continue;
        }
        uint8_t* entry = GroupControl(control, allocationGroupOf[k]);
        // Inserts group k at the head of a doubly linked list and points the old head back at k.
        // The previous link of k itself stays kNone from the reset above.
        const auto push = [&](uint32_t headAt, uint32_t nextAt, uint32_t previousAt) {
            const uint32_t head = jfs::GetLe32(entry + headAt);
            jfs::PutLe32(page + nextAt, head);
            if (head != kNone) {
                jfs::PutLe32(GroupPage(head) + previousAt, k);
            }
            jfs::PutLe32(entry + headAt, k);
        };
        // The two lists are independent: a group may be on both, on one, or on neither when all
        // its extents are backed and full.
        if (freeOf[k] != 0) {
            push(0, Group::kInodeFreeNext, Group::kInodeFreePrevious);
        }
        if (freeExtentsOf[k] != 0) {
            push(4, Group::kExtentFreeNext, Group::kExtentFreePrevious);
        }
    }
    jfs::PutLe32(control + Control::kFreeGroup, freeGroupHead);
    if (inodes > UINT32_MAX) {
        RaiseCorruptInodeMap();
    }
    jfs::PutLe32(control + Control::kInodes, static_cast<uint32_t>(inodes));
    jfs::PutLe32(control + Control::kFreeInodes, static_cast<uint32_t>(freeInodes));

    if (mode_ == Mode::kCheck) {
        // The loader gets its pages through the cache, so it sees the map as rebuilt here.
        p_.LoadInodeMap([this](uint32_t index) {
            return static_cast<const uint8_t*>(GetPage(p_.MapPages[index], true, nullptr));
        });
        // The loaded index has to hold as many extents as were counted above; a different number
        // means the map contradicts itself.
        if (p_.ExtentByInode.size() != backed) {
            RaiseCorruptInodeMap();
        }
    }
}

// Works from the bottom up: each dmap's root value becomes a leaf of a level-0 page, and each
// level-0 root a leaf of a level-1 page. The control page is filled in last from the totals. The
// aggregate must not be empty, since the first root is read without a test.
void JFSLogReplay::RebuildBlockMap() {
    const uint64_t blocks = p_.blockCount;
    const uint64_t dmaps = (blocks + 8191) / 8192;
    const uint64_t groups = (blocks + p_.agSize - 1) / p_.agSize;
    // Both groupFree and the table on the control page have 128 slots.
    if (groups > 128) {
        RaiseCorruptBlockMap();
    }
    uint64_t groupFree[128] = {};
    uint64_t totalFree = 0;
    std::vector<int8_t> roots(dmaps);
    for (uint64_t d = 0; d < dmaps; ++d) {
        uint8_t* page = GetPage(DmapBlock(d), true, nullptr);
        uint8_t* tree = page + jfs::DmapLayout::kTree;
        if (jfs::GetLe32(tree + jfs::TreeHeaderLayout::kLeafIndex) != jfs::DmapLayout::kLeafIndex ||
            jfs::GetLe64(page + jfs::DmapLayout::kFirstBlock) != d * 8192) {
            RaiseCorruptBlockMap();
        }
        // Only the last dmap can cover less than 8192 blocks: with 20000 blocks the third covers
        // 3616.
        const uint64_t covered = std::min<uint64_t>(8192, blocks - d * 8192);
        std::memcpy(page + jfs::DmapLayout::kWorkingMap, page + jfs::DmapLayout::kPersistentMap,
                    1024);
        uint32_t used = 0;
        for (uint32_t w = 0; w < jfs::DmapLayout::kLeaves; ++w) {
            used += static_cast<uint32_t>(
                std::popcount(jfs::GetLe32(page + jfs::DmapLayout::kPersistentMap + 4 * w)));
        }
        // The blocks past the aggregate's end are marked used in the last dmap.
        const uint32_t free = 8192 - used;
        if (free > covered) {
            RaiseCorruptBlockMap();
        }
        jfs::PutLe32(page + jfs::DmapLayout::kCovered, static_cast<uint32_t>(covered));
        jfs::PutLe32(page + jfs::DmapLayout::kFree, free);
        roots[d] = jfs::BuildDmapTree(page);
        // Group sizes are powers of two of at least 8192, so a dmap never straddles two groups.
        // With groups of 16384, dmaps 0 and 1 count towards group 0 and dmap 2 towards group 1.
        groupFree[d * 8192 / p_.agSize] += free;
        totalFree += free;
    }

    // The summary levels above the dmaps: level-0 pages over 1024 dmaps each, then level 1.
    const uint32_t maxLevel = blocks > 0x800000 ? 1 : 0;
    const uint64_t level0Pages = (dmaps + 1023) / 1024;
    std::vector<int8_t> level0Roots(level0Pages);
    // Takes a page index within the block map and converts it to a block number. The leaf index is
    // checked before a tree is built over the page.
    const auto controlPage = [&](uint64_t index) {
        uint8_t* page = GetPage(
            static_cast<uint32_t>((jfs::kBlockMapOffset + index * jfs::kPageBytes) / blockBytes_),
            true, nullptr);
        if (jfs::GetLe32(page + jfs::TreeHeaderLayout::kLeafIndex) !=
            jfs::MapControlLayout::kLeafIndex) {
            RaiseCorruptBlockMap();
        }
        return page;
    };
    for (uint64_t j = 0; j < level0Pages; ++j) {
        // Two pages come first, then each level-1 page is followed by 1024 runs of one level-0
        // page and its 1024 dmaps. A run is 1025 pages and a level-1 span 1 + 1024 * 1025 =
        // 1049601. So j = 0 is page 3, j = 1 page 1028 and j = 1024 page 1049604.
        uint8_t* page = controlPage(2 + (j >> 10) * 1049601 + 1 + (j & 1023) * 1025);
        const uint64_t from = j * 1024;
        const std::vector<int8_t> leaves(
            roots.begin() + static_cast<int64_t>(from),
            roots.begin() + static_cast<int64_t>(std::min(dmaps, from + 1024)));
        // 13 is the base-2 logarithm of the 8192 blocks under one leaf; a level-1 leaf stands for
        // 2^23 blocks, hence 23 further down.
        level0Roots[j] = jfs::BuildControlTree(page, leaves, 13);
    }
    int8_t top = level0Roots[0];
    if (maxLevel >= 1) {
        const uint64_t level1Pages = (level0Pages + 1023) / 1024;
        std::vector<int8_t> level1Roots(level1Pages);
        for (uint64_t i = 0; i < level1Pages; ++i) {
            uint8_t* page = controlPage(2 + i * 1049601);
            const uint64_t from = i * 1024;
            const std::vector<int8_t> leaves(
                level0Roots.begin() + static_cast<int64_t>(from),
                level0Roots.begin() + static_cast<int64_t>(std::min(level0Pages, from + 1024)));
            level1Roots[i] = jfs::BuildControlTree(page, leaves, 23);
        }
        top = level1Roots[0];
    }

    using Map = jfs::BlockMapControlLayout;
    uint8_t* control =
        GetPage(static_cast<uint32_t>(jfs::kBlockMapOffset / blockBytes_), true, nullptr);
    // Counting trailing zeros gives the logarithm only because agSize is a power of two.
    const auto groupSizeLog2 = static_cast<uint32_t>(std::countr_zero(p_.agSize));
    uint32_t maxActive = 0;
    uint64_t groupSum = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint64_t size = g + 1 == groups ? blocks - uint64_t{g} * p_.agSize : p_.agSize;
        if (groupFree[g] > size) {
            RaiseCorruptBlockMap();
        }
        // Ends as the highest group with a block in use, or 0 when every group is entirely free.
        if (groupFree[g] != size) {
            maxActive = g;
        }
        groupSum += groupFree[g];
    }
    if (groupSum != totalFree) {
        RaiseCorruptBlockMap();
    }
    const uint32_t groupLevel = groupSizeLog2 > 23 ? 1 : 0;
    // h is the logarithm of the number of leaves one group spans at the chosen level. Each tree
    // level merges four nodes, so half of h is the height, and an odd h leaves the group two nodes
    // wide. Groups of 65536 blocks give h = 3, height 1 and width 2.
    const uint32_t h = groupSizeLog2 - (groupLevel == 0 ? 13 : 23);
    const uint32_t height = h >> 1;
    jfs::PutLe64(control + Map::kMapSize, blocks);
    jfs::PutLe64(control + Map::kFree, totalFree);
    jfs::PutLe32(control + Map::kBlocksPerPageLog2,
                 static_cast<uint32_t>(std::countr_zero(blocksPerPage_)));
    jfs::PutLe32(control + Map::kGroups, static_cast<uint32_t>(groups));
    jfs::PutLe32(control + Map::kMaxLevel, maxLevel);
    jfs::PutLe32(control + Map::kMaxActiveGroup, maxActive);
    // A preferred group that still exists is kept; one past the last group falls back to 0.
    if (jfs::GetLe32(control + Map::kPreferredGroup) >= groups) {
        jfs::PutLe32(control + Map::kPreferredGroup, 0);
    }
    jfs::PutLe32(control + Map::kGroupLevel, groupLevel);
    jfs::PutLe32(control + Map::kGroupHeight, height);
    jfs::PutLe32(control + Map::kGroupWidth, 1u << (h & 1));
    // Index of the first node at that height in a tree with four children per node and 1024
    // leaves: 341 for height 0, 85 for height 1, 0 for the root at height 5.
    jfs::PutLe32(control + Map::kGroupStartIndex, ((1u << (2 * (5 - height))) - 1) / 3);
    jfs::PutLe32(control + Map::kGroupSizeLog2, groupSizeLog2);
    // Slots past the last group are written as zero so that no old counts remain.
    for (uint32_t g = 0; g < 128; ++g) {
        jfs::PutLe64(control + Map::kGroupFree + 8 * g, g < groups ? groupFree[g] : 0);
    }
    jfs::PutLe64(control + Map::kGroupSize, p_.agSize);
    control[Map::kMaxFreeBuddy] = static_cast<uint8_t>(top);
}

// Changes cached pages only; the clean state reaches the disk when Commit writes them.
void JFSLogReplay::MarkClean(uint32_t end) {
    uint8_t* primary =
        GetPage(static_cast<uint32_t>(jfs::kSuperblockOffset / blockBytes_), true, nullptr);
    // The state has to be set before the copy below, so that the secondary superblock carries it
    // too.
    jfs::PutLe32(primary + jfs::SuperblockView::kState, 0);
    uint8_t* secondary = GetPage(
        static_cast<uint32_t>(jfs::kSecondarySuperblockOffset / blockBytes_), false, nullptr);
    // The whole page is overwritten, so nothing the secondary held before matters.
    std::memcpy(secondary, primary, jfs::kPageBytes);
    // The journal's own superblock lies one page past the start of the journal.
    uint8_t* log = GetPage(p_.journalBlock + blocksPerPage_, true, nullptr);
    jfs::PutLe32(log + jfs::JournalSuperblockView::kEnd, end);
    std::memset(log + jfs::JournalSuperblockView::kActiveList, 0,
                jfs::JournalSuperblockView::kActiveListBytes);
    jfs::PutLe32(log + jfs::JournalSuperblockView::kState, 1);
}

// With onlyReplayed set, only pages whose block is in replayed_ are written; otherwise the whole
// cache is. An empty cache writes nothing.
void JFSLogReplay::Commit(bool onlyReplayed) {
    // Runs of pages that follow each other on disk go out with one write each.
    const auto wanted = [&](uint32_t block) {
        return !onlyReplayed || replayed_.count(block) != 0;
    };
    auto it = slotOf_.begin();
    SectorBuffer run;
    while (it != slotOf_.end()) {
        if (!wanted(it->first)) {
            ++it;
            continue;
        }
        auto last = it;
        uint64_t pages = 1;
        // A run ends at a gap in the block numbers or at a page that is not wanted. With one block
        // per page, 100, 101, 102 and 110 make a write of three pages and a write of one.
        for (auto next = std::next(it);
             next != slotOf_.end() && next->first == last->first + blocksPerPage_ &&
             wanted(next->first);
             ++next) {
            last = next;
            ++pages;
        }
        run.Allocate(pages * jfs::kPageBytes, p_.sectorSize);
        auto copy = it;
        // The pages may sit in scattered cache slots, so they are gathered into one buffer in disk
        // order.
        for (uint64_t k = 0; k < pages; ++k, ++copy) {
            std::memcpy(run.Data() + k * jfs::kPageBytes, cache_[copy->second].Data(),
                        jfs::kPageBytes);
        }
        // Both the position and the length are in sectors, while the keys of slotOf_ are block
        // numbers.
        p_.Write(uint64_t{it->first} * p_.blockSize, pages * p_.pageSectors, run.Data());
        it = std::next(last);
    }
}

}  // namespace resizer
