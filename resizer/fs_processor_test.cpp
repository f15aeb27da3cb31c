// The processor base: bounds and alignment checked before any I/O, disk errors chained behind
// the resizer's own, cancellation after the transfer, block runs, generic parameters, the
// snapshot services and what "same disk" means.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk_admin/testing/scripted_snapshot.h"
#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/open_image.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/testing/stand_in_processor.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Raised;
using Testing::TextOf;

using Fdisk::Testing::MemoryDisk;
using Testing::StandInProcessor;

// The file system starts at disk sector 8 and is 32 sectors long, so relative sector n is disk
// sector 8 + n, and disk sectors 40 to 63 lie behind it. That makes an access past the end visible
// as one the disk itself could have served. The sector size is passed as 0 and taken from the
// disk.
struct Placed {
    explicit Placed(uint64_t sectors = 64, uint64_t start = 8, uint64_t count = 32)
        : disk(sectors), processor(5) {
        processor.SetPlacement(&disk, 0, start, count, &cancel, nullptr, nullptr);
    }
    MemoryDisk disk;
    StandInProcessor processor;
    // The processor keeps a pointer to this flag, so a test can cancel at a moment of its
    // choosing. Default member initialisers run before the constructor body, so the flag is
    // already valid when its address is handed over.
    std::atomic<uint8_t> cancel{0};
    SectorBuffer buffer{8 * 512, 512};
};

TEST(ProcessorBase, TransfersOutsideTheFileSystemAreRefusedBeforeAnyIo) {
    struct Case {
        uint64_t first, count;
        bool write;
        const char* text;
    };
    // Rows with UINT64_MAX are there for overflow. UINT64_MAX + 2 wraps to 1, 1 + UINT64_MAX wraps
    // to 0 and (UINT64_MAX - 3) + 8 wraps to 4, all below the size of 32, so a check written as
    // first + count <= size would let them through. Row 31 + 2 fails plainly, with 33 > 32.
    const Case cases[] = {
        {32, 1, false, "Internal error: attempt to read outside partition"},
        {31, 2, false, "Internal error: attempt to read outside partition"},
        {UINT64_MAX, 2, false, "Internal error: attempt to read outside partition"},
        {1, UINT64_MAX, false, "Internal error: attempt to read outside partition"},
        {32, 1, true, "Internal error: attempt to write outside partition"},
        {UINT64_MAX - 3, 8, true, "Internal error: attempt to write outside partition"},
    };
    for (const Case& c : cases) {
        // A new disk for each row keeps its request list empty until the call under test.
        Placed placed;
        const Common::Error error = Raised([&] {
            if (c.write) {
                placed.processor.Write(c.first, c.count, placed.buffer.Data());
            } else {
                placed.processor.Read(c.first, c.count, placed.buffer.Data());
            }
        });
        EXPECT_EQ(TextOf(error), c.text) << c.first << "+" << c.count;
        EXPECT_EQ(error.GetCode(), kInternalErrorCode);
        EXPECT_TRUE(placed.disk.Requests().empty());
    }
    // The last sector is still inside: 31 + 1 equals the size of 32. The request reaches the disk
    // with the partition start added, as sector 39.
    Placed placed;
    placed.processor.Read(31, 1, placed.buffer.Data());
    ASSERT_EQ(placed.disk.Requests().size(), 1u);
    EXPECT_EQ(placed.disk.Requests()[0].first, 8u + 31);
}

// The buffer itself is aligned to 512, so offsets of 4 and 256 both break the alignment, while one
// sector still fits behind them. Only the address can be the cause of the refusal.
TEST(ProcessorBase, UnalignedBuffersAreRefusedBeforeAnyIo) {
    Placed placed;
    EXPECT_EQ(TextOf(Raised([&] { placed.processor.Read(0, 1, placed.buffer.Data() + 4); })),
              "Internal error: unaligned read");
    EXPECT_EQ(TextOf(Raised([&] { placed.processor.Write(0, 1, placed.buffer.Data() + 256); })),
              "Internal error: unaligned write");
    EXPECT_TRUE(placed.disk.Requests().empty());
}

// A sector size of 0 means "take it from the disk"; any other value has to agree with the disk.
// Without a disk there is nothing to take it from, so 0 is refused and an explicit 512 is
// accepted. The same processor can be placed repeatedly.
TEST(ProcessorBase, SetPlacementTakesOrChecksTheSectorSize) {
    MemoryDisk disk(16, 4096);
    StandInProcessor processor(5);
    processor.SetPlacement(&disk, 0, 0, 16, nullptr, nullptr, nullptr);
    EXPECT_EQ(processor.sectorSize, 4096u);
    EXPECT_EQ(processor.size, 16u);
    EXPECT_EQ(TextOf(Raised(
                  [&] { processor.SetPlacement(&disk, 512, 0, 16, nullptr, nullptr, nullptr); })),
              "Internal error: sector size does not match in SetPlacement");
    EXPECT_EQ(TextOf(Raised(
                  [&] { processor.SetPlacement(nullptr, 0, 0, 16, nullptr, nullptr, nullptr); })),
              "Internal error: sector size not specified");
    processor.SetPlacement(nullptr, 512, 0, 16, nullptr, nullptr, nullptr);
    EXPECT_EQ(processor.sectorSize, 512u);
}

// The flag is set before the write starts, yet the data must reach the disk and be counted before
// the error is raised. Whoever handles the cancel can therefore rely on writtenSectors matching
// what is on the disk.
TEST(ProcessorBase, ACancelLetsTheTransferCompleteAndCountsIt) {
    Placed placed;
    placed.cancel = 1;
    std::memset(placed.buffer.Data(), 0xC3, 512);
    const Common::Error error = Raised([&] { placed.processor.Write(2, 1, placed.buffer.Data()); });
    EXPECT_EQ(error.GetCode(), Common::kCanceledCode);
    EXPECT_EQ(TextOf(error), "Operation canceled by user");
    EXPECT_EQ(placed.processor.writtenSectors, 1u);
    EXPECT_EQ(placed.disk.Bytes()[(8 + 2) * 512], 0xC3);
    // A processor whose cancel flag was reset runs on.
    placed.processor.ResetCancelFlag();
    placed.processor.Write(3, 1, placed.buffer.Data());
    // One sector from the canceled write and one from the write after the reset; the reset does
    // not clear the counter.
    EXPECT_EQ(placed.processor.writtenSectors, 2u);
}

// The outer error tells which kind of transfer failed, and its cause keeps the disk's own code
// unchanged. Callers that need the device's reason have to look at GetCause.
TEST(ProcessorBase, DiskErrorsAreChainedBehindReadAndWriteError) {
    Placed placed;
    placed.disk.FailNext(Fdisk::SimpleDisk::kRead, 0x1003F1);
    Common::Error error = Raised([&] { placed.processor.Read(0, 1, placed.buffer.Data()); });
    EXPECT_EQ(error.GetCode(), kReadErrorCode);
    EXPECT_EQ(TextOf(error), "Read error");
    EXPECT_EQ(error.GetCause().GetCode(), 0x1003F1u);
    placed.disk.FailNext(Fdisk::SimpleDisk::kWrite, 0x1003F2);
    error = Raised([&] { placed.processor.Write(0, 1, placed.buffer.Data()); });
    EXPECT_EQ(TextOf(error), "Write error");
    EXPECT_EQ(error.GetCause().GetCode(), 0x1003F2u);
    // Unlike a canceled write, a failed one adds nothing to the count.
    EXPECT_EQ(placed.processor.writtenSectors, 0u);
}

TEST(ProcessorBase, BlockRunsBecomeOneTransferEach) {
    MemoryDisk disk(256);
    StandInProcessor processor(5);
    processor.SetPlacement(&disk, 0, 16, 200, nullptr, nullptr, nullptr);
    processor.blockSize = 2;
    SectorBuffer buffer(4 * 2 * 512, 512);
    // Each block gets its own fill byte, 0x10 to 0x13, so that a block written to or read from the
    // wrong place shows up in the comparison.
    for (int i = 0; i < 4; ++i) {
        std::memset(buffer.Data() + i * 1024, 0x10 + i, 1024);
    }
    // With blockSize 2 and start 16, blocks 5 to 7 form one run at sector 16 + 5 * 2 = 26 with 3 *
    // 2 = 6 sectors. The gap before block 9 starts a second run at 16 + 18 = 34 with 2 sectors,
    // whose data is element 3 of the buffer, filled with 0x13.
    const uint32_t numbers[] = {5, 6, 7, 9};
    processor.WriteBlocks(numbers, 4, buffer.Data());
    ASSERT_EQ(disk.Requests().size(), 2u);
    EXPECT_EQ(disk.Requests()[0].first, 16u + 10);
    EXPECT_EQ(disk.Requests()[0].count, 6u);
    EXPECT_EQ(disk.Requests()[1].first, 16u + 18);
    EXPECT_EQ(disk.Requests()[1].count, 2u);
    EXPECT_EQ(disk.Bytes()[(16 + 18) * 512], 0x13);
    EXPECT_EQ(processor.writtenSectors, 8u);
    SectorBuffer back(4 * 1024, 512);
    processor.ReadBlockList(numbers, 4, back.Data());
    EXPECT_EQ(std::memcmp(back.Data(), buffer.Data(), 4 * 1024), 0);
}

TEST(ProcessorBase, GenericParametersAreChecked) {
    struct Case {
        uint64_t blockCount, badBlocks, freeBlocks;
        bool accepted;
    };
    // Free blocks may not exceed blockCount - badBlocks: with 10 and 2 the limit is 8, so 9 fails.
    // Row {1, 2, 0} needs the bad count checked on its own, because 1 - 2 wraps to a huge unsigned
    // limit. A blockCount of 0 is refused even when the other counts are 0.
    const Case cases[] = {
        {10, 2, 9, false}, {10, 2, 8, true}, {0, 0, 0, false}, {1, 2, 0, false}, {10, 0, 10, true}};
    for (const Case& c : cases) {
        StandInProcessor processor(5);
        PartitionParameters record;
        record.sectorSize = 512;
        record.fsSize = 100;
        record.blockCount = c.blockCount;
        record.badBlocks = c.badBlocks;
        record.freeBlocks = c.freeBlocks;
        const Common::Error error = Raised([&] { processor.FSProcessor::SetParameters(record); });
        EXPECT_EQ(error.IsEmpty(), c.accepted)
            << c.blockCount << "/" << c.badBlocks << "/" << c.freeBlocks;
        if (!c.accepted) {
            EXPECT_EQ(TextOf(error), "Internal error: invalid generic partition information");
        }
    }
}

TEST(ProcessorBase, ParametersKeepSixtyFourBitPlacement) {
    MemoryDisk disk(8);
    StandInProcessor processor(7);
    // Every large value has low bits that differ from zero, so a cut to 32 bits would give a
    // plausible small number, such as 5 for the start, and fail the comparison.
    const uint64_t tracked[4] = {(1ull << 33) + 6, 0, 0, 1};
    std::atomic<uint8_t> cancel{0};
    processor.SetPlacement(nullptr, 512, (1ull << 33) + 5, (1ull << 32) + 9, &cancel, nullptr,
                           tracked);
    PartitionParameters out;
    // An error left over from earlier use of the record must be cleared by GetParameters, which
    // only shows if one is set beforehand.
    out.error = Common::Error(1, 2);
    processor.GetParameters(out);
    EXPECT_EQ(out.start, (1ull << 33) + 5);
    EXPECT_EQ(out.sectorCount, (1ull << 32) + 9);
    EXPECT_EQ(out.fsSize, (1ull << 32) + 9);
    EXPECT_EQ(out.trackedSectors[0], (1ull << 33) + 6);
    EXPECT_EQ(out.cancelFlag, &cancel);
    EXPECT_EQ(out.fsType, 7);
    EXPECT_TRUE(out.error.IsEmpty());
    EXPECT_EQ(out.directoryCount, 1u);
}

TEST(ProcessorBase, ReadWithoutBufferGoesToTheSnapshotFacetOnly) {
    MemoryDisk memory(64);
    DaTesting::ScriptedSnapshotDisk disk(&memory);
    StandInProcessor processor(9);
    processor.SetPlacement(&disk, 0, 4, 32, nullptr, nullptr, nullptr);
    processor.Read(3, 5, nullptr);
    // The announcement carries disk sectors, not relative ones: start 4 + 3 = 7, with the count of
    // 5 unchanged.
    ASSERT_EQ(disk.announced.size(), 1u);
    EXPECT_EQ(disk.announced[0], std::make_pair(uint64_t{7}, uint64_t{5}));
    EXPECT_TRUE(memory.Requests().empty());
    // A disk without the facet moves nothing either.
    StandInProcessor plain(9);
    plain.SetPlacement(&memory, 0, 4, 32, nullptr, nullptr, nullptr);
    plain.Read(3, 5, nullptr);
    EXPECT_TRUE(memory.Requests().empty());
    EXPECT_EQ(TextOf(Raised([&] { plain.Write(3, 1, nullptr); })),
              "Internal error: write without buffer");
}

TEST(ProcessorBase, SnapshotServicesFollowTheDisksAnswers) {
    MemoryDisk memory(64);
    DaTesting::ScriptedSnapshotDisk disk(&memory);
    StandInProcessor processor(7);
    processor.SetPlacement(&disk, 0, 0, 64, nullptr, nullptr, nullptr);
    processor.RequestSnapshot(true, 1, 8, 8, 3);
    ASSERT_EQ(disk.requests.size(), 1u);
    EXPECT_EQ(disk.requests[0].blockCount, 8u);
    // Lack of support is an error only when the caller requires it. With requireSupport false the
    // same call returns quietly, which the unguarded call below proves by not throwing.
    disk.supported = false;
    EXPECT_EQ(Raised([&] { processor.RequestSnapshot(true, 0, 1, 1, 0); }).GetCode(),
              kUnableToCreateSnapshotCode);
    processor.RequestSnapshot(false, 0, 1, 1, 0);
    // A disk that supports snapshots but refuses this one raises the error even when support was
    // not required.
    disk.grant = false;
    EXPECT_EQ(Raised([&] { processor.RequestSnapshot(false, 0, 1, 1, 0); }).GetCode(),
              kUnableToCreateSnapshotCode);

    // Three answers are told apart: no owner gives -1, the processor's own disk gives the owner
    // value, and a different disk is an error. A query that gets no answer is an error too, not
    // -1.
    disk.owner = nullptr;
    EXPECT_EQ(processor.SnapshotOwner(), -1);
    disk.owner = &disk;
    disk.ownerValue = 42;
    EXPECT_EQ(processor.SnapshotOwner(), 42);
    MemoryDisk other(4);
    disk.owner = &other;
    EXPECT_EQ(Raised([&] { (void)processor.SnapshotOwner(); }).GetCode(),
              kUnableToCreateSnapshotCode);
    disk.ownerAnswers = false;
    EXPECT_EQ(Raised([&] { (void)processor.SnapshotOwner(); }).GetCode(),
              kUnableToCreateSnapshotCode);

    const da_block_record* records = nullptr;
    // The count starts at 9 so that the 0 for a disk without records is seen to be written, not
    // left over.
    uint64_t count = 9;
    processor.DiskBlockList(records, count);
    EXPECT_EQ(count, 0u);
    disk.hasRecords = true;
    disk.records = {{5, 0}, {6, 1}};
    processor.DiskBlockList(records, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[1].flag, 1);

    // A disk without the facet supports no snapshot.
    StandInProcessor plain(7);
    plain.SetPlacement(&memory, 0, 0, 64, nullptr, nullptr, nullptr);
    EXPECT_EQ(Raised([&] { plain.RequestSnapshot(false, 0, 1, 1, 0); }).GetCode(),
              kUnableToCreateSnapshotCode);
    plain.DiskBlockList(records, count);
    EXPECT_EQ(count, 0u);
}

TEST(ProcessorBase, GeometryWordHoldsHeadsAndSectorsPerTrack) {
    MemoryDisk disk(8);
    // The highest head is 254, so the word holds 255 heads in its high half and 63 sectors per
    // track in its low half, 0x00FF003F.
    disk.SetGeometry({63, 254, 100});
    StandInProcessor processor(7);
    processor.SetPlacement(&disk, 0, 0, 8, nullptr, nullptr, nullptr);
    EXPECT_EQ(processor.GeometryWord(), 255u << 16 | 63u);
}

TEST(ProcessorBase, SameDiskMeansTheSameDevice) {
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", 1 << 20);
    Fdisk::Error error;
    auto once = Fdisk::Testing::OpenImage(image, error);
    auto twice = Fdisk::Testing::OpenImage(image, error);
    const std::string otherImage = box.MakeImage("other.img", 1 << 20);
    auto other = Fdisk::Testing::OpenImage(otherImage, error);
    ASSERT_TRUE(once && twice && other);
    // A view wraps another disk object, and views can be nested, so comparing pointers would take
    // these for different disks.
    Fdisk::SimpleDiskRestricted view(once.get(), Fdisk::kViewFull);
    Fdisk::SimpleDiskRestricted viewOfView(&view, Fdisk::kViewPassThrough);

    struct Case {
        Fdisk::SimpleDisk* a;
        Fdisk::SimpleDisk* b;
        bool overlaps;
    };
    // Two separate openings of one image count as one device, also behind one or two views. Equal
    // sector ranges on two different images do not overlap.
    const Case cases[] = {
        {once.get(), once.get(), true},   {once.get(), twice.get(), true},
        {&view, twice.get(), true},       {&viewOfView, once.get(), true},
        {once.get(), other.get(), false},
    };
    for (const Case& c : cases) {
        // Sectors 100 to 199 and 150 to 249 share fifty sectors. Moving the second range to 200
        // makes them merely touch, which is no overlap even on the same device.
        StandInProcessor a(0), b(0);
        a.SetPlacement(c.a, 0, 100, 100, nullptr, nullptr, nullptr);
        b.SetPlacement(c.b, 0, 150, 100, nullptr, nullptr, nullptr);
        EXPECT_EQ(a.Overlaps(b), c.overlaps);
        EXPECT_EQ(b.Overlaps(a), c.overlaps);
        b.SetPlacement(c.b, 0, 200, 100, nullptr, nullptr, nullptr);
        EXPECT_FALSE(a.Overlaps(b));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
