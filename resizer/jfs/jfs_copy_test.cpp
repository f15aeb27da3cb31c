// The JFS copy into another image: the guest-made aggregates and mkfs.jfs ones copied larger,
// smaller and to the smallest size, judged by fsck.jfs -n, by our own check of the copy and by
// the counts the guest took; the plan's remapping rules; refusals before the first write.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "file/testing/counting_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/jfs/jfs_copy.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/copy_only.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;

// The text of the error the call raises, "" when it raises none.
template <typename Call>
std::string Raised(Call call) {
    try {
        call();
    } catch (const Common::Error& error) {
        return TextOf(error);
    }
    return "";
}

// The inode count is filled in only once the source's check has passed, so it stays 0 when the
// check itself raises. The sector count is read after a failure too.
struct Copied {
    std::string error;  // "" on success
    uint64_t written = 0;
    uint32_t inodes = 0;
};

// A checked source and a destination image of the bytes, planned for the copy.
struct PlannedPair {
    // The source must be checked before the destination's parameters are calculated from it. An
    // error here leaves the constructor, as nothing catches it. The members are destroyed in
    // reverse order, so the destination processor goes before the disk it was placed on.
    PlannedPair(const std::string& source, const std::string& target, uint64_t bytes)
        : from(source), disk(target) {
        to.SetPlacement(disk.disk.get(), 512, 0, bytes / 512, nullptr, nullptr, nullptr);
        from.processor.FullCheck();
        to.CalculateParameters({}, &from.processor);
    }
    Testing::OpenedJfs from;
    Testing::ImageDisk disk;
    JFSProcessor to;
};

// Copies the aggregate of source into a new image of the bytes.
Copied CopyInto(const std::string& source, const std::string& target, uint64_t bytes,
                FsOptions options = {}) {
    // Opening the two images happens outside the try block, so a missing or unreadable image
    // raises out of this function, while a refusal by the check, the sizing or the copy comes back
    // as text in the result.
    Copied result;
    Testing::OpenedJfs from(source);
    Testing::ImageDisk disk(target);
    JFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    try {
        from.processor.FullCheck();
        // The used inodes are counted before the copy starts, so callers can hold this figure
        // against a fresh check of the copy.
        result.inodes = from.processor.inodeCount - from.processor.freeInodes;
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
    } catch (const Common::Error& error) {
        result.error = TextOf(error);
    }
    result.written = to.writtenSectors;
    return result;
}

// What a file's extent tree maps, and how its pages hang together.
struct TreeMap {
    std::map<uint64_t, uint64_t> blocks;                       // file offset -> block
    std::vector<std::vector<std::array<uint64_t, 3>>> levels;  // per depth: self, next, previous
    std::string fault;
};

// Walks depth first and left to right, so the map's last key is always the end of what was seen so
// far. An extent of 4 blocks at offset 0 and address 100 gives the keys 0 to 3 with blocks 100 to
// 103 and moves the end to 4; a following entry at offset 6 is a hole and fine, one at offset 3 is
// a fault. The walk goes on after a fault, so the text kept is that of the last one.
void WalkTree(JFSProcessor& p, const uint8_t* node, uint32_t depth, TreeMap& map) {
    const jfs::XtreeView tree{node};
    uint64_t end = map.blocks.empty() ? 0 : map.blocks.rbegin()->first + 1;
    // The limit of 256 is what a 4096-byte page holds in 16-byte entries, header included. It
    // keeps a wrong entry count from running the loop past the page.
    for (uint32_t i = jfs::XtreeView::kFirstEntry; i < tree.entryCount() && i < 256; ++i) {
        const uint8_t* e = tree.entry(i);
        const jfs::Extent extent = jfs::XtreeView::EntryExtent(e);
        const uint64_t offset = jfs::XtreeView::EntryOffset(e);
        if ((tree.flags() & jfs::kTreeLeaf) != 0) {
            if (offset < end) {
                map.fault = "offsets do not run on at " + std::to_string(offset);
            }
            for (uint32_t k = 0; k < extent.length; ++k) {
                map.blocks[offset + k] = extent.address + k;
            }
            end = offset + extent.length;
            continue;
        }
        SectorBuffer buffer(jfs::kPageBytes, 512);
        p.OverlayRead(static_cast<uint32_t>(extent.address), p.BlocksPerPage(), buffer.Data());
        const std::vector<uint8_t> page(buffer.Data(), buffer.Data() + jfs::kPageBytes);
        // Depth 0 is the first level of pages under the root. The root itself is not recorded, as
        // it lies in the inode and has no siblings.
        if (map.levels.size() <= depth) {
            map.levels.resize(depth + 1);
        }
        // The page's address is taken from its own header, at byte 24, and not from the entry that
        // led here. The neighbours' sibling words are therefore checked against what each page
        // says of itself.
        map.levels[depth].push_back({jfs::ExtentAt(page.data() + 24).address,
                                     jfs::GetLe64(page.data()), jfs::GetLe64(page.data() + 8)});
        WalkTree(p, page.data(), depth + 1, map);
        // The recursion has added the child's blocks to the map, so the end must be taken from
        // there again before the next entry.
        end = map.blocks.empty() ? 0 : map.blocks.rbegin()->first + 1;
    }
}

// Pages of a level were pushed from left to right, so each one's next word must name the page
// recorded after it and its previous word the one before, with 0 at both ends. For pages 50, 60
// and 70, page 60 must say next 70 and previous 50, while 50 has previous 0 and 70 has next 0.
TreeMap MapOf(JFSProcessor& p, const uint8_t* inode) {
    TreeMap map;
    WalkTree(p, inode + jfs::InodeView::kTreeRootAt, 0, map);
    for (const auto& level : map.levels) {
        for (size_t i = 0; i < level.size(); ++i) {
            const uint64_t next = i + 1 < level.size() ? level[i + 1][0] : 0;
            const uint64_t previous = i > 0 ? level[i - 1][0] : 0;
            if (level[i][1] != next || level[i][2] != previous) {
                map.fault = "sibling words of page " + std::to_string(level[i][0]);
            }
        }
    }
    return map;
}

// Every used inode of the source and its renumbered copy, in their order: the same attributes
// (all but numbers, places and block counts) and, for files and slow symbolic links, the same
// bytes at every file offset; the copy's trees linked and in order.
// The entries of a directory in tree order: the dense rank of the inode each names and the
// bytes of its name slots (length, name, index and the continuation slots).
using Listing = std::vector<std::pair<uint32_t, std::string>>;

// It returns nothing because the ASSERT macros need a void function; a failed one ends this call
// only, and the callers go on with a shorter list. The depth limit stops the recursion if child
// pages ever lead back to a parent.
void ListDirectory(JFSProcessor& p, const uint8_t* node, bool root, Listing& out, int depth) {
    ASSERT_LT(depth, 6);
    const jfs::DtreeView view{node};
    // The root in the inode has a fixed number of slots and its sorted table at a fixed place. A
    // page states both itself: one block of 4096 bytes makes 128 slots of 32 bytes, and the header
    // tells which slot the table starts in.
    uint32_t slots = jfs::DtreeView::kRootSlots;
    const uint8_t* table = node + jfs::DtreeView::kRootTableAt;
    if (!root) {
        slots = view.ownExtent().length * p.BlockBytes() / jfs::DtreeView::kSlotBytes;
        table = view.slot(view.tableSlot());
    }
    const bool leaf = (view.flags() & jfs::kTreeLeaf) != 0;
    // Entries are taken through the table, which lists slot numbers in name order. Where the slots
    // lie in the page therefore does not affect the listing.
    for (int i = 0; i < view.entryCount(); ++i) {
        const uint8_t* slot = view.slot(table[i]);
        if (!leaf) {
            SectorBuffer child(jfs::kPageBytes, 512);
            p.OverlayRead(static_cast<uint32_t>(jfs::ExtentAt(slot).address), p.BlocksPerPage(),
                          child.Data());
            ListDirectory(p, child.Data(), false, out, depth + 1);
            continue;
        }
        // A negative answer means the entry names an inode that lies in no inode extent. It must
        // be caught here, before the cast to unsigned below.
        const int64_t dense = p.InoSrc2Used(jfs::LeafInode(slot));
        ASSERT_GE(dense, 0);
        // The first 5 bytes of the slot, the inode number and the link to the next slot, are left
        // out, as the number is expected to change in a copy. The other 27 are the name length, 22
        // bytes of name and the entry's index, so a changed index shows up as a difference too.
        std::string name(reinterpret_cast<const char*>(slot) + 5, 27);
        // A longer name runs on through a chain of slots, which ends at a negative link or at one
        // past the slot count. A name of 30 characters has 11 in the first slot, 15 in the second
        // and 4 in the third, so 27 + 31 + 31 bytes are gathered. The tails of the slots are
        // compared along with the name.
        for (int8_t next = jfs::LeafNext(slot); next >= 0 && static_cast<uint32_t>(next) < slots;
             next = jfs::ContinuationNext(view.slot(static_cast<uint32_t>(next)))) {
            name.append(reinterpret_cast<const char*>(view.slot(static_cast<uint32_t>(next))) + 1,
                        31);
        }
        // The rank among the used inodes replaces the number, since renumbering keeps the order.
        // If dense positions 0, 1, 2 and 5 are in use, a packed copy has the last one at position
        // 3, and its rank is the same in both.
        out.emplace_back(p.InodeBitmap.CountSet(0, static_cast<uint32_t>(dense)), name);
    }
}

void CompareContent(const std::string& source, const std::string& copy, bool checkAttributes);
// checkAttributes: the source has extended attributes in an extent.
void ExpectSameContent(const std::string& source, const std::string& copy,
                       bool checkAttributes = false) {
    // The comparison runs inside Raised so that an error thrown while reading becomes a test
    // failure with its text. A failed ASSERT inside ends only the comparison and is reported by
    // the test framework itself.
    EXPECT_EQ(Raised([&] { CompareContent(source, copy, checkAttributes); }), "");
}
// Pairs the inodes by position: the n-th used inode of the source must be the n-th of the copy.
// That holds only because renumbering keeps their order. The numbers themselves are never
// compared, only ranks where one inode refers to another.
void CompareContent(const std::string& source, const std::string& copy, bool checkAttributes) {
    Testing::OpenedJfs a(source);
    Testing::OpenedJfs b(copy);
    ASSERT_EQ(Testing::CheckFailure(a.processor), "");
    ASSERT_EQ(Testing::CheckFailure(b.processor), "");
    const auto inodes = [](JFSProcessor& p) {
        std::vector<std::vector<uint8_t>> all;
        SectorBuffer buffer(jfs::kInodeExtentBytes, 512);
        // The bitmap is indexed by dense position, which counts on from one inode extent to the
        // next without regard to gaps in the numbers. With 32 inodes in an extent and extents
        // starting at inodes 0 and 64, inode 65 has the dense position 33. The counter must
        // therefore advance for free inodes as well.
        uint32_t dense = 0;
        for (const auto& [first, address] : p.ExtentByInode) {
            p.OverlayRead(address, p.BlocksPerExtent(), buffer.Data());
            const uint8_t* extent = buffer.Data();
            for (uint32_t i = 0; i < jfs::kInodesPerExtent; ++i, ++dense) {
                if (p.InodeBitmap.Test(dense)) {
                    all.emplace_back(extent + i * 512, extent + (i + 1) * 512);
                }
            }
        }
        return all;
    };
    const auto before = inodes(a.processor);
    const auto after = inodes(b.processor);
    ASSERT_EQ(before.size(), after.size());
    // The number stored at byte 8 must be 2 for the third used inode: the root directory keeps its
    // number whatever happens to those after it.
    EXPECT_EQ(jfs::GetLe32(after[2].data() + 8), 2u);
    // The block-by-block comparison below needs both aggregates to have the same block size, as it
    // compares the source's block length in both buffers.
    SectorBuffer x(a.processor.BlockBytes(), 512);
    SectorBuffer y(b.processor.BlockBytes(), 512);
    // These counters show at the end that the tree, attribute and directory comparisons had
    // something to compare; without them a source lacking such inodes would pass unnoticed.
    uint32_t linked = 0;
    uint32_t attributes = 0;
    size_t entries = 0;
    for (size_t n = 0; n < before.size(); ++n) {
        SCOPED_TRACE("inode " + std::to_string(jfs::GetLe32(before[n].data() + 8)));
        const uint8_t* s = before[n].data();
        const uint8_t* d = after[n].data();
        // The gaps between these ranges hold what a copy may change: the inode's number (8 to 12),
        // the place of its inode extent (16 to 24), its block count (32 to 40) and the descriptor
        // of its extended attributes (104 to 120), which is looked at separately below.
        for (const auto& [from, to] :
             {std::pair{0, 8}, {12, 16}, {24, 32}, {40, 104}, {120, 128}}) {
            ASSERT_EQ(std::memcmp(s + from, d + from, to - from), 0) << from;
        }
        const jfs::InodeView inode{s};
        const uint32_t type = inode.mode() & jfs::kModeTypeMask;
        ASSERT_EQ(inode.eaFlag(), d[104]);
        // Attributes kept inside the inode have no extent to follow, so only those outside it are
        // read. The length must agree, the address may differ, and the first block of the extent
        // is compared.
        if ((inode.eaFlag() & jfs::kEaInExtent) != 0 && (inode.eaFlag() & jfs::kEaInline) == 0) {
            // The extended attributes moved with their extent.
            const jfs::Extent from = inode.eaExtent();
            const jfs::Extent to = jfs::InodeView{d}.eaExtent();
            ASSERT_EQ(from.length, to.length);
            a.processor.OverlayRead(static_cast<uint32_t>(from.address), 1, x.Data());
            b.processor.OverlayRead(static_cast<uint32_t>(to.address), 1, y.Data());
            ASSERT_EQ(std::memcmp(x.Data(), y.Data(), a.processor.BlockBytes()), 0);
            ++attributes;
        }
        if (type == jfs::kModeDirectory) {
            // The same names naming the same (renumbered) inodes.
            Listing ls;
            Listing ld;
            ListDirectory(a.processor, s + jfs::InodeView::kTreeRootAt, true, ls, 0);
            ListDirectory(b.processor, d + jfs::InodeView::kTreeRootAt, true, ld, 0);
            ASSERT_EQ(ls, ld);
            const auto rank = [](JFSProcessor& p, uint32_t inode) {
                return p.InodeBitmap.CountSet(0, static_cast<uint32_t>(p.InoSrc2Used(inode)));
            };
            // The word at byte 244, in the header of the directory's root, is the parent's inode
            // number. It is renumbered like the entries, so again the ranks are compared and not
            // the values.
            ASSERT_EQ(rank(b.processor, jfs::GetLe32(d + 244)),
                      rank(a.processor, jfs::GetLe32(s + 244)));
            entries += ls.size();
            continue;
        }
        if (type == jfs::kModeSymlink || type == jfs::kModeFifo || type == jfs::kModeSocket ||
            type == jfs::kModeBlockDevice || type == jfs::kModeCharDevice) {
            // Inline link text (after a root of fewer slots) or nothing at all.
            if (jfs::XtreeView{s + jfs::InodeView::kTreeRootAt}.entryCount() <= 2) {
                ASSERT_EQ(std::memcmp(s + 224, d + 224, 512 - 224), 0);
                continue;
            }
        }
        // The first four used inodes are the reserved ones, 0 to 3, whose trees are not compared
        // as file content. The root directory among them was already dealt with above.
        if (n < 4 || !(type == jfs::kModeRegular || type == jfs::kModeSymlink)) {
            continue;
        }
        const TreeMap ms = MapOf(a.processor, s);
        const TreeMap md = MapOf(b.processor, d);
        ASSERT_EQ(md.fault, "");
        // Equal sizes are required before the loop, which tests only the source's iterator for its
        // end and would otherwise run past the copy's.
        ASSERT_EQ(ms.blocks.size(), md.blocks.size());
        linked += md.levels.empty() ? 0 : 1;
        // Both maps are sorted by file offset, so stepping through them together pairs the same
        // offsets. The block numbers may differ; the offsets and the bytes may not, which also
        // catches a hole that was moved or filled.
        for (auto i = ms.blocks.begin(), j = md.blocks.begin(); i != ms.blocks.end(); ++i, ++j) {
            ASSERT_EQ(i->first, j->first);
            a.processor.OverlayRead(static_cast<uint32_t>(i->second), 1, x.Data());
            b.processor.OverlayRead(static_cast<uint32_t>(j->second), 1, y.Data());
            ASSERT_EQ(std::memcmp(x.Data(), y.Data(), a.processor.BlockBytes()), 0)
                << "offset " << i->first;
        }
    }
    // The sparse files of the fixtures need tree pages in the copy too.
    EXPECT_GT(linked, 0u);
    // Each used inode beyond the four reserved ones must have at least one name. Hard links give
    // some inodes more than one, hence the lower bound and not an equality.
    EXPECT_GE(entries, before.size() - 4);
    if (checkAttributes) {
        EXPECT_GT(attributes, 0u);
    }
}

class JfsCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.jfs");
        CORVALEN_REQUIRE_TOOL("mkfs.jfs");
    }
    // fsck.jfs -n clean and our check passes; the file and directory counts of both agree.
    void ExpectCleanCopy(const std::string& source, const std::string& copy) {
        const Testing::JfsFsck before = Testing::RunJfsFsck(source);
        const Testing::JfsFsck after = Testing::RunJfsFsck(copy);
        // The status is asserted before the counts are looked up, because at() throws when a count
        // is absent from the output.
        ASSERT_EQ(after.status, 0) << after.output;
        EXPECT_EQ(after.counts.at("File count"), before.counts.at("File count"));
        EXPECT_EQ(after.counts.at("Directory count"), before.counts.at("Directory count"));
        Testing::OpenedJfs opened(copy);
        EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
    }
    TestSupport::Sandbox box;
};

TEST_F(JfsCopyTest, GuestContentCopiesCleanToOtherSizes) {
    const std::string source = Testing::UnpackJfsContent(box, "content.img");
    const std::string md5 = Testing::Md5Of(source);
    // A minimized copy gets an image far larger than the source, so that a small result can only
    // come from the option and not from lack of room.
    const struct {
        const char* name;
        uint64_t bytes;
        bool minimize;
    } cases[] = {{"larger", 1200 * kMiB, false},
                 {"same", 32 * kMiB, false},
                 {"smaller", 20 * kMiB, false},
                 {"minimized", 256 * kMiB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = box.MakeImage(std::string(c.name) + ".img", c.bytes);
        FsOptions options;
        options.MinimizeSize = c.minimize;
        const Copied copied = CopyInto(source, copy, c.bytes, options);
        ASSERT_EQ(copied.error, "");
        ExpectCleanCopy(source, copy);
        ExpectSameContent(source, copy, true);
        Testing::OpenedJfs opened(copy);
        JFSProcessor& p = opened.processor;
        // The check fills the counters compared below from the copy's own structures, so they do
        // not depend on what the copying side believed it had written.
        p.FullCheck();
        // Used inodes renumbered densely: as many as before, the root still 2.
        EXPECT_EQ(p.inodeCount - p.freeInodes, copied.inodes);
        EXPECT_EQ(p.regularFiles, Testing::JfsContentCounts().at("regular"));
        EXPECT_EQ(p.linkSum, Testing::JfsContentCounts().at("linksum"));
        EXPECT_EQ(p.fileBytes, Testing::JfsContentCounts().at("bytes"));
        if (c.minimize) {
            // Sizes are in sectors: 32 MiB is 65536 of them, the size of the source, and the
            // minimized aggregate must come out below it.
            EXPECT_LT(p.size, 32 * kMiB / 512);
        }
    }
    // The source image was open during all the copies; the same digest shows that none of them
    // wrote to it.
    EXPECT_EQ(Testing::Md5Of(source), md5);
}

TEST_F(JfsCopyTest, DirectoriesPastTwoThousandEntriesCopyCleanToOtherSizes) {
    // Index tables of 5 to 20 pages under a tree page of their own (tests/fixtures/jfs-bigdir).
    const std::string source = Testing::UnpackJfsFixture(box, "jfs-bigdir", "bigdir.img");
    const std::string md5 = Testing::Md5Of(source);
    const auto guest = Testing::JfsFixtureCounts("jfs-bigdir");
    const struct {
        const char* name;
        uint64_t bytes;
    } cases[] = {{"larger", 160 * kMiB}, {"same", 64 * kMiB}, {"smaller", 32 * kMiB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = box.MakeImage(std::string(c.name) + ".img", c.bytes);
        const Copied copied = CopyInto(source, copy, c.bytes);
        // Copying stops here on a refusal, since the checks below would only report an image that
        // was never filled.
        ASSERT_EQ(copied.error, "");
        ExpectCleanCopy(source, copy);
        ExpectSameContent(source, copy);
        Testing::OpenedJfs opened(copy);
        JFSProcessor& p = opened.processor;
        p.FullCheck();
        EXPECT_EQ(p.inodeCount - p.freeInodes, copied.inodes);
        EXPECT_EQ(p.regularFiles, guest.at("regular"));
        EXPECT_EQ(p.directories, guest.at("directories"));
        EXPECT_EQ(p.symlinks, guest.at("symlinks"));
        EXPECT_EQ(p.linkSum, guest.at("linksum"));
        EXPECT_EQ(p.fileBytes, guest.at("bytes"));
    }
    EXPECT_EQ(Testing::Md5Of(source), md5);
}

TEST_F(JfsCopyTest, MinimizedCopyOfALittleContentTakesSixteenMegabytes) {
    const std::string source = Testing::MakeJfs(box, "empty.img", 64 * kMiB);
    const std::string copy = box.MakeImage("copy.img", 256 * kMiB);
    FsOptions options;
    options.MinimizeSize = true;
    ASSERT_EQ(CopyInto(source, copy, 256 * kMiB, options).error, "");
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(copy);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck.counts.at("Directory count"), 1u);
    Testing::OpenedJfs opened(copy);
    // The aggregate ends after 32768 sectors although the image offers 524288. The size is
    // compared exactly, so any change to the smallest size allowed shows up here.
    EXPECT_EQ(opened.processor.size, 16 * kMiB / 512);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
}

// A leaf page has room for 254 entries, 256 less the two taken by its header, so 5000 extents need
// 20 leaves. The root in the inode takes at most 16 entries, which is too few for 20 leaves, so an
// internal page has to stand between them.
TEST_F(JfsCopyTest, FileOfThousandsOfExtentsGetsATreeOfTwoLevels) {
    // 5000 one-block extents a block apart: 20 leaf pages under an internal page, in the source
    // and in the copy, where the holes keep the entries apart although the blocks are packed;
    // and a symbolic link whose text has a block of its own, which moves with its tree.
    const std::string source = Testing::UnpackJfsFixture(box, "jfs-extents", "extents.img");
    for (const uint64_t mib : {96u, 40u}) {
        SCOPED_TRACE(mib);
        const std::string copy = box.MakeImage("copy.img", mib * kMiB);
        ASSERT_EQ(CopyInto(source, copy, mib * kMiB).error, "");
        ExpectCleanCopy(source, copy);
        ExpectSameContent(source, copy);
        Testing::OpenedJfs opened(copy);
        opened.processor.FullCheck();
        EXPECT_EQ(opened.processor.fileBytes, Testing::JfsFixtureCounts("jfs-extents").at("bytes"));
        // The big file's data blocks, leaf pages and internal page as the guest's stat counted
        // them (in 512-byte units), and one block each for the small file and the long link.
        EXPECT_EQ(opened.processor.dataBlocks + opened.processor.treePages,
                  Testing::JfsFixtureCounts("jfs-extents").at("blocks") / 8 + 2);
        EXPECT_EQ(opened.processor.symlinks, 1u);
    }
}

TEST_F(JfsCopyTest, SourceAndCopyShowTheSameTreeInTheGuest) {
    // The guest boots a kernel under emulation: run only when asked, with LINUX_GUEST naming
    // the guest runner.
    const char* guest = std::getenv("LINUX_GUEST");
    if (guest == nullptr || TestSupport::Shell("test -x " + Testing::Quote(guest)) != 0) {
        GTEST_SKIP() << "set LINUX_GUEST to the guest runner to compare in the guest";
    }
    const std::string script = box.File("compare.sh");
    // Each single-quoted argument of printf becomes one line of the script. The single quotes also
    // keep the host's shell from expanding $f and $(...), which must be evaluated in the guest.
    // Inode numbers are left out of the stat format, since the copy renumbers them; only the
    // root's is printed, to be looked for as 2. Both mounts are read-only, so comparing does not
    // alter the images.
    TestSupport::ShellChecked(
        "printf '%s\\n' 'mkdir -p /mnt/a /mnt/b' "
        "'mount -t jfs -o ro /dev/vda /mnt/a || exit 1' 'mount -t jfs -o ro /dev/vdb /mnt/b || "
        "exit 1' "
        // busybox diff follows symbolic links (the slow one points nowhere): the names, link
        // targets, attributes and contents are compared one by one instead.
        "'(cd /mnt/a && find . | sort; find . -type l | sort | while read f; do readlink \"$f\"; "
        "done) > /tmp/ta' "
        "'(cd /mnt/b && find . | sort; find . -type l | sort | while read f; do readlink \"$f\"; "
        "done) > /tmp/tb' "
        "'cmp /tmp/ta /tmp/tb && echo same-tree || diff /tmp/ta /tmp/tb | head' "
        "'(cd /mnt/a && find . | sort | while read f; do stat -c \"%n %f %h %s %X %Y %Z\" \"$f\"; "
        "done) > /tmp/a' "
        "'(cd /mnt/b && find . | sort | while read f; do stat -c \"%n %f %h %s %X %Y %Z\" \"$f\"; "
        "done) > /tmp/b' "
        "'cmp /tmp/a /tmp/b && echo same-stat' "
        "'(cd /mnt/a && find . -type f | sort | xargs md5sum) > /tmp/ma' "
        "'(cd /mnt/b && find . -type f | sort | xargs md5sum) > /tmp/mb' "
        "'cmp /tmp/ma /tmp/mb && echo same-md5' "
        "'echo files $(wc -l < /tmp/ma)' "
        "'stat -c \"root %i\" /mnt/b' 'umount /mnt/a' 'umount /mnt/b' > " +
        Testing::Quote(script));
    const struct {
        const char* fixture;
        std::vector<uint64_t> mib;
    } cases[] = {{"jfs-content", {80, 24}}, {"jfs-extents", {80, 24}}, {"jfs-bigdir", {160, 32}}};
    for (const auto& [fixture, sizes] : cases) {
        for (const uint64_t mib : sizes) {
            SCOPED_TRACE(std::string(fixture) + " " + std::to_string(mib));
            const std::string source = Testing::UnpackJfsFixture(box, fixture, "source.img");
            const std::string copy = box.MakeImage("copy.img", mib * kMiB);
            ASSERT_EQ(CopyInto(source, copy, mib * kMiB).error, "");
            // The guest runner's exit status is ignored. The verdict comes from the words the
            // script prints after each successful comparison, so a guest that fails to boot or
            // mount fails the test for want of them.
            std::string out;
            (void)TestSupport::Shell(
                Testing::Quote(guest) + " --timeout 900 --modules virtio,jfs --disk " +
                    Testing::Quote(source) + " --disk " + Testing::Quote(copy) + " " +
                    Testing::Quote(script) + " 2>&1",
                &out);
            for (const char* same : {"same-tree", "same-stat", "same-md5", "root 2"}) {
                EXPECT_NE(out.find(same), std::string::npos) << same << "\n" << out;
            }
            EXPECT_EQ(Testing::RunJfsFsck(copy).status, 0);
        }
    }
}

TEST_F(JfsCopyTest, DirtySourceArrivesReplayed) {
    const std::string source = Testing::UnpackJfsFixture(box, "jfs-dirty", "dirty.img");
    const std::string copy = box.MakeImage("copy.img", 48 * kMiB);
    // The copy is judged on its own and by the counts the guest took, not by fsck.jfs's view of
    // the source, whose log is still to be replayed.
    const Copied copied = CopyInto(source, copy, 48 * kMiB);
    ASSERT_EQ(copied.error, "");
    const Testing::JfsFsck after = Testing::RunJfsFsck(copy);
    ASSERT_EQ(after.status, 0) << after.output;
    Testing::OpenedJfs opened(copy);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
    EXPECT_EQ(opened.processor.regularFiles, Testing::JfsFixtureCounts("jfs-dirty").at("regular"));
}

TEST_F(JfsCopyTest, RemappingKeepsOrderAndRefusesBadBlocks) {
    const std::string source = Testing::UnpackJfsContent(box, "content.img");
    const std::string target = box.MakeImage("t.img", 64 * kMiB);
    PlannedPair pair(source, target, 64 * kMiB);
    JFSProcessor& s = pair.from.processor;
    JFSProcessor& to = pair.to;
    JfsCopy copy(s, to);
    copy.Plan();
    // Different disks: nothing kept, the used blocks packed in order from the first free one.
    uint32_t previous = 0;
    uint32_t moved = 0;
    for (uint32_t b = s.firstFreeBlock; b < s.blockCount; ++b) {
        if (!s.Used(b)) {
            continue;
        }
        const uint32_t d = copy.RemapBlock(b);
        EXPECT_GT(d, previous);
        EXPECT_GE(d, to.firstFreeBlock);
        previous = d;
        ++moved;
    }
    // With nothing kept in place, each used block from the first free position on has to move, so
    // the count taken here must equal the plan's.
    EXPECT_EQ(moved, copy.MovedBlocks());
    EXPECT_EQ(copy.RemapInode(2), 2u);
    EXPECT_EQ(copy.RemapInode(0), 0u);
    EXPECT_EQ(Raised([&] { (void)copy.RemapBlock(0); }), "invalid block in RemapBlock");
    uint32_t free = s.firstFreeBlock;
    // The search has no upper bound and relies on the source having at least one free block.
    while (s.Used(free)) {
        ++free;
    }
    EXPECT_EQ(Raised([&] { (void)copy.RemapBlock(free); }), "free block in RemapBlock");
    // Planning and asking for remapped positions must leave the destination untouched, since
    // refusals are still possible at that stage.
    EXPECT_EQ(to.writtenSectors, 0u);
}

// The content aggregate on a larger disk image at kSourceStart, seen through a disk that
// records every transfer.
struct OneDisk {
    static constexpr uint64_t kDiskSectors = 160 * kMiB / 512;
    // The source starts at 32 MiB and ends at 64 MiB of a 160 MiB disk. That leaves room below for
    // a destination shifted down and 96 MiB above for one that grows.
    static constexpr uint64_t kSourceStart = 65536;
    static constexpr uint64_t kSourceSectors = 32 * kMiB / 512;

    explicit OneDisk(const TestSupport::Sandbox& box) {
        const std::string content = Testing::UnpackJfsContent(box, "content.img");
        path = box.File("one-disk.img");
        TestSupport::ShellChecked("rm -f " + Testing::Quote(path));
        Testing::MakeSparse(path, kDiskSectors * 512);
        TestSupport::ShellChecked(
            "dd if=" + Testing::Quote(content) + " of=" + Testing::Quote(path) +
            " bs=512 seek=" + std::to_string(kSourceStart) + " conv=notrunc,sparse status=none");
        image = std::make_unique<Testing::SectorImage>(path);
        journal = std::make_unique<FileTesting::CountingDisk>(*image->get());
        // Source and target are both placed on the recording disk, not on the image, so that reads
        // of one and writes of the other appear in a single sequence. The superblock has to be
        // read before the check, which works from it.
        source.SetPlacement(journal.get(), 512, kSourceStart, kSourceSectors, nullptr, nullptr,
                            nullptr);
        source.ReadSuperblock();
        source.FullCheck();
    }
    std::string path;
    // The recording disk refers to the image, and the processors to the recording disk. Declared
    // in this order, they are destroyed from the last to the first, so none outlives what it uses.
    std::unique_ptr<Testing::SectorImage> image;
    std::unique_ptr<FileTesting::CountingDisk> journal;
    JFSProcessor source;
    JFSProcessor target;
};

TEST_F(JfsCopyTest, OverlappingCopyReadsEverySourceBlockBeforeOverwritingIt) {
    const struct {
        const char* name;
        int64_t shift;  // of the start, in MiB
        uint64_t mib;
    } cases[] = {{"grown in place", 0, 64},
                 {"shrunk in place", 0, 24},
                 {"shifted up and grown", 4, 48},
                 {"shifted down", -4, 40}};
    // The copy overwrites parts of its own source here, so the content is compared with a separate
    // image that no case touches.
    const std::string pristine = Testing::UnpackJfsContent(box, "pristine.img");
    const uint64_t sourceFiles = Testing::RunJfsFsck(pristine).counts.at("File count");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneDisk disk(box);
        JFSProcessor& s = disk.source;
        const uint32_t files = s.regularFiles;
        // The sectors of every block the source still holds something in.
        std::vector<bool> needed(OneDisk::kDiskSectors, false);
        for (uint32_t b = s.firstFreeBlock; b < s.blockCount; ++b) {
            if (s.Used(b)) {
                for (uint32_t k = 0; k < s.blockSize; ++k) {
                    // A block covers blockSize sectors counted from the start of the source. With
                    // 8 sectors to a block, block 10 covers the disk sectors 65616 to 65623.
                    needed[OneDisk::kSourceStart + uint64_t{b} * s.blockSize + k] = true;
                }
            }
        }
        // The shift is signed: -4 MiB is -8192 sectors and gives the start 57344. Adding the
        // negative product to the unsigned start wraps round to the right value.
        const uint64_t start = OneDisk::kSourceStart + c.shift * static_cast<int64_t>(kMiB / 512);
        disk.target.SetPlacement(disk.journal.get(), 512, start, c.mib * kMiB / 512, nullptr,
                                 nullptr, nullptr);
        disk.target.CalculateParameters({}, &s);
        // A window common to both placements must exist, otherwise the case would not exercise an
        // overlapping copy at all.
        EXPECT_GT(disk.target.keepEnd, disk.target.keepStart);
        // The transfers of the source's check are dropped from the record, so that only those of
        // the copy are judged.
        disk.journal->ResetCounts();
        ASSERT_EQ(Raised([&] { disk.target.Resize(s); }), "");
        std::vector<bool> written(OneDisk::kDiskSectors, false);
        uint64_t late = 0;
        for (const auto& r : disk.journal->Requests()) {
            // The requests are replayed in the order they were made. A read counts as late for
            // each needed sector that was written earlier, whatever the write put there, so the
            // copy may not read its own output back from these sectors either.
            for (uint64_t x = r.first; x < r.first + r.count && x < written.size(); ++x) {
                if (r.operation == Fdisk::SimpleDisk::kWrite) {
                    written[x] = true;
                } else if (needed[x] && written[x]) {
                    ++late;
                }
            }
        }
        EXPECT_EQ(late, 0u) << "source sectors read after they were overwritten";
        const std::string copy = box.File("copy.img");
        TestSupport::ShellChecked("rm -f " + Testing::Quote(copy));
        // The target's range is cut out into an image of its own, as fsck.jfs expects the
        // aggregate to begin at the start of the file.
        Testing::ExtractSectors(disk.path, disk.target.start, disk.target.size, copy);
        const Testing::JfsFsck fsck = Testing::RunJfsFsck(copy);
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        EXPECT_EQ(fsck.counts.at("File count"), sourceFiles);
        ExpectSameContent(pristine, copy, true);
        Testing::OpenedJfs opened(copy);
        EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
        EXPECT_EQ(opened.processor.regularFiles, files);
        EXPECT_EQ(opened.processor.fileBytes, Testing::JfsContentCounts().at("bytes"));
    }
}

TEST_F(JfsCopyTest, FragmentedWindowLeavesNoPlaceForAnInodeExtent) {
    // Shifted up by 4 MiB and ending where the source ends: the source's inode extents lie
    // below the new start, so they need new places, and every place the destination has is in
    // the window, where every other block stays taken.
    OneDisk disk(box);
    JFSProcessor& s = disk.source;
    const std::string before = Testing::Md5Of(disk.path);
    // The new start is sector 73728, and 28 MiB from there, 57344 sectors, ends at 131072, exactly
    // where the source ends.
    const uint64_t start = OneDisk::kSourceStart + 4 * kMiB / 512;
    disk.target.SetPlacement(disk.journal.get(), 512, start, 28 * kMiB / 512, nullptr, nullptr,
                             nullptr);
    disk.target.CalculateParameters({}, &s);
    ASSERT_GT(disk.target.keepEnd, disk.target.keepStart);
    // The map is sorted by address, so its last key is the highest inode extent. If that one lies
    // below the window, they all do, and none can stay where it is.
    ASSERT_LT(s.InodeByExtent.rbegin()->first, s.keepStart);
    // Taking every second block leaves free runs of one block at most, while an inode extent needs
    // several in a row. Only the bitmap in memory is changed, and only after the parameters are
    // calculated, because the window's limits are known from then on.
    for (uint32_t b = s.keepStart; b < s.keepEnd; b += 2) {
        if (!s.Used(b)) {
            s.BlockBitmap.Set(b, true);
        }
    }
    disk.journal->ResetCounts();
    EXPECT_EQ(Raised([&] { disk.target.Resize(s); }),
              "Resize canceled: try JFS defragfs tool first");
    // The refusal has to come from the plan: on a single disk, a write before it could already
    // have destroyed part of the source.
    EXPECT_EQ(disk.journal->Writes(), 0u);
    EXPECT_EQ(Testing::Md5Of(disk.path), before);
}

TEST_F(JfsCopyTest, CopyJobTakesCleanAndDirtySources) {
    // The processor is registered before the first job, which names the file system only by its
    // number in the options.
    RegisterJFSProcessor();
    for (const char* fixture : {"jfs-content", "jfs-dirty"}) {
        SCOPED_TRACE(fixture);
        const std::string source = Testing::UnpackJfsFixture(box, fixture, "source.img");
        const std::string copy = box.MakeImage("copy.img", 48 * kMiB);
        const std::string before = Testing::Md5Of(source);
        {
            Testing::SectorImage from(source);
            Testing::SectorImage to(copy);
            PartitionParameters in =
                Testing::RecordOn(from.get(), 0, from.get()->GetLastSector() + 1, 1 << kFsJFS);
            PartitionParameters out = Testing::RecordOn(to.get(), 0, 48 * kMiB / 512);
            FsOptions options;
            options.FS = kFsJFS;
            uint8_t damaged = 0;
            const Common::Error error = CopyPartition(out, in, options, &damaged);
            ASSERT_FALSE(error) << TextOf(error);
            EXPECT_EQ(damaged, 0);
        }
        const Testing::JfsFsck fsck = Testing::RunJfsFsck(copy);
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        Testing::OpenedJfs opened(copy);
        ASSERT_EQ(Testing::CheckFailure(opened.processor), "");
        EXPECT_EQ(opened.processor.regularFiles, Testing::JfsFixtureCounts(fixture).at("regular"));
        EXPECT_EQ(opened.processor.fileBytes, Testing::JfsFixtureCounts(fixture).at("bytes"));
        EXPECT_EQ(Testing::Md5Of(source), before);
    }
}

TEST_F(JfsCopyTest, FailureAfterWritingAnOverlappingCopyMarksItDamaged) {
    RegisterJFSProcessor();
    OneDisk disk(box);
    // The range begins 64 sectors, 32 KiB, into the destination and covers the 4096 bytes of the
    // primary superblock. As the failure comes so late, the overlapping data has been written by
    // then, which is why the damaged mark is expected.
    const uint64_t start = OneDisk::kSourceStart + 4 * kMiB / 512;
    // The destination's superblocks are written last.
    disk.journal->FailRange(Fdisk::SimpleDisk::kWrite, start + 0x8000 / 512, 8);
    PartitionParameters source = Testing::RecordOn(disk.journal.get(), OneDisk::kSourceStart,
                                                   OneDisk::kSourceSectors, 1 << kFsJFS);
    PartitionParameters destination = Testing::RecordOn(disk.journal.get(), start, 48 * kMiB / 512);
    FsOptions options;
    options.FS = kFsJFS;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, source, options, &damaged);
    EXPECT_EQ(TextOf(error), "Write error");
    EXPECT_EQ(damaged, 1);
}

TEST_F(JfsCopyTest, RefusalsComeBeforeTheFirstWrite) {
    const std::string source = Testing::UnpackJfsContent(box, "content.img");
    const std::string target = box.MakeImage("t.img", 20 * kMiB);
    const std::string before = Testing::Md5Of(target);
    // The plan's figures for this pair: free destination positions and what needs them.
    uint32_t slack = 0;
    uint32_t pages = 0;
    {
        PlannedPair pair(source, target, 20 * kMiB);
        JfsCopy plan(pair.from.processor, pair.to);
        plan.Plan();
        // The slack is what remains of the free destination positions once the moved blocks have
        // theirs; the new tree pages must come out of it.
        slack = plan.Targets() - plan.MovedBlocks();
        pages = plan.PagesToRelocate();
    }
    // The sparse file of 300 extents needs new leaf pages.
    ASSERT_GT(pages, 0u);
    // The unaltered pair must have room to spare, so that the refusals below are owed to the
    // blocks added and not to the sizes chosen.
    ASSERT_GT(slack, pages);
    const struct {
        const char* name;
        uint32_t extra;  // free source blocks marked used
    } cases[] = {{"no page run left for the new tree pages", slack - pages + 1},
                 {"more moved blocks than free positions", slack + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a freshly checked pair, as the marks stay in the source's bitmap in
        // memory.
        PlannedPair pair(source, target, 20 * kMiB);
        JFSProcessor& s = pair.from.processor;
        JFSProcessor& to = pair.to;
        uint32_t taken = 0;
        for (uint32_t b = s.firstFreeBlock; b < s.blockCount && taken < c.extra; ++b) {
            if (!s.Used(b)) {
                s.BlockBitmap.Set(b, true);
                ++taken;
            }
        }
        // Had the source too few free blocks to mark, the limit would not be crossed and the case
        // would prove nothing.
        ASSERT_EQ(taken, c.extra);
        EXPECT_EQ(Raised([&] { to.Resize(s); }), "Resize canceled: try JFS defragfs tool first");
        EXPECT_EQ(to.writtenSectors, 0u);
    }
    EXPECT_EQ(Testing::Md5Of(target), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
