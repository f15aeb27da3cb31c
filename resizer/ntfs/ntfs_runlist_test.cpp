// Mapping pairs decoded, counted and encoded; the run table's lookups. The vectors are the
// edge cases of the format: field sizes, signs, sparse runs, the volume's end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/ntfs_runlist.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Raised;

struct DecodedRun {
    uint32_t lcn;
    uint32_t length;
    bool operator==(const DecodedRun&) const = default;
};

// A non-resident attribute record holding the pairs.
std::vector<uint8_t> AttributeWith(const std::vector<uint8_t>& pairs) {
    std::vector<uint8_t> a(64 + pairs.size(), 0);
    const uint32_t length = static_cast<uint32_t>(a.size());
    std::memcpy(&a[4], &length, 4);
    a[8] = 1;
    a[32] = 64;
    std::memcpy(a.data() + 64, pairs.data(), pairs.size());
    return a;
}

std::vector<DecodedRun> Decode(const std::vector<uint8_t>& pairs, uint64_t clusters) {
    const std::vector<uint8_t> a = AttributeWith(pairs);
    RunlistReader reader(clusters, a.data());
    std::vector<DecodedRun> runs;
    uint32_t lcn = 0;
    uint32_t length = 0;
    while (reader.Next(lcn, length)) {
        runs.push_back({lcn, length});
    }
    return runs;
}

uint32_t DecodeError(const std::vector<uint8_t>& pairs, uint64_t clusters) {
    return Raised([&] { (void)Decode(pairs, clusters); }).GetCode();
}

TEST(NtfsRunlistTest, DecodesTheFormatsFieldSizes) {
    struct Case {
        std::vector<uint8_t> pairs;
        uint64_t clusters;
        std::vector<DecodedRun> runs;
    };
    const Case cases[] = {
        {{0x11, 0x05, 0x0A, 0x00}, 100, {{10, 5}}},
        {{0x11, 0x05, 0x0A, 0x00}, 15, {{10, 5}}},
        // A sparse run does not move the base of the next offset.
        {{0x11, 0x02, 0x20, 0x01, 0x03, 0x11, 0x01, 0x04, 0x00},
         100,
         {{32, 2}, {kSparseLcn, 3}, {36, 1}}},
        // A negative offset.
        {{0x11, 0x02, 0x20, 0x11, 0x01, 0xF0, 0x00}, 100, {{32, 2}, {16, 1}}},
        // A 5-byte offset with sign byte 0 reaches past 2^31.
        {{0x51, 0x01, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00}, 0xA0000000ull, {{0x90000000u, 1}}},
        // An offset back to -1 (a base of 0) is a hole.
        {{0x11, 0x02, 0x20, 0x11, 0x01, 0xDF, 0x00}, 100, {{32, 2}, {kSparseLcn, 1}}},
        // Length fields of 2 and 3 bytes.
        {{0x12, 0x80, 0x00, 0x01, 0x00}, 200, {{1, 128}}},
        {{0x13, 0x00, 0x00, 0x01, 0x00, 0x00}, 0x20000, {{0, 65536}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.pairs, c.clusters), c.runs);
    }
}

TEST(NtfsRunlistTest, MalformedPairsAreRunlistCorrupted) {
    const std::vector<uint8_t> cases[] = {
        {0x11, 0x05, 0x0A, 0x00},                          // 10 + 5 > 14 clusters
        {0x11, 0xFF, 0x0A, 0x00},                          // length -1
        {0x11, 0x00, 0x0A, 0x00},                          // length 0
        {0x01, 0x00, 0x00},                                // length 0 of a hole
        {0x10, 0x0A, 0x00},                                // no length field
        {0x51, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},  // sign byte 0x01
        {0x61, 0x01, 0, 0, 0, 0, 0, 0, 0x00},              // 6-byte offset
        {0x11, 0x02, 0x08, 0x11, 0x01, 0xF0, 0x00},        // back before LCN 0
        {0x11, 0x05},                                      // no room for the terminator
    };
    for (const auto& pairs : cases) {
        EXPECT_EQ(DecodeError(pairs, 14), 0x7001Cu);
    }
}

TEST(NtfsRunlistTest, CountsClustersAtEveryLargerSize) {
    // VCNs 0-4 at LCN 100, a hole of 3, VCNs 8-8 at 200: at twice the size the VCN ranges
    // touch units 0-2 and unit 4.
    const std::vector<uint8_t> a =
        AttributeWith({0x11, 0x05, 0x64, 0x01, 0x03, 0x11, 0x01, 0x64, 0x00});
    CountingRunlist runs(1000, a.data());
    uint32_t lcn = 0;
    uint32_t length = 0;
    while (runs.Next(lcn, length)) {
    }
    EXPECT_EQ(runs.Vcn(), 9u);
    const uint32_t expected[8] = {6, 4, 3, 2, 1, 1, 1, 1};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(runs.ReqBlocks(i), expected[i]) << i;
    }
    EXPECT_EQ(Raised([&] { (void)runs.ReqBlocks(8); }).GetCode(), 0x70001u);
}

TEST(NtfsRunlistTest, VcnsPast32BitsAreCorrupt) {
    // Two runs of 0xFFFFFFFF clusters: their VCNs pass 2^32 and never wrap.
    const std::vector<uint8_t> a = AttributeWith(
        {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    CountingRunlist runs(10, a.data());
    uint32_t lcn = 0;
    uint32_t length = 0;
    ASSERT_TRUE(runs.Next(lcn, length));
    EXPECT_EQ(Raised([&] { (void)runs.Next(lcn, length); }).GetCode(), 0x7001Cu);
}

TEST(NtfsRunlistTest, WriterMergesAndEncodes) {
    RunlistWriter writer;
    writer.Add(7, 1);
    writer.Add(8, 1);
    writer.Add(9, 1);
    writer.Add(3, 1);
    writer.Add(kSparseLcn, 2);
    const std::vector<uint8_t> expected = {0x11, 0x03, 0x07, 0x11, 0x01, 0xFC, 0x01, 0x02, 0x00};
    ASSERT_EQ(writer.Size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(writer.Data(), writer.Data() + expected.size()), expected);
    EXPECT_EQ(Raised([&] { writer.Add(5, 0); }).GetCode(), 0x70001u);
}

TEST(NtfsRunlistTest, WriterFieldSizesAndRoundTrip) {
    struct Case {
        std::vector<DecodedRun> runs;
    };
    const Case cases[] = {
        {{{0x7F, 0x7F}}},
        {{{0x80, 0x80}}},
        {{{0x90000000u, 3}, {5, 0x80000000u}}},
        {{{1000, 10}, {kSparseLcn, 4}, {20, 1}, {0x7FFFFF, 2}, {0x800000, 1}}},
    };
    for (const Case& c : cases) {
        RunlistWriter writer;
        for (const DecodedRun& run : c.runs) {
            writer.Add(run.lcn, run.length);
        }
        const uint32_t size = writer.Size();
        EXPECT_EQ(Decode(std::vector<uint8_t>(writer.Data(), writer.Data() + size), 0xFFFFFFFFull),
                  c.runs);
    }
    RunlistWriter one;
    one.Add(0x80, 1);
    EXPECT_EQ(one.Size(), 5u);  // header, 1-byte length, 2-byte offset, terminator
    RunlistWriter two;
    two.Add(0x7F, 1);
    EXPECT_EQ(two.Size(), 4u);
}

TEST(NtfsRunlistTest, WriterLimitRaisesFullCopyingRequired) {
    RunlistWriter writer(8);
    writer.Add(10, 1);
    writer.Add(20, 1);
    writer.Add(30, 1);
    bool thrown = false;
    try {
        (void)writer.Size();
    } catch (const NTFSProcessor::FullCopyingRequired& error) {
        thrown = error.GetCode() == 0x70008;
    }
    EXPECT_TRUE(thrown);
}

TEST(NtfsRunlistTest, StoredRunlistLooksUpBothWays) {
    StoredRunlist runs;
    runs.Add(0, 100, 4);
    runs.Add(4, 104, 2);  // continues on disk: one item
    runs.Add(6, 50, 3);
    EXPECT_EQ(runs.Count(), 2u);
    uint32_t lcn = 0;
    uint32_t rest = 0;
    runs.Lookup(5, lcn, rest);
    EXPECT_EQ(lcn, 105u);
    EXPECT_EQ(rest, 1u);
    runs.Lookup(7, lcn, rest);
    EXPECT_EQ(lcn, 51u);
    EXPECT_EQ(rest, 2u);
    runs.Lookup(9, lcn, rest);
    EXPECT_EQ(lcn, kSparseLcn);
    EXPECT_EQ(rest, 0u);
    EXPECT_EQ(Raised([&] { (void)runs.ReverseLookup(50); }).GetCode(), 0x70001u);
    EXPECT_EQ(Raised([&] { runs.Add(8, 1, 1); }).GetCode(), 0x70001u);
    runs.Sort();
    EXPECT_EQ(runs.ReverseLookup(52), 8u);
    EXPECT_EQ(runs.ReverseLookup(101), 1u);
    EXPECT_EQ(runs.ReverseLookup(60), kSparseLcn);  // between the runs
    EXPECT_EQ(runs.ReverseLookup(49), kSparseLcn);
    EXPECT_EQ(runs.ReverseLookup(106), kSparseLcn);
    EXPECT_EQ(Raised([&] { runs.Sort(); }).GetCode(), 0x70001u);

    Bitmap bits;
    bits.Resize(400);
    runs.Mark(bits, 2);
    EXPECT_EQ(bits.CountSet(0, Bitmap::kNone), 18u);
    EXPECT_TRUE(bits.Test(200));
    EXPECT_TRUE(bits.Test(105));
    EXPECT_EQ(Raised([&] { runs.Mark(bits, 2); }).GetCode(), 0x7001Cu);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
