// The 32-bit mapping-pairs forms: what the reader answers for each kind of damage, the writer's
// limit, and the run table's refusals.
#include "file/filesys/ntfs/ntfs_mapping_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"

namespace {
namespace CORVALEN_UNIT {

using ntfs::PairsStep;
using Bytes = std::vector<uint8_t>;

// A non-resident attribute record of 64 header bytes, its mapping pairs, and `slack` bytes.
Bytes Attribute(const Bytes& pairs, uint32_t slack = 0) {
    Bytes a(64, 0);
    a[ntfs::attr::kNonResident] = 1;
    ntfs::Put<uint16_t>(a.data(), ntfs::attr::kPairsOffset, 64);
    a.insert(a.end(), pairs.begin(), pairs.end());
    a.resize(a.size() + slack, 0);
    // Written last, because the length has to cover the pairs and the slack. The default of no
    // slack matters: a zero byte after the pairs would read as a terminator.
    ntfs::Put<uint32_t>(a.data(), ntfs::attr::kLength, static_cast<uint32_t>(a.size()));
    return a;
}

struct PairRun {
    uint32_t lcn;
    uint32_t length;
    bool operator==(const PairRun&) const = default;
};

// The runs read until the end or the damage, and the last step.
PairsStep ReadAll(const Bytes& attribute, uint64_t clusters, std::vector<PairRun>& runs) {
    ntfs::MappingPairsReader reader(clusters, attribute.data());
    PairRun run{};
    for (;;) {
        const PairsStep step = reader.Next(run.lcn, run.length);
        // Damage and the end both stop the loop, and the runs read before it stay in the list, so
        // a case can expect runs and kCorrupt together.
        if (step != PairsStep::kRun) {
            return step;
        }
        runs.push_back(run);
    }
}

TEST(NtfsMappingPairs, ReaderAnswersEachCase) {
    struct Case {
        const char* what;
        Bytes pairs;
        PairsStep last;
        std::vector<PairRun> runs;
    };
    // The volume has 100 clusters. The base starts at 1, so offset 0x20 gives LCN 32 and leaves
    // base 33; offset 0xDF (-33) then lands on LCN -1, a hole. Offset 0x63 is LCN 99, where 2
    // clusters end at 101. From the start, 0xFE (-2) gives LCN -2. The two five-byte offsets,
    // -2^32 and 2^32 + 5, would pass as 0 and 5 if cut to 32 bits. Header 0x31 asks for four bytes
    // where two are left.
    const std::vector<Case> cases = {
        {"run, hole, run",
         {0x11, 0x02, 0x20, 0x01, 0x03, 0x11, 0x01, 0x04, 0x00},
         PairsStep::kEnd,
         {{32, 2}, {ntfs::kNoLcn, 3}, {36, 1}}},
        {"offset to LCN -1 is a hole",
         {0x11, 0x02, 0x20, 0x11, 0x01, 0xDF, 0x00},
         PairsStep::kEnd,
         {{32, 2}, {ntfs::kNoLcn, 1}}},
        {"run past the volume", {0x11, 0x02, 0x63, 0x00}, PairsStep::kCorrupt, {}},
        {"length 0", {0x11, 0x00, 0x05, 0x00}, PairsStep::kCorrupt, {}},
        {"negative length", {0x11, 0xFF, 0x05, 0x00}, PairsStep::kCorrupt, {}},
        {"LCN below -1", {0x11, 0x01, 0xFE, 0x00}, PairsStep::kCorrupt, {}},
        {"five-byte -2^32 offset",
         {0x11, 0x01, 0x10, 0x51, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00},
         PairsStep::kCorrupt,
         {{16, 1}}},
        {"sign byte 0x01",
         {0x51, 0x01, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00},
         PairsStep::kCorrupt,
         {}},
        {"no terminator", {0x11, 0x01, 0x05}, PairsStep::kCorrupt, {}},
        {"fields past the record", {0x31, 0x01, 0x05}, PairsStep::kCorrupt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PairRun> runs;
        EXPECT_EQ(ReadAll(Attribute(c.pairs), 100, runs), c.last);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(NtfsMappingPairs, PairsPastTheRecordLengthAreCorrupt) {
    Bytes a = Attribute({0x00});
    ntfs::Put<uint16_t>(a.data(), ntfs::attr::kPairsOffset, 66);
    ntfs::MappingPairsReader reader(100, a.data());
    EXPECT_TRUE(reader.Corrupt());
    uint32_t lcn = 0;
    uint32_t length = 0;
    EXPECT_EQ(reader.Next(lcn, length), PairsStep::kCorrupt);
}

TEST(NtfsMappingPairs, CountingReaderCountsClustersAtEachSize) {
    // VCNs 0-2 at 10, a hole of 2, VCNs 5-6 at 50.
    const Bytes a = Attribute({0x11, 0x03, 0x0B, 0x01, 0x02, 0x11, 0x02, 0x28, 0x00});
    ntfs::CountingPairsReader reader(1000, a.data());
    uint32_t lcn = 0;
    uint32_t length = 0;
    // The counts build up in Next, so they are whole only once the reader has reached the end.
    while (reader.Next(lcn, length) == PairsStep::kRun) {
    }
    // 3 + 2 + 2: the hole moves the VCN on but touches no cluster by itself.
    EXPECT_EQ(reader.Vcn(), 7u);
    EXPECT_EQ(reader.Clusters(0), 5u);  // 0 1 2 5 6
    EXPECT_EQ(reader.Clusters(1), 4u);  // pairs of VCNs 0-1, 2-3, 4-5, 6-7
    EXPECT_EQ(reader.Clusters(7), 1u);
}

TEST(NtfsMappingPairs, WriterMergesAndKeepsItsLimit) {
    ntfs::MappingPairsWriter writer;
    ASSERT_TRUE(writer.Add(100, 2));
    ASSERT_TRUE(writer.Add(102, 3));  // continues: one run of 5
    ASSERT_TRUE(writer.Add(ntfs::kNoLcn, 1));
    ASSERT_TRUE(writer.Add(ntfs::kNoLcn, 1));
    ASSERT_TRUE(writer.Add(36, 1));
    uint32_t size = 0;
    ASSERT_TRUE(writer.Finish(size));
    // 0x64 is LCN 100; the two holes became one of 2 clusters, and 0xC0 (-64) leads from 100 to
    // 36, since a hole leaves the previous LCN as it was.
    EXPECT_EQ(Bytes(writer.Data(), writer.Data() + size),
              (Bytes{0x11, 0x05, 0x64, 0x01, 0x02, 0x11, 0x01, 0xC0, 0x00}));

    // Six bytes hold one three-byte run and its terminator, not a second run.
    ntfs::MappingPairsWriter limited(6);
    ASSERT_TRUE(limited.Add(100, 2));
    ASSERT_TRUE(limited.Add(200, 2));
    // Making room flushes the run at 200, whose three bytes and a terminator would bring the
    // encoding to 7 bytes.
    EXPECT_FALSE(limited.Add(300, 2));
    // The refused flush left the run at 200 pending, so Finish meets the same limit.
    EXPECT_FALSE(limited.Finish(size));
    EXPECT_EQ(Bytes(limited.Data(), limited.Data() + 4), (Bytes{0x11, 0x02, 0x64, 0x00}));
}

TEST(NtfsMappingPairs, RunTableRefusesMisuseAndEndsPast32Bits) {
    using Refusal = ntfs::RunTable::AddRefusal;
    ntfs::RunTable table;
    EXPECT_EQ(table.Add(0, 10, 4), Refusal::kNone);
    EXPECT_EQ(table.Add(4, 14, 2), Refusal::kNone);  // continues the first run
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Add(5, 40, 1), Refusal::kMisuse);  // not at the end VCN
    EXPECT_EQ(table.Add(6, 40, 0), Refusal::kMisuse);
    EXPECT_EQ(table.Add(6, 0xFFFFFFF0u, 0x10), Refusal::kPast32Bits);
    // VCN 6 is still the end because the refusals changed nothing.
    EXPECT_EQ(table.Add(6, 100, 3), Refusal::kNone);
    uint32_t lcn = 0;
    uint32_t rest = 0;
    // VCN 7 is the second cluster of the run at VCN 6: LCN 100 + 1, with VCNs 7 and 8 left.
    table.Lookup(7, lcn, rest);
    EXPECT_EQ(lcn, 101u);
    EXPECT_EQ(rest, 2u);
    table.Lookup(9, lcn, rest);
    EXPECT_EQ(lcn, ntfs::kNoLcn);
    EXPECT_EQ(rest, 0u);
    ASSERT_TRUE(table.Sort());
    EXPECT_FALSE(table.Sort());
    // LCN 12 is 2 past the run at LCN 10; LCN 102 is 2 past LCN 100, so VCN 6 + 2. LCN 50 lies in
    // no run.
    EXPECT_EQ(table.ReverseLookup(12), 2u);
    EXPECT_EQ(table.ReverseLookup(102), 8u);
    EXPECT_EQ(table.ReverseLookup(50), ntfs::kNoLcn);
    // 9 is the end VCN, so only the sort can cause this refusal.
    EXPECT_EQ(table.Add(9, 200, 1), Refusal::kMisuse);  // sorted
}

}  // namespace CORVALEN_UNIT
}  // namespace
