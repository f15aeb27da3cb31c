// The layout a JFS destination plans: journal, fsck area and groups by size, the refusals, the
// smallest-size request, the room the source's content takes, and the keep window of an
// overlapping copy on one disk.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t kMiB = 1024 * 1024;

// A destination of the bytes on no disk: planning does no I/O.
std::unique_ptr<JFSProcessor> Destination(uint64_t bytes, Fdisk::SimpleDisk* disk = nullptr,
                                          uint64_t start = 0) {
    auto p = std::make_unique<JFSProcessor>();
    p->SetPlacement(disk, 512, start, bytes / 512, nullptr, nullptr, nullptr);
    return p;
}

uint64_t Groups(const JFSProcessor& p) {
    return (p.blockCount + p.agSize - 1) / p.agSize;
}

TEST(JfsLayoutTest, JournalFsckAndGroupsFollowTheSize) {
    const struct {
        uint64_t bytes;
        uint32_t journal;  // blocks of 4096 bytes
        uint32_t agSize;
    } cases[] = {
        {16 * kMiB, 256, 8192},
        {1024 * kMiB, 1024, 8192},
        {4096 * kMiB, 4096, 8192},
        {4200 * kMiB, 4352, 16384},
        {8192 * kMiB, 8192, 16384},
        {20480 * kMiB, 8192, 65536},
        {1u * 1024 * 1024 * kMiB, 8192, 1u << 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto p = Destination(c.bytes);
        p->CalculateParameters(FsOptions{}, nullptr);
        const uint64_t n = c.bytes / 4096;
        EXPECT_EQ(p->BlockBytes(), 4096u);
        EXPECT_EQ(p->journalBlocks, c.journal);
        EXPECT_EQ(p->journalBlock, n - c.journal);
        EXPECT_EQ(p->fsckBlocks, (n - c.journal + 32767) / 32768 + 51);
        EXPECT_EQ(p->fsckBlock, p->blockCount);
        EXPECT_EQ(p->blockCount + p->fsckBlocks + p->journalBlocks, n);
        EXPECT_EQ(p->agSize, c.agSize);
        EXPECT_LE(Groups(*p), 128u);
        EXPECT_EQ(p->freeBlocks, p->blockCount - 6 - p->inodeTableBlock);
        EXPECT_EQ(p->superblockBlock, 8u);
    }
}

// Where the aggregate is a power of two from 2^20 blocks on, its groups number exactly 128,
// which the superblock check takes.
TEST(JfsLayoutTest, PowerOfTwoAggregatesHaveOneHundredTwentyEightGroups) {
    for (const uint64_t target : {uint64_t{1} << 20, uint64_t{1} << 21, uint64_t{1} << 23}) {
        SCOPED_TRACE(target);
        bool found = false;
        for (uint64_t n = target; n < target + 20000 && !found; ++n) {
            auto p = Destination(n * 4096);
            p->CalculateParameters(FsOptions{}, nullptr);
            if (p->blockCount != target) {
                continue;
            }
            found = true;
            EXPECT_EQ(p->agSize, target >> 7);
            EXPECT_EQ(Groups(*p), 128u);
        }
        EXPECT_TRUE(found);
    }
}

TEST(JfsLayoutTest, RefusesWhatCannotBeMade) {
    auto small = Destination(16 * kMiB - 4096);
    try {
        small->CalculateParameters(FsOptions{}, nullptr);
        ADD_FAILURE() << "planned below 16 MiB";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), kResizeImpossibleCode);
    }
    FsOptions large;
    large.BlockSize = 16;
    auto p = Destination(64 * kMiB);
    try {
        p->CalculateParameters(large, nullptr);
        ADD_FAILURE() << "planned 8 KiB blocks";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), kFormatImpossibleCode);
    }
}

// The smallest size ends at the 16 MiB floor instead of repeating while blocks stay free.
TEST(JfsLayoutTest, SmallestSizeStopsAtTheFloor) {
    for (const uint64_t bytes : {16 * kMiB, 17 * kMiB, 64 * kMiB, 2048 * kMiB}) {
        SCOPED_TRACE(bytes);
        FsOptions options;
        options.MinimizeSize = true;
        auto p = Destination(bytes);
        p->CalculateParameters(options, nullptr);
        EXPECT_EQ(p->size, 16 * kMiB / 512);
        EXPECT_GT(p->freeBlocks, 0u);
    }
}

// A source with some content, already checked.
std::unique_ptr<JFSProcessor> Source(Fdisk::SimpleDisk* disk, uint64_t start, uint64_t bytes) {
    auto s = std::make_unique<JFSProcessor>();
    s->SetPlacement(disk, 512, start, bytes / 512, nullptr, nullptr, nullptr);
    s->CalculateParameters(FsOptions{}, nullptr);
    s->checked = 1;
    s->inodeCount = 4096;
    s->freeInodes = 4096 - 1000;
    s->dataBlocks = 5000;
    s->directoryPages = 30;
    s->regularFiles = 990;
    s->directories = 10;
    std::memcpy(s->volumeLabel, "source", 7);
    return s;
}

TEST(JfsLayoutTest, ContentTakesItsRoomAndCountersFollow) {
    Fdisk::Testing::MemoryDisk one(1);
    Fdisk::Testing::MemoryDisk other(1);
    auto source = Source(&one, 0, 64 * kMiB);
    auto empty = Destination(64 * kMiB, &other);
    empty->CalculateParameters(FsOptions{}, nullptr);
    auto p = Destination(64 * kMiB, &other);
    p->CalculateParameters(FsOptions{}, source.get());
    // 1000 inodes: 32 extents of 16 KiB and one map page beyond the first extent and page;
    // 5000 data blocks: 20 leaf pages and one above them; 30 directory pages.
    const uint64_t inodeBlocks = (32 * 16384 + 4096 - 20480) / 4096;
    EXPECT_EQ(p->freeBlocks, empty->freeBlocks - inodeBlocks - 5000 - (20 + 1) - 30);
    EXPECT_EQ(p->regularFiles, 990u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p->volumeLabel)), "source");
    EXPECT_EQ(std::memcmp(p->volumeId, source->volumeId, 16), 0);
    EXPECT_EQ(p->keepStart, 0u);
    EXPECT_EQ(p->keepEnd, 0u);

    FsOptions fresh;
    fresh.NewSerialNumber = true;
    auto q = Destination(64 * kMiB, &other);
    q->CalculateParameters(fresh, source.get());
    EXPECT_NE(std::memcmp(q->volumeId, source->volumeId, 16), 0);

    source->dataBlocks = 20000;
    auto tooSmall = Destination(64 * kMiB, &other);
    EXPECT_THROW(tooSmall->CalculateParameters(FsOptions{}, source.get()), Error);
}

TEST(JfsLayoutTest, OverlapOnOneDiskAlignsStartsAndKeepsAWindow) {
    Fdisk::Testing::MemoryDisk disk(1);
    auto source = Source(&disk, 0, 64 * kMiB);
    FsOptions strict;
    strict.DisableFitting = true;
    auto refused = Destination(64 * kMiB, &disk, 3);
    EXPECT_THROW(refused->CalculateParameters(strict, source.get()), Error);

    auto p = Destination(64 * kMiB, &disk, 3);
    p->CalculateParameters(FsOptions{}, source.get());
    EXPECT_EQ(p->start, 8u);
    EXPECT_EQ(p->sectorCount, 64 * kMiB / 512 - 5);
    // The window runs from the source's first free block (the later data area) to the end of
    // the destination's aggregate, one block later in the source's numbering.
    EXPECT_EQ(source->keepStart, p->firstFreeBlock + 1);
    EXPECT_EQ(p->keepStart, p->firstFreeBlock);
    EXPECT_EQ(p->keepEnd, p->blockCount);
    EXPECT_EQ(source->keepEnd, p->blockCount + 1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
