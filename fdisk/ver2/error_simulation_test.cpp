/*
 * Checks fault injection from single parts up to the whole simulator. The mapper cases run against
 * a memory device holding a byte pattern, work out the expected buffer and device contents from
 * each row, and compare them byte for byte. The add test lets its ranges pile up in one mapper, so
 * its rows depend on their order. Random parts are checked by wide bounds on counts, since the
 * tests set no seed. The last test follows a disk's ownership through a flag set by its
 * destructor.
 */
#include "fdisk/ver2/error_simulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::ErrorSimulation {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;
using Testing::ThrownCode;

constexpr uint64_t kSectors = 1000;

// The value depends on sector and offset, so data from a neighbouring sector shows up: offset 0
// holds 1 in sector 0 and 132 in sector 1. The cast keeps 8 bits, so the pattern repeats after 256
// sectors.
uint8_t PatternByte(uint64_t sector, uint32_t offset) {
    return static_cast<uint8_t>(sector * 131 + offset * 7 + 1);
}

void FillPattern(std::vector<uint8_t>& bytes, uint32_t sectorSize) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = PatternByte(i / sectorSize, static_cast<uint32_t>(i % sectorSize));
}

struct IoCase {
    const char* name;
    int32_t operation;
    uint64_t first;
    uint64_t count;
    int32_t rangeOperation;
    uint64_t rangeFirst;
    uint64_t rangeCount;
    uint32_t kind;
    uint32_t mode;
    uint32_t code;
    uint32_t expectCode;
    uint32_t expectCause;  // 0: no cause expected
    uint64_t zeroFirst;    // sectors zeroed in the result (count 0: none)
    uint64_t zeroCount;
    // In WriteAbortStopsAtRange a write of 0..9 meets a failing range 5..6, so the value is 5:
    // sectors 0 to 4 are on the device, 5 to 9 are not.
    uint64_t writtenEnd;  // writes: sectors below this one reached the device
};

// The zeroed sectors are the overlap of request and range, in absolute numbers.
// ReadRangeCutAtRequestEnd asks for 100..154 with range 150..159 and gets 5 zeroed sectors from
// 150. ReadAbortKeepsLow16Bits configures 0x12345 and expects 0x2345.
const IoCase kIoCases[] = {
    {"ReadCorruptZeroes", 2, 100, 100, 2, 150, 10, 2, 1, 0, 0, 0, 150, 10, 0},
    {"ReadAbortAfterRead", 2, 100, 100, 2, 150, 10, 0, 0, 0x55, 0x55, kSimulationError, 0, 0, 0},
    {"ReadAbortCodeZero", 2, 100, 100, 2, 150, 10, 0, 0, 0, kSimulationError, 0, 0, 0, 0},
    {"ReadAbortKeepsLow16Bits", 2, 100, 100, 2, 150, 10, 0, 0, 0x12345, 0x2345, kSimulationError, 0,
     0, 0},
    {"ReadCorruptModeZeroLeaves", 2, 100, 100, 2, 150, 10, 2, 0, 0, 0, 0, 0, 0, 0},
    {"ReadPastWriteRange", 2, 100, 100, 3, 150, 10, 0, 0, 0x55, 0, 0, 0, 0, 0},
    {"ReadRangeCutAtRequestEnd", 2, 100, 55, 2, 150, 10, 2, 1, 0, 0, 0, 150, 5, 0},
    {"ReadRangeBeforeRequestStart", 2, 155, 45, 2, 150, 10, 2, 1, 0, 0, 0, 155, 5, 0},
    {"WriteAbortStopsAtRange", 3, 0, 10, 3, 5, 2, 0, 0, 0x55, 0x55, kSimulationError, 0, 0, 5},
    {"WriteCorruptChangesBuffer", 3, 0, 10, 3, 5, 2, 2, 1, 0, 0, 0, 5, 2, 10},
    {"WritePastReadRange", 3, 0, 10, 2, 5, 2, 0, 0, 0x55, 0, 0, 0, 0, 10},
    {"WriteRangeAtRequestEnd", 3, 100, 20, 3, 110, 50, 2, 1, 0, 0, 0, 110, 10, 120},
};

// The parameter is the sector size; two sizes show that byte offsets follow the device and not a
// fixed 512.
class MapperCases : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MapperCases, RangesOfEveryKindAndMode) {
    const uint32_t sectorSize = GetParam();
    for (const IoCase& c : kIoCases) {
        SCOPED_TRACE(c.name);
        MemoryDisk device(kSectors, sectorSize);
        FillPattern(device.Bytes(), sectorSize);
        const std::vector<uint8_t> original = device.Bytes();
        SimpleDiskErrorMapper mapper(&device);
        // Only the fixed kinds 0 and 2 appear in the table; the random ones have no single
        // expected result.
        std::shared_ptr<ErrorDescription> description =
            c.kind == 0 ? MakeAbort(c.code) : MakeCorrupt(c.mode, mapper.GetSectorSize());
        ASSERT_EQ(
            mapper.AddError(c.rangeOperation, c.rangeFirst, c.rangeCount, description).GetCode(),
            0u);

        const size_t bytes = c.count * sectorSize;
        // The 64 extra bytes are a guard: 0xEE must survive there after the request.
        std::vector<uint8_t> buffer(bytes + 64, 0xEE);
        std::vector<uint8_t> data(bytes);
        // The complement differs from the device in each byte, so a sector wrongly written or left
        // out is noticed.
        for (size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<uint8_t>(~original[c.first * sectorSize + i]);
        if (c.operation == SimpleDisk::kWrite)
            std::memcpy(buffer.data(), data.data(), bytes);

        Error result = mapper.IoOp(c.operation, c.first, buffer.data(), c.count);
        EXPECT_EQ(result.GetCode(), c.expectCode);
        EXPECT_EQ(result.GetCause().GetCode(), c.expectCause);
        for (size_t i = bytes; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "overrun at " << i;

        auto zeroed = [&](uint64_t sector) {
            return sector >= c.zeroFirst && sector < c.zeroFirst + c.zeroCount;
        };
        std::vector<uint8_t> expectBuffer(bytes);
        std::vector<uint8_t> expectDisk = original;
        // A read takes device bytes, a write the caller's bytes, and zeroed sectors override both.
        // A failing read still expects the original data in the whole buffer, because the device
        // is read before the description fails.
        for (uint64_t s = c.first; s < c.first + c.count; ++s) {
            const size_t at = (s - c.first) * sectorSize;
            for (uint32_t i = 0; i < sectorSize; ++i) {
                const uint8_t source =
                    c.operation == SimpleDisk::kRead ? original[s * sectorSize + i] : data[at + i];
                expectBuffer[at + i] = zeroed(s) ? 0 : source;
                // Taken from the expected buffer, so damage in a write range is expected on the
                // device too.
                if (c.operation == SimpleDisk::kWrite && s < c.writtenEnd)
                    expectDisk[s * sectorSize + i] = expectBuffer[at + i];
            }
        }
        EXPECT_TRUE(std::equal(expectBuffer.begin(), expectBuffer.end(), buffer.begin()));
        EXPECT_TRUE(device.Bytes() == expectDisk);
    }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, MapperCases, ::testing::Values(512u, 4096u));

TEST(ErrorSimulation, RandomCorruptionFillsWholeWordsOnly) {
    for (uint32_t mode : {2u, 3u}) {
        std::vector<uint8_t> buffer(2 * 512 + 16, 0xAB);
        NotAbortedErrorDescription description(mode, 512);
        ASSERT_EQ(description.Apply(2, 0, buffer.data(), 2).GetCode(), 0u);
        size_t unchanged = 0;
        for (size_t i = 0; i < 1024; ++i)
            unchanged += buffer[i] == 0xAB;
        // A random byte equals 0xAB about once in 256, so some 4 of 1024 match by chance; 100
        // leaves ample room.
        EXPECT_LT(unchanged, 100u);
        for (size_t i = 1024; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xAB);
    }
}

// Each step adds one range to a mapper over a 1000-sector device (last sector 999) that holds
// read range 100..109.
struct AddCase {
    const char* name;
    int32_t operation;
    uint64_t first;
    uint64_t count;
    uint32_t expectCode;
};

// Accepted rows stay in the mapper and later rows meet them: OverlapsStart, 95..104, runs into the
// 90..99 that BeforeAdjacent added. In LastSectorWraps, first is 2^64 - 2 and adding 4 wraps to 2,
// which is below first.
const AddCase kAddCases[] = {
    {"BeforeAdjacent", 2, 90, 10, 0},
    {"OverlapsEnd", 2, 105, 16, kSimulationError},
    {"OverlapsStart", 2, 95, 10, kSimulationError},
    {"Encloses", 2, 80, 40, kSimulationError},
    {"AfterAdjacent", 2, 110, 10, 0},
    {"EndsOnLastSector", 2, 990, 10, kSimulationError},
    {"BeyondLastSector", 2, 995, 10, kSimulationError},
    {"EndsBeforeLastSector", 2, 990, 9, 0},
    {"BetweenRanges", 2, 500, 1, 0},
    {"OtherOperationSameSectors", 3, 100, 10, 0},
    {"OtherOperationOnLastSector", 3, 999, 1, kSimulationError},
    {"CountZero", 2, 700, 0, kSimulationError},
    {"LastSectorWraps", 2, std::numeric_limits<uint64_t>::max() - 1, 5, kSimulationError},
};

TEST(ErrorSimulation, AddErrorOrderOverlapAndLastSector) {
    MemoryDisk device(kSectors, 512);
    FillPattern(device.Bytes(), 512);
    SimpleDiskErrorMapper mapper(&device);
    ASSERT_EQ(mapper.AddError(2, 100, 10, MakeCorrupt(1, 512)).GetCode(), 0u);
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapper.AddError(c.operation, c.first, c.count, MakeCorrupt(1, 512)).GetCode(),
                  c.expectCode);
    }
    // The accepted read ranges, whatever order they came in, zero exactly their sectors.
    std::vector<uint8_t> buffer(kSectors * 512);
    ASSERT_EQ(mapper.IoOp(2, 0, buffer.data(), kSectors).GetCode(), 0u);
    for (uint64_t s = 0; s < kSectors; ++s) {
        // 90..99, 100..109 and 110..119 join into one stretch; 990..998 stops short of the last
        // sector. The byte at offset 3 stands for its sector.
        const bool inRange = (s >= 90 && s < 120) || s == 500 || (s >= 990 && s < 999);
        const uint8_t expect = inRange ? 0 : PatternByte(s, 3);
        ASSERT_EQ(buffer[s * 512 + 3], expect) << "sector " << s;
    }
}

TEST(ErrorSimulation, Generators) {
    EachNthGenerator each(3);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i)
        seen.push_back(each.Next());
    // Six calls reach the second multiple of 3, showing that the answer stays 1 there.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 1, 1}));
    FirstNthGenerator firstN(2);
    seen.clear();
    for (int i = 0; i < 5; ++i)
        seen.push_back(firstN.Next());
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 0, 0}));
    RandomGenerator random(2);
    int ones = 0;
    for (int i = 0; i < 1000; ++i) {
        const int value = random.Next();
        ASSERT_TRUE(value == 0 || value == 1);
        ones += value;
    }
    // About 500 ones are expected in 1000 draws; the wide bounds keep the test from depending on
    // the seed.
    EXPECT_GT(ones, 300);
    EXPECT_LT(ones, 700);
    // The smallest n allowed: the first call already counts as the n-th.
    EachNthGenerator one(1);
    EXPECT_EQ(one.Next(), 1);
}

TEST(ErrorSimulation, GeneratorWithZeroIsRefused) {
    EXPECT_EQ(ThrownCode([] { RandomGenerator g(0); }), kSimulationError);
    EXPECT_EQ(ThrownCode([] { EachNthGenerator g(0); }), kSimulationError);
    EXPECT_EQ(ThrownCode([] { FirstNthGenerator g(0); }), kSimulationError);
}

// A description that answers by a fixed sequence, to see which one a composition picks.
class FixedGenerator : public SequenceGenerator {
public:
    explicit FixedGenerator(std::vector<int> values) : values_(std::move(values)) {}
    // at throws when the values run out, so a composition that drew more than once per Apply would
    // not get through the test.
    int Next() override { return values_.at(next_++); }

private:
    std::vector<int> values_;
    size_t next_ = 0;
};

TEST(ErrorSimulation, CompositionPicksByGenerator) {
    TwoComposeErrorDescription compose(MakeAbort(0x77), MakeCorrupt(1, 512),
                                       std::make_shared<FixedGenerator>(std::vector<int>{0, 1, 5}));
    std::vector<uint8_t> buffer(512, 0x11);
    EXPECT_EQ(compose.Apply(2, 0, buffer.data(), 1).GetCode(), 0x77u);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(compose.Apply(2, 0, buffer.data(), 1).GetCode(), 0u);
    EXPECT_EQ(buffer[0], 0);
    // Refilled because the second call zeroed the buffer; otherwise the third call would prove
    // nothing.
    buffer.assign(512, 0x11);
    EXPECT_EQ(compose.Apply(2, 0, buffer.data(), 1).GetCode(), 0u);
    EXPECT_EQ(buffer[511], 0);
}

TEST(ErrorSimulation, RandomKindsEitherFailOrPassThrough) {
    std::vector<uint8_t> buffer(512, 0x11);
    auto abort = MakeRandomAbort(0x55);
    auto corrupt = MakeRandomCorrupt(1, 512);
    int failed = 0;
    int zeroed = 0;
    for (int i = 0; i < 200; ++i) {
        buffer.assign(512, 0x11);
        const uint32_t code = abort->Apply(2, 0, buffer.data(), 1).GetCode();
        ASSERT_TRUE(code == 0 || code == 0x55);
        ASSERT_EQ(buffer[0], 0x11);
        failed += code != 0;
        ASSERT_EQ(corrupt->Apply(2, 0, buffer.data(), 1).GetCode(), 0u);
        ASSERT_TRUE(buffer[0] == 0 || buffer[0] == 0x11);
        zeroed += buffer[0] == 0;
    }
    // Each outcome should come up about 100 times in 200 rounds; a count near 0 or 200 would mean
    // that one branch is hardly reached.
    EXPECT_GT(failed, 40);
    EXPECT_LT(failed, 160);
    EXPECT_GT(zeroed, 40);
    EXPECT_LT(zeroed, 160);
}

// A model disk that says when it is deleted.
class WatchedDisk : public Testing::TestDisk {
public:
    // The flag must outlive the disk, since the destructor writes through the pointer.
    WatchedDisk(std::unique_ptr<SimpleDisk> device, bool* deleted)
        : TestDisk(std::move(device)), deleted_(deleted) {}
    ~WatchedDisk() override { *deleted_ = true; }

private:
    bool* deleted_;
};

TEST(ErrorSimulation, SimulatorOwnsTheWrappedDiskAndFollowsIt) {
    bool deleted = false;
    auto wrapped = std::make_unique<WatchedDisk>(std::make_unique<MemoryDisk>(100), &deleted);
    // Ownership moves to the simulator below; the raw pointer stays good while the simulator
    // lives.
    WatchedDisk* raw = wrapped.get();
    (void)raw->GetVars().Set(Keys::Ordinal, 7u);
    {
        DiskErrorSimulator simulator(std::move(wrapped));
        EXPECT_EQ(simulator.GetId(), raw->GetId());
        EXPECT_EQ(simulator.GetVars().Get(Keys::Ordinal), 7u);
        EXPECT_EQ(simulator.GetSimpleDisk()->GetSectorSize(), 512u);
        EXPECT_EQ(simulator.GetSimpleDisk()->GetLastSector(), 99u);
        // Changed on the wrapped disk directly. Lock copies id and properties before it forwards
        // the call, so the checks after it see the new ones.
        raw->SetId(4242);
        (void)raw->GetVars().Set(Keys::Ordinal, 8u);
        EXPECT_EQ(simulator.Lock().GetCode(), 0u);
        EXPECT_EQ(raw->locked, 1);
        EXPECT_EQ(simulator.GetId(), 4242u);
        EXPECT_EQ(simulator.GetVars().Get(Keys::Ordinal), 8u);
        // A failure of the wrapped disk must reach the caller through the simulator.
        raw->failUnlock = true;
        EXPECT_NE(simulator.Unlock().GetCode(), 0u);
        EXPECT_FALSE(deleted);
    }
    // Deleted once, with its sector device (a double free shows under the sanitizers).
    EXPECT_TRUE(deleted);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::ErrorSimulation
