// The block cache: hits, misses, the budget shared by all drivers, eviction, write-back and its
// failures, runs of different lengths at one block, and the bulk reads past the cache, counted on
// a device in front of an image file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/file/file_object.h"
#include "file/file_system_driver.h"
#include "file/testing/bare_driver.h"
#include "file/testing/counting_disk.h"
#include "file/testing/image_device.h"
#include "file/testing/trace_recorder.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using Block = FileSystemDriver::BlockRef;
using FileTesting::BareDriver;
using FileTesting::CountingDisk;

constexpr uint32_t kSector = 512;
constexpr uint64_t kImageSectors = 65536;  // 32 MiB
// A run of 64 sectors is charged 65 * 512 + 35 bytes: 125 of them fit the budget, 126 do not.
constexpr uint64_t kRun = 64;
constexpr uint64_t kRunCharge = (kRun + 1) * kSector + 35;
constexpr uint64_t kRunsThatFit = FileSystemDriver::kCacheBudget / kRunCharge;
// The assertion ties the budget to between 4,164,375 bytes (125 runs of 33,315) and 4,197,689, one
// byte short of 126 runs. The eviction tests count on the 126th run being the one that crosses, so
// a change to the budget or to the charge stops the build here instead of shifting those tests
// unnoticed.
static_assert(kRunsThatFit == 125);
// The pattern fills the first 2 MiB of the image. A test that checks contents must stay below this
// sector; the budget tests go beyond it because they look at lengths, counts and bytes they wrote
// themselves.
constexpr uint64_t kPatternSectors = 4096;

// The sum is cut to its low eight bits, so sector 105 starts with 105 * 7 + 1 = 736, stored as
// 224. Neighbouring sectors differ in each byte, which exposes a read that is off by one; sectors
// 256 apart carry the same bytes.
uint8_t Pattern(uint64_t sector, size_t byte) {
    return static_cast<uint8_t>(sector * 7 + byte * 13 + 1);
}

// Owns memory aligned to a sector, as the raw device calls and ReadSectors are given it here.
// Sizes must be multiples of kSector, because aligned_alloc wants a multiple of the alignment, and
// the memory has to go back through free rather than delete.
struct AlignedBuffer {
    explicit AlignedBuffer(size_t bytes)
        : data(static_cast<uint8_t*>(std::aligned_alloc(kSector, bytes)), &std::free) {}
    uint8_t* get() const { return data.get(); }
    std::unique_ptr<uint8_t, decltype(&std::free)> data;
};

class BlockCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The total is static and shared by all drivers, so a run left over from another test
        // would shift each budget figure below. Checking it first puts the failure on the leak and
        // not on an unrelated eviction test.
        ASSERT_EQ(FileSystemDriver::CacheTotal(), 0u) << "a driver of an earlier test is left";
        image = FileTesting::MakeImageDevice(box, "disk.img", kImageSectors * kSector);
        ASSERT_NE(image, nullptr);
        // The pattern covers the sectors the tests read; the rest of the image stays sparse.
        AlignedBuffer sector(kSector * 256);
        // Sixteen writes of 256 sectors fill the pattern. They go straight to the image and not
        // through the counting device, so the counters and failure ranges of a test start
        // untouched.
        for (uint64_t first = 0; first < kPatternSectors; first += 256) {
            for (size_t i = 0; i < kSector * 256; ++i) {
                sector.get()[i] = Pattern(first + i / kSector, i % kSector);
            }
            ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kWrite, first, sector.get(), 256));
        }
        // The counting device is built on a reference to the image, and is declared after it so
        // that it is destroyed first. Drivers are locals of the tests and therefore go before
        // both.
        device = std::make_unique<CountingDisk>(*image);
    }

    // A driver over the sectors [first, first + count) of the image.
    std::unique_ptr<BareDriver> Driver(uint64_t first = 0, uint64_t count = kImageSectors / 2) {
        return std::make_unique<BareDriver>(device.get(), first, count);
    }

    // The sector argument is a sector of the image, not a block of the volume: a driver that
    // starts at 100 finds its block 5 at sector 105.
    bool HoldsPattern(const uint8_t* data, uint64_t sector, uint64_t count) {
        for (uint64_t i = 0; i < count * kSector; ++i) {
            if (data[i] != Pattern(sector + i / kSector, i % kSector)) {
                return false;
            }
        }
        return true;
    }

    TestSupport::Sandbox box;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
    std::unique_ptr<CountingDisk> device;
};

// Turns a throwing call into a comparable code, with 0 meaning that nothing was thrown. Exceptions
// other than Common::Error pass through and fail the test. A block taken inside the action is
// released before the code is compared.
uint32_t CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::Error& error) {
        return error.GetCode();
    }
    return 0;
}

using FileTesting::TraceRecorder;

TEST_F(BlockCacheTest, AHitSharesTheRunAndReadsNothing) {
    // A volume that does not start at sector 0 makes the pattern check prove the translation as
    // well: block 5 must bring the bytes of sector 105.
    auto driver = Driver(100);
    const Block first = driver->GetBlock(5, 8);
    EXPECT_EQ(device->Reads(), 1u);
    EXPECT_TRUE(HoldsPattern(first.Data(), 105, 8));
    const Block second = driver->GetBlock(5, 8);
    EXPECT_EQ(second.Data(), first.Data());
    // A shorter request at the same block is served by the longer run.
    const Block shorter = driver->GetBlock(5, 2);
    EXPECT_EQ(shorter.Data(), first.Data());
    EXPECT_EQ(device->Reads(), 1u);
    EXPECT_EQ(driver->CachedRunCount(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.Data()) % kSector, 0u);
    // Three references to one run are charged once: eight sectors plus one more, and 35 bytes,
    // 4643 in all.
    EXPECT_EQ(FileSystemDriver::CacheTotal(), 9u * kSector + 35);
}

TEST_F(BlockCacheTest, ARunAskedWithoutReadingIsNotRead) {
    auto driver = Driver();
    const Block block = driver->GetBlock(40, 4, true);
    EXPECT_EQ(device->Reads(), 0u);
    // Nothing of the heap can reach the disk through it.
    for (size_t i = 0; i < 4 * kSector; ++i) {
        ASSERT_EQ(block.Data()[i], 0);
    }
}

TEST_F(BlockCacheTest, AFailedReadLeavesNoEntryAndTheBudgetUnchanged) {
    auto driver = Driver();
    // Sector 12 lies in the middle of the run 10 to 13, so one bad sector must fail the whole
    // request.
    device->FailRange(Fdisk::SimpleDisk::kRead, 12, 1);
    try {
        const Block block = driver->GetBlock(10, 4);
        FAIL() << "the read should fail";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), file_error::read);
        // The driver raises its own read code and carries the device's error as the cause, so
        // callers can tell what failed and why.
        EXPECT_EQ(error.GetCause().GetCode(), 0x1003EBu);
    }
    EXPECT_EQ(driver->CachedRunCount(), 0u);
    EXPECT_EQ(FileSystemDriver::CacheTotal(), 0u);
    device->ClearFailures();
    // The same request succeeds once the device does, which shows that the failed attempt left no
    // half-filled run behind to be served as a hit.
    const Block block = driver->GetBlock(10, 4);
    EXPECT_TRUE(HoldsPattern(block.Data(), 10, 4));
}

TEST_F(BlockCacheTest, RequestsOutsideTheVolumeOrTooLongAreRefused) {
    auto driver = Driver(0, 1000);
    struct Case {
        uint64_t block;
        uint64_t count;
        uint32_t code;
    };
    // The volume has blocks 0 to 999. Block 1000 is the first one past it, 999 + 2 ends one too
    // far, and UINT64_MAX + 1 wraps to 0, so a check on the plain sum would let it pass. An empty
    // request is refused too, with the same code as an oversized one.
    const Case cases[] = {
        {1000, 1, file_error::seek},
        {999, 2, file_error::seek},
        {UINT64_MAX, 1, file_error::seek},
        {0, 0, file_error::out_of_memory},
        // Only the low 32 bits of this count would be 1: refused, not cut.
        {0, (uint64_t{1} << 32) + 1, file_error::out_of_memory},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf([&] { const Block b = driver->GetBlock(c.block, c.count); }), c.code)
            << c.block << " + " << c.count;
    }
    AlignedBuffer buffer(kSector * 2);
    EXPECT_EQ(CodeOf([&] { driver->ReadSectors(buffer.get(), 999, 2, 1); }), file_error::seek);
    // A granule of 3 is refused although the range itself is valid; the other tests use 1, 8 and
    // 64.
    EXPECT_EQ(CodeOf([&] { driver->ReadSectors(buffer.get(), 0, 1, 3); }),
              file_error::not_supported);
    // All the refusals come before the device is touched, so none of them costs a read.
    EXPECT_EQ(device->Reads(), 0u);
}

TEST_F(BlockCacheTest, AShorterCachedRunIsReplacedNeverHandedOutAsALongerOne) {
    auto driver = Driver();
    {
        const Block one = driver->GetBlock(20, 1);
        // Referenced: the longer run cannot take its place.
        EXPECT_EQ(CodeOf([&] { const Block b = driver->GetBlock(20, 8); }), file_error::corrupted);
        std::memset(one.Data(), 0xAB, kSector);
        one.SetDirty();
    }
    // Unreferenced and dirty: written first, then replaced by the longer run read anew.
    const Block eight = driver->GetBlock(20, 8);
    EXPECT_EQ(eight.BlockCount(), 8u);
    EXPECT_EQ(device->Writes(), 1u);
    // The marker at block 20 comes back through the device: the dirty sector was written before
    // the eight were read. In the opposite order the new run would hold the old pattern and the
    // change would be lost.
    EXPECT_EQ(eight.Data()[0], 0xAB);
    EXPECT_TRUE(HoldsPattern(eight.Data() + kSector, 21, 7));
    EXPECT_EQ(driver->CachedRunCount(), 1u);
    EXPECT_EQ(FileSystemDriver::CacheTotal(), 9u * kSector + 35);
}

TEST_F(BlockCacheTest, AShorterDirtyRunThatCannotBeWrittenIsKept) {
    auto driver = Driver();
    {
        const Block one = driver->GetBlock(30, 1);
        one.Data()[0] = 0x5A;
        one.SetDirty();
    }
    device->FailRange(Fdisk::SimpleDisk::kWrite, 30, 1);
    // The longer run can replace the short one after its dirty sector is written. As that write
    // fails, the request raises the write error and leaves the short run in place, since it holds
    // the sole copy of the change.
    EXPECT_EQ(CodeOf([&] { const Block b = driver->GetBlock(30, 4); }), file_error::write);
    const Block kept = driver->GetBlock(30, 1);
    EXPECT_TRUE(kept.IsDirty());
    EXPECT_EQ(kept.Data()[0], 0x5A);
}

// A request overlapping cached runs sees their bytes: served from a run that holds it all,
// else the runs are written when dirty and dropped before the run is read anew. What the caller
// then writes, and what the dropped runs held, reaches the device.
TEST_F(BlockCacheTest, ARequestOverlappingCachedRunsSeesTheirBytesAndLosesNoWrite) {
    struct Run {
        uint64_t block;
        uint64_t count;
        bool dirty;
    };
    // One cached layout and one request, both in blocks of the volume. The counts cover the
    // request alone, and runsAfter is taken once its block has been released.
    struct Case {
        const char* name;
        std::vector<Run> cached;
        uint64_t block;
        uint64_t count;
        uint64_t reads;   // device reads by the request
        uint64_t writes;  // device writes by the request
        size_t runsAfter;
    };
    // Requests that lie wholly inside a run cost no device access, dirty or not. In "covering
    // several" the request 0 to 7 swallows three runs: the two dirty ones cost two writes, the
    // clean one none, and a single read fetches all eight sectors. "next to a run" starts at 8,
    // right after 0 to 7, so nothing overlaps and both runs stay.
    const Case cases[] = {
        {"inside, clean", {{0, 8, false}}, 2, 1, 0, 0, 1},
        {"inside, dirty", {{0, 8, true}}, 2, 1, 0, 0, 1},
        {"inside up to the end, dirty", {{0, 8, true}}, 5, 3, 0, 0, 1},
        {"same start, shorter, dirty", {{0, 8, true}}, 0, 2, 0, 0, 1},
        {"same start, longer, dirty", {{0, 2, true}}, 0, 8, 1, 1, 1},
        {"straddling the start, dirty", {{4, 8, true}}, 0, 8, 1, 1, 1},
        {"straddling the start, clean", {{4, 8, false}}, 0, 8, 1, 0, 1},
        {"straddling the end, dirty", {{0, 8, true}}, 4, 8, 1, 1, 1},
        {"straddling the end, clean", {{0, 8, false}}, 4, 8, 1, 0, 1},
        {"covering several", {{2, 1, true}, {5, 2, false}, {7, 1, true}}, 0, 8, 1, 2, 1},
        {"straddling two", {{0, 4, true}, {6, 4, true}}, 2, 6, 1, 2, 1},
        {"next to a run", {{0, 8, true}}, 8, 8, 1, 0, 2},
    };
    constexpr uint64_t kSpan = 16;
    constexpr uint8_t kWritten = 0x5C;
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        // Each case on sectors of its own: earlier cases have written theirs.
        const uint64_t base = 64 * index;
        auto driver = Driver(base);
        // What each sector of [0, kSpan) should hold: 0 for the device's pattern, else a byte.
        std::vector<uint8_t> expected(kSpan, 0);
        for (size_t r = 0; r < c.cached.size(); ++r) {
            const Run& run = c.cached[r];
            const Block block = driver->GetBlock(run.block, run.count);
            if (run.dirty) {
                // A mark of its own for each run tells apart which run a byte came from when a
                // request spans two of them.
                const auto mark = static_cast<uint8_t>(0xA0 + r);
                std::memset(block.Data(), mark, run.count * kSector);
                block.SetDirty();
                std::fill_n(expected.begin() + static_cast<ptrdiff_t>(run.block), run.count, mark);
            }
        }
        // The reads that set up the cached runs must not count against the request under test.
        device->ResetCounts();
        {
            const Block got = driver->GetBlock(c.block, c.count);
            EXPECT_EQ(device->Reads(), c.reads);
            EXPECT_EQ(device->Writes(), c.writes);
            EXPECT_EQ(got.Block(), c.block);
            // A request inside a longer run reports what is left of that run: block 2 of the run 0
            // to 7 gives 6 blocks for the 1 asked. Hence at least, not equal.
            EXPECT_GE(got.BlockCount(), c.count);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(got.Data()) % kSector, 0u);
            for (uint64_t i = 0; i < c.count; ++i) {
                const uint8_t* sector = got.Data() + i * kSector;
                const uint8_t want = expected[c.block + i];
                if (want == 0) {
                    EXPECT_TRUE(HoldsPattern(sector, base + c.block + i, 1))
                        << "sector " << c.block + i;
                } else {
                    EXPECT_EQ(sector[0], want) << "sector " << c.block + i;
                    EXPECT_EQ(sector[kSector - 1], want) << "sector " << c.block + i;
                }
            }
            // Just the requested blocks are overwritten, so the bytes of a longer run around them
            // must keep their earlier values in the checks below.
            std::memset(got.Data(), kWritten, c.count * kSector);
            got.SetDirty();
            std::fill_n(expected.begin() + static_cast<ptrdiff_t>(c.block), c.count, kWritten);
        }
        EXPECT_EQ(driver->CachedRunCount(), c.runsAfter);
        // A second request of the same run is served by what the first left.
        device->ResetCounts();
        EXPECT_EQ(driver->GetBlock(c.block, c.count).Data()[0], kWritten);
        EXPECT_EQ(device->Reads(), 0u);

        const auto check = [&](const uint8_t* data, const char* where) {
            for (uint64_t s = 0; s < kSpan; ++s) {
                const uint8_t* sector = data + s * kSector;
                if (expected[s] == 0) {
                    EXPECT_TRUE(HoldsPattern(sector, base + s, 1)) << where << ", sector " << s;
                } else {
                    EXPECT_EQ(sector[0], expected[s]) << where << ", sector " << s;
                    EXPECT_EQ(sector[kSector - 1], expected[s]) << where << ", sector " << s;
                }
            }
        };
        // These reads run before the flush, while the device still lacks the newest bytes, so a
        // bulk read that skipped the cache would show old data. Each start from 0 to 15 is tried,
        // which covers starts on and off the granule of 8. Sector s is placed at s * kSector
        // whatever the start.
        AlignedBuffer buffer(kSpan * kSector);
        for (uint64_t from = 0; from < kSpan; ++from) {
            // Bulk reads from any sector take the cached bytes.
            std::memset(buffer.get(), 0, kSpan * kSector);
            driver->ReadSectors(buffer.get() + from * kSector, from, kSpan - from, 8);
            for (uint64_t s = from; s < kSpan; ++s) {
                const uint8_t* sector = buffer.get() + s * kSector;
                if (expected[s] == 0) {
                    EXPECT_TRUE(HoldsPattern(sector, base + s, 1))
                        << "bulk from " << from << ", " << s;
                } else {
                    EXPECT_EQ(sector[0], expected[s]) << "bulk from " << from << ", " << s;
                }
            }
        }
        // After the flush the image is read directly, past driver and cache. In "straddling two"
        // this also covers sectors 0, 1, 8 and 9, which were dirty in the dropped runs but lay
        // outside the request for 2 to 7.
        driver->Flush();
        ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, base, buffer.get(), kSpan));
        check(buffer.get(), "device");
    }
}

TEST_F(BlockCacheTest, AReferencedRunServesRequestsInsideItAndRefusesOverlappingOnes) {
    auto driver = Driver();
    const Block run = driver->GetBlock(40, 8);
    std::memset(run.Data(), 0x77, 8 * kSector);
    run.SetDirty();
    device->ResetCounts();
    {
        const Block inside = driver->GetBlock(43, 2, true);
        EXPECT_EQ(inside.Data(), run.Data() + 3 * kSector) << "no_read shares the run's bytes";
        // The run starts at 40, so block 43 is at offset 3 and 8 - 3 = 5 blocks remain to its end,
        // more than the 2 asked for.
        EXPECT_EQ(inside.Offset(), 3u);
        EXPECT_EQ(inside.BlockCount(), 5u);
        // A copy keeps the place inside the run; a whole run cannot move by a part of it.
        const Block copy = inside;
        EXPECT_EQ(copy.Data(), inside.Data());
        EXPECT_EQ(CodeOf([&] { driver->RebindBlock(copy, 100); }), file_error::corrupted);
    }
    // The run 40 to 47 is overlapped at its start by 36 to 43, at its end by 44 to 51, and wholly
    // by 32 to 63. No single run could serve these, and the old one cannot be dropped while it is
    // referenced.
    for (const auto& [block, count] : {std::pair<uint64_t, uint64_t>{36, 8}, {44, 8}, {32, 32}}) {
        EXPECT_EQ(CodeOf([&] { const Block b = driver->GetBlock(block, count); }),
                  file_error::corrupted)
            << block << "+" << count;
    }
    // A refusal has no side effects: the overlapped run is neither written nor read again, and it
    // stays dirty.
    EXPECT_EQ(device->Reads(), 0u);
    EXPECT_EQ(device->Writes(), 0u);
    EXPECT_EQ(driver->CachedRunCount(), 1u);
    EXPECT_TRUE(run.IsDirty());
    // Moved onto a place that another run overlaps: the other is written and dropped.
    {
        const Block other = driver->GetBlock(102, 4);
        std::memset(other.Data(), 0x33, 4 * kSector);
        other.SetDirty();
    }
    // The run now covers 96 to 103 and the other one held 102 to 105. The other is written first
    // and the moved run at the flush, so 102 and 103 end as 0x77 while 104 and 105 keep 0x33.
    // Writing them in the other order would put old bytes over the moved ones.
    driver->RebindBlock(run, 96);
    EXPECT_EQ(driver->CachedRunCount(), 1u);
    driver->Flush();
    AlignedBuffer check(16 * kSector);
    ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, 96, check.get(), 16));
    for (uint64_t s = 0; s < 16; ++s) {
        EXPECT_EQ(check.get()[s * kSector], s < 8    ? 0x77
                                            : s < 10 ? 0x33
                                                     : Pattern(96 + s, 0))
            << 96 + s;
    }
}

TEST_F(BlockCacheTest, TwoMissesOfOneBlockLeaveOneEntry) {
    // Both threads miss and are inside the device's read at once; the second to insert takes
    // the first one's run and drops its own.
    auto driver = Driver();
    // Without the gate one thread could finish first and the other would simply hit, leaving the
    // double miss untested.
    device->GateReads(2);
    uint8_t* seen[2] = {nullptr, nullptr};
    // The references live outside the threads so that both are still held when the pointers are
    // compared and the entry is counted.
    Block kept[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([&, t] {
            kept[t] = driver->GetBlock(1000, 16);
            seen[t] = kept[t].Data();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(device->Reads(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(driver->CachedRunCount(), 1u);
    // One run of 16 is charged, 17 * 512 + 35 = 8739 bytes: the charge of the dropped duplicate
    // must be gone as well.
    EXPECT_EQ(FileSystemDriver::CacheTotal(), 17u * kSector + 35);
    kept[0] = Block();
    kept[1] = Block();
    // Releasing both references well below the budget leaves the run in the cache.
    EXPECT_EQ(driver->CachedRunLength(1000), 16u);
}

TEST_F(BlockCacheTest, CrossingTheBudgetEvictsTheOldestUnreferencedRunsOfAnyDriver) {
    auto a = Driver(0);
    // The second driver starts where the first one's volume ends, so the two share the device and
    // the budget but no sector.
    auto b = Driver(kImageSectors / 2);
    for (uint64_t i = 0; i < 100; ++i) {
        const Block block = a->GetBlock(i * kRun, kRun);
    }
    // 100 runs of the first driver and 25 of the second make the 125 that fit, so the total is as
    // full as it can be without an eviction.
    for (uint64_t i = 0; i < kRunsThatFit - 100; ++i) {
        const Block block = b->GetBlock(i * kRun, kRun);
    }
    EXPECT_EQ(FileSystemDriver::CacheTotal(), kRunsThatFit * kRunCharge);
    // A referenced run of a is used again: its place in the list stays (hits do not move runs),
    // but being referenced it is passed over.
    const Block held = a->GetBlock(0, kRun);
    device->ResetCounts();

    // This is run 126. The request comes from b but the victim belongs to a, as the order of age
    // spans drivers. Block 0 is older but held, so the run at block 64 goes, and that one eviction
    // is enough to return to 125 runs.
    const Block crossing = b->GetBlock(200 * kRun, kRun);
    EXPECT_EQ(a->CachedRunLength(0), kRun) << "referenced runs stay";
    EXPECT_EQ(a->CachedRunLength(kRun), 0u) << "the oldest unreferenced run goes";
    EXPECT_EQ(a->CachedRunLength(2 * kRun), kRun);
    EXPECT_EQ(a->CachedRunCount(), 99u);
    EXPECT_EQ(b->CachedRunCount(), kRunsThatFit - 100 + 1);
    EXPECT_LE(FileSystemDriver::CacheTotal(), FileSystemDriver::kCacheBudget);
    // The evicted run was clean and needed no write.
    EXPECT_EQ(device->Writes(), 0u);
}

TEST_F(BlockCacheTest, WhileAboveTheBudgetNewRunsEvictNothingAndReleasedOnesGo) {
    auto driver = Driver();
    std::vector<Block> held;
    for (uint64_t i = 0; i < kRunsThatFit + 3; ++i) {
        held.push_back(driver->GetBlock(i * kRun, kRun));
    }
    // Every run is referenced: the pass that the crossing started could free none.
    EXPECT_EQ(FileSystemDriver::CacheTotal(), (kRunsThatFit + 3) * kRunCharge);
    // With 128 runs held the total is above the budget, so the run released here is freed at once
    // and 127 remain.
    held.pop_back();
    EXPECT_EQ(driver->CachedRunCount(), kRunsThatFit + 2) << "released above the budget: freed";
    EXPECT_EQ(FileSystemDriver::CacheTotal(), (kRunsThatFit + 2) * kRunCharge);
    // Three more releases start from 127 runs: the first two are freed and bring the total to 125,
    // and the third is then within the budget and stays cached. So 125 runs are charged although
    // 124 are held.
    held.erase(held.begin(), held.begin() + 3);
    EXPECT_EQ(FileSystemDriver::CacheTotal(), kRunsThatFit * kRunCharge);
    // Back within the budget: a released run stays cached.
    held.pop_back();
    EXPECT_EQ(driver->CachedRunCount(), kRunsThatFit);
}

TEST_F(BlockCacheTest, ADirtyRunReleasedAboveTheBudgetWritesItsDriverFirst) {
    auto driver = Driver();
    std::vector<Block> held;
    // All 126 runs are held, one more than fits, so the next release happens above the budget.
    for (uint64_t i = 0; i < kRunsThatFit + 1; ++i) {
        held.push_back(driver->GetBlock(i * kRun, kRun));
    }
    ASSERT_GT(FileSystemDriver::CacheTotal(), FileSystemDriver::kCacheBudget);
    held[5].Data()[0] = 0x11;
    held[5].SetDirty();
    held[7].Data()[0] = 0x33;
    held[7].SetDirty();
    device->ResetCounts();
    // Assigning an empty block releases the reference, and this assignment is what triggers the
    // write-back.
    held[5] = Block();
    // One write-back of the whole driver, the referenced dirty run included; then the run goes.
    EXPECT_EQ(driver->writeBacks.load(), 1u);
    EXPECT_EQ(device->Writes(), 2u);
    EXPECT_EQ(driver->CachedRunLength(5 * kRun), 0u);
    // The neighbour is still referenced, yet it was written too: being held protects a run from
    // being freed, not from being written.
    EXPECT_FALSE(held[7].IsDirty());
    AlignedBuffer check(kSector);
    ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, 5 * kRun, check.get(), 1));
    EXPECT_EQ(check.get()[0], 0x11);
    ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, 7 * kRun, check.get(), 1));
    EXPECT_EQ(check.get()[0], 0x33);
}

TEST_F(BlockCacheTest, AnUnwrittenRunStaysDirtyAndFlushReportsItUntilItIsWritten) {
    auto driver = Driver(100);
    {
        const Block good = driver->GetBlock(0, 2);
        good.Data()[0] = 1;
        good.SetDirty();
        const Block bad = driver->GetBlock(8, 2);
        bad.Data()[0] = 2;
        bad.SetDirty();
    }
    // Sector 109 is the second sector of the run at block 8, as the volume starts at 100. A
    // failure in one sector keeps the whole run dirty.
    device->FailRange(Fdisk::SimpleDisk::kWrite, 109, 1);
    try {
        driver->Flush();
        FAIL() << "the write-back failure must be reported";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), file_error::write);
        EXPECT_EQ(error.GetCause().GetCode(), 0x1003EBu);
    }
    {
        const Block good = driver->GetBlock(0, 2);
        const Block bad = driver->GetBlock(8, 2);
        EXPECT_FALSE(good.IsDirty()) << "the other runs are written all the same";
        EXPECT_TRUE(bad.IsDirty());
    }
    // The error is reported again for as long as the run is unwritten; a flush that failed once
    // must not make the next one look successful.
    EXPECT_EQ(CodeOf([&] { driver->Flush(); }), file_error::write) << "still failing";
    device->ClearFailures();
    EXPECT_EQ(CodeOf([&] { driver->Flush(); }), 0u);
    AlignedBuffer check(kSector);
    ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, 108, check.get(), 1));
    EXPECT_EQ(check.get()[0], 2);
    EXPECT_TRUE(driver->modified);
}

TEST_F(BlockCacheTest, NeitherEvictionNorAReleaseFreesAnUnwrittenRun) {
    TraceRecorder traces;
    auto driver = Driver();
    // All writes fail, so a dirty run cannot become clean and must not be freed, whichever path
    // tries it.
    device->FailRange(Fdisk::SimpleDisk::kWrite, 0, kImageSectors);
    {
        const Block dirty = driver->GetBlock(0, kRun);
        dirty.Data()[0] = 0x77;
        dirty.SetDirty();
    }
    // The oldest run is the dirty one; crossing the budget tries to write it and keeps it.
    for (uint64_t i = 1; i <= kRunsThatFit; ++i) {
        const Block block = driver->GetBlock(i * kRun, kRun);
    }
    EXPECT_EQ(driver->writeBacks.load(), 1u);
    EXPECT_EQ(driver->CachedRunLength(0), kRun);
    EXPECT_EQ(driver->CachedRunLength(kRun), 0u) << "the next oldest went instead";
    // Above the budget with every run referenced, a dirty release tries one write-back and
    // keeps the run.
    std::vector<Block> held;
    // Run 0 cannot leave and 126 new runs are held, so at least 127 are charged and the total is
    // surely above the budget.
    for (uint64_t i = 200; i < 200 + kRunsThatFit + 1; ++i) {
        held.push_back(driver->GetBlock(i * kRun, kRun));
    }
    ASSERT_GT(FileSystemDriver::CacheTotal(), FileSystemDriver::kCacheBudget);
    held.back().SetDirty();
    // The crossings in the loop above may have tried write-backs of their own, so the release is
    // measured against the count at this point.
    const uint32_t before = driver->writeBacks.load();
    held.pop_back();
    EXPECT_EQ(driver->writeBacks.load(), before + 1);
    EXPECT_EQ(driver->CachedRunLength((200 + kRunsThatFit) * kRun), kRun);
    const Block still = driver->GetBlock(0, kRun);
    EXPECT_EQ(still.Data()[0], 0x77);
    EXPECT_TRUE(still.IsDirty());
    // Neither failure is raised to the caller: GetBlock still returned its run and the release
    // went through. The errors show up as traces instead, one or more for the crossing and one or
    // more for the release.
    EXPECT_GE(traces.Codes().size(), 2u);
    held.clear();
    // Two runs are still dirty here, at blocks 0 and 325 * 64. Writes work again from this point,
    // before the driver goes.
    device->ClearFailures();
}

TEST_F(BlockCacheTest, WrittenRunsLieAtTheVolumesFirstSectorPlusTheirBlock) {
    const uint64_t first = 2048;
    auto driver = Driver(first, 4096);
    // The first and the last block of the volume are both included: block 4095 of 4096 lands at
    // sector 2048 + 4095 = 6143.
    const uint64_t runs[][2] = {{0, 1}, {7, 3}, {100, 64}, {4095, 1}};
    for (const auto& run : runs) {
        // Each run is filled completely, so reading it first would be wasted.
        const Block block = driver->GetBlock(run[0], run[1], true);
        for (size_t i = 0; i < run[1] * kSector; ++i) {
            block.Data()[i] = static_cast<uint8_t>(i * 3 + run[0]);
        }
        block.SetDirty();
    }
    driver->Flush();
    for (const auto& run : runs) {
        const std::string expected = box.File("expected.bin");
        std::string bytes(run[1] * kSector, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 3 + run[0]);
        }
        TestSupport::WriteFile(expected, bytes);
        std::string out;
        // The file is compared by dd and cmp, so the offsets are checked without the device code
        // that wrote them. The shell returns the status of cmp, which also fails when dd delivers
        // too few bytes.
        const std::string command =
            "dd if='" + box.File("disk.img") + "' bs=512 skip=" + std::to_string(first + run[0]) +
            " count=" + std::to_string(run[1]) + " status=none | cmp - '" + expected + "' 2>&1";
        EXPECT_EQ(TestSupport::Shell(command, &out), 0) << command << "\n" << out;
    }
    // Sectors around the runs keep their pattern.
    AlignedBuffer check(kSector);
    // Sector 2049 lies right behind the one-sector run at block 0 and would show a write that ran
    // too long.
    ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, first + 1, check.get(), 1));
    EXPECT_TRUE(HoldsPattern(check.get(), first + 1, 1));
}

TEST_F(BlockCacheTest, DiscardDropsOnlyUnreferencedRunsUnwritten) {
    auto driver = Driver();
    Block held = driver->GetBlock(3, 1);
    held.SetDirty();
    // Still referenced, so the discard does nothing and raises nothing.
    driver->DiscardBlock(3);
    EXPECT_EQ(driver->CachedRunLength(3), 1u);
    held = Block();
    // Dropped although dirty. This is the one way in these tests for a change to vanish without a
    // write, and the flush below confirms that nothing was left to write.
    driver->DiscardBlock(3);
    EXPECT_EQ(driver->CachedRunLength(3), 0u);
    EXPECT_EQ(FileSystemDriver::CacheTotal(), 0u);
    driver->Flush();
    EXPECT_EQ(device->Writes(), 0u);
}

TEST_F(BlockCacheTest, ARebindMovesTheRunAndTakesTheNewPlaceFromAnUnreferencedOne) {
    auto driver = Driver();
    const Block moving = driver->GetBlock(10, 2);
    {
        const Block occupant = driver->GetBlock(50, 2);
        occupant.Data()[0] = 0x44;
        occupant.SetDirty();
    }
    const Block busy = driver->GetBlock(60, 2);
    // The run at 60 is held, so its place cannot be taken, unlike the one at 50, whose reference
    // has ended.
    EXPECT_EQ(CodeOf([&] { driver->RebindBlock(moving, 60); }), file_error::corrupted);
    EXPECT_EQ(moving.Block(), 10u) << "a refused move changes nothing";
    EXPECT_FALSE(moving.IsDirty());

    driver->RebindBlock(moving, 50);
    EXPECT_EQ(moving.Block(), 50u);
    // A moved run becomes dirty even if its bytes never changed, because the device holds
    // something else at the new place.
    EXPECT_TRUE(moving.IsDirty());
    EXPECT_EQ(driver->CachedRunLength(10), 0u);
    EXPECT_EQ(device->Writes(), 1u) << "the dirty occupant was written before it went";
    driver->Flush();
    AlignedBuffer check(2 * kSector);
    ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, 50, check.get(), 2));
    EXPECT_TRUE(HoldsPattern(check.get(), 10, 2)) << "the moved data lie at the new place";
    // The last block of the volume is 32767. A run of two blocks moved there would end one past
    // it, so the whole length of the run is checked and not just its first block.
    EXPECT_EQ(CodeOf([&] { driver->RebindBlock(moving, kImageSectors / 2 - 1); }),
              file_error::seek);
}

TEST_F(BlockCacheTest, ReadSectorsTakesFromRunsOnlyWhatTheyHoldAndReadsTheGaps) {
    auto driver = Driver();
    // A run at a granule start that holds less than the granule, one off any granule start, a
    // dirty one that is newer than the device.
    const Block short1 = driver->GetBlock(16, 2);
    const Block offGranule = driver->GetBlock(21, 3);
    const Block dirty = driver->GetBlock(40, 8);
    std::memset(dirty.Data(), 0xEE, 8 * kSector);
    dirty.SetDirty();
    // Changed without SetDirty on purpose: the device still has the pattern there, so 0xDD in the
    // result can come from the cached run alone.
    std::memset(offGranule.Data(), 0xDD, 3 * kSector);
    device->ResetCounts();

    AlignedBuffer buffer(64 * kSector);
    // The request covers sectors 14 to 53, so it starts and ends off the granule of 8.
    driver->ReadSectors(buffer.get(), 14, 40, 8);
    for (uint64_t s = 14; s < 54; ++s) {
        const uint8_t* data = buffer.get() + (s - 14) * kSector;
        if (s >= 21 && s < 24) {
            EXPECT_EQ(data[0], 0xDD) << s;
        } else if (s >= 40 && s < 48) {
            EXPECT_EQ(data[0], 0xEE) << s;
        } else {
            EXPECT_TRUE(HoldsPattern(data, s, 1)) << s;
        }
    }
    const std::vector<CountingDisk::Request> reads = device->Requests();
    ASSERT_EQ(reads.size(), 4u);
    // The gaps are what remains of 14 to 53 without 16 and 17, 21 to 23, and 40 to 47. The gap
    // from 24 to 39 spans two granules and is still fetched by one read.
    const uint64_t gaps[][2] = {{14, 2}, {18, 3}, {24, 16}, {48, 6}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reads[i].first, gaps[i][0]);
        EXPECT_EQ(reads[i].count, gaps[i][1]);
    }
    EXPECT_EQ(driver->CachedRunCount(), 3u) << "bulk reads are not cached";
}

TEST_F(BlockCacheTest, ReadSectorsUnalignedServesAnyBufferAsDdReadsTheImage) {
    const uint64_t first = 300;
    auto driver = Driver(first, 4096);
    const Block cached = driver->GetBlock(24, 8);
    std::vector<uint8_t> storage(80 * kSector + 1);
    // One byte past the start of the vector's storage makes the pointer odd, so it cannot meet a
    // sector's alignment. The skipped byte serves as a guard and is checked after each read.
    uint8_t* odd = storage.data() + 1;
    struct Case {
        uint64_t first;
        uint64_t count;
        uint64_t granule;
    };
    // The cases mix starts inside and at a granule, a single sector, and ends on and off a
    // granule. Those of 40, 16 and 70 sectors also run over the cached blocks 24 to 31; the
    // longest, 70, fits the 80 sectors of storage.
    const Case cases[] = {{3, 1, 8}, {3, 5, 8}, {3, 40, 8}, {16, 16, 8}, {5, 70, 64}, {0, 9, 1}};
    for (const Case& c : cases) {
        std::memset(storage.data(), 0, storage.size());
        driver->ReadSectorsUnaligned(odd, c.first, c.count, c.granule);
        const std::string got = box.File("got.bin");
        TestSupport::WriteFile(got, std::string(reinterpret_cast<char*>(odd), c.count * kSector));
        std::string out;
        const std::string command =
            "dd if='" + box.File("disk.img") + "' bs=512 skip=" + std::to_string(first + c.first) +
            " count=" + std::to_string(c.count) + " status=none | cmp - '" + got + "' 2>&1";
        EXPECT_EQ(TestSupport::Shell(command, &out), 0) << command << "\n" << out;
        EXPECT_EQ(storage[0], 0) << "nothing before the buffer is touched";
    }
    EXPECT_EQ(driver->CachedRunCount(), 1u);
}

TEST_F(BlockCacheTest, AFailedBulkReadRaisesWithTheDeviceError) {
    auto driver = Driver();
    // Sector 70 lies inside the request 64 to 79. The bulk path must report it just as GetBlock
    // does, with the read code outside and the device's error as the cause.
    device->FailRange(Fdisk::SimpleDisk::kRead, 70, 1);
    AlignedBuffer buffer(16 * kSector);
    try {
        driver->ReadSectors(buffer.get(), 64, 16, 8);
        FAIL();
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), file_error::read);
        EXPECT_EQ(error.GetCause().GetCode(), 0x1003EBu);
    }
}

TEST_F(BlockCacheTest, FourKibibyteSectorsAreTheBlockUnit) {
    auto big = FileTesting::MakeImageDevice(box, "big.img", 4096 * 64, 4096);
    ASSERT_NE(big, nullptr);
    CountingDisk counting(*big);
    // The driver is declared after the image and the counting device, so it is destroyed while
    // both still exist.
    BareDriver driver(&counting, 8, 32);
    {
        const Block block = driver.GetBlock(2, 3, true);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % 4096, 0u);
        std::memset(block.Data(), 0x42, 3 * 4096);
        block.SetDirty();
        // The extra sector in the charge grows with the sector size: (3 + 1) * 4096 + 35 = 16,419
        // bytes.
        EXPECT_EQ(FileSystemDriver::CacheTotal(), 4u * 4096 + 35);
    }
    driver.Flush();
    const std::vector<CountingDisk::Request> requests = counting.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Requests count in the device's own sectors: block 2 of a volume starting at 8 is sector 10,
    // and the whole run goes out as one write of 3.
    EXPECT_EQ(requests[0].first, 10u);
    EXPECT_EQ(requests[0].count, 3u);
    std::string out;
    // Octal 102 is 0x42, the fill byte. tr deletes it and wc counts what is left, so 0 means that
    // no other byte lies in those three sectors.
    EXPECT_EQ(
        TestSupport::Shell("dd if='" + box.File("big.img") +
                               "' bs=4096 skip=10 count=3 status=none | tr -d '\\102' | wc -c",
                           &out),
        0);
    EXPECT_EQ(out, "0\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
