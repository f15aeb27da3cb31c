// Mapping pairs as a codec table, and the edits of a run list.
#include "file/filesys/ntfs/ntfs_run_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "common/error.h"

namespace {
namespace CORVALEN_UNIT {

using NRun = ntfs::Run;
using ntfs::RunList;
using Bytes = std::vector<uint8_t>;
constexpr uint64_t kNoClusters = std::numeric_limits<uint64_t>::max();

uint32_t CodeOf(const Bytes& pairs, uint64_t first, uint64_t last) {
    try {
        (void)RunList::Decode(pairs.data(), static_cast<uint32_t>(pairs.size()), first, last);
    } catch (const Common::Error& e) {
        return e.GetCode();
    }
    return 0;
}

struct CodecCase {
    const char* what;
    Bytes pairs;
    uint64_t firstVcn;
    std::vector<NRun> runs;
};

TEST(NtfsRunList, DecodesAndReencodesEachCase) {
    const std::vector<CodecCase> cases = {
        {"one run", {0x21, 0x18, 0x34, 0x56, 0x00}, 0, {{0x5634, 0, 24}}},
        {"sparse between",
         {0x11, 0x04, 0x10, 0x01, 0x08, 0x11, 0x02, 0x05, 0x00},
         0,
         {{0x10, 0, 4}, {-1, 4, 8}, {0x15, 12, 2}}},
        {"negative delta",
         {0x21, 0x02, 0x00, 0x10, 0x11, 0x01, 0x80, 0x00},
         3,
         {{0x1000, 3, 2}, {0x1000 - 0x80, 5, 1}}},
        {"two-byte delta 0x80", {0x21, 0x01, 0x80, 0x00, 0x00}, 0, {{0x80, 0, 1}}},
        {"delta -0x81",
         {0x21, 0x01, 0x00, 0x10, 0x21, 0x01, 0x7F, 0xFF, 0x00},
         0,
         {{0x1000, 0, 1}, {0x1000 - 0x81, 1, 1}}},
        {"length 0x80", {0x12, 0x80, 0x00, 0x05, 0x00}, 0, {{5, 0, 0x80}}},
        {"five-byte lcn",
         {0x51, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00},
         0,
         {{0x80000000ll, 0, 1}}},
        {"empty list", {0x00}, 0, {}},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t last = c.runs.empty() ? kNoClusters : c.runs.back().end() - 1;
        RunList list = RunList::Decode(c.pairs.data(), static_cast<uint32_t>(c.pairs.size()),
                                       c.firstVcn, last);
        EXPECT_EQ(list.runs(), c.runs);
        EXPECT_EQ(list.EncodedSize(), c.pairs.size());
        Bytes out(list.EncodedSize() + 4, 0xEE);
        EXPECT_EQ(list.Encode(out.data()), c.pairs.size());
        out.resize(c.pairs.size());
        EXPECT_EQ(out, c.pairs);
    }
}

TEST(NtfsRunList, LongerFormsOfOtherSystemsStepByTheirHeader) {
    // Length 4 in two bytes, delta 0x10 in three: not the shortest forms, but valid.
    const Bytes pairs = {0x32, 0x04, 0x00, 0x10, 0x00, 0x00, 0x11, 0x02, 0x01, 0x00};
    RunList list = RunList::Decode(pairs.data(), static_cast<uint32_t>(pairs.size()), 0, 5);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.runs()[0], (ntfs::Run{0x10, 0, 4}));
    EXPECT_EQ(list.runs()[1], (ntfs::Run{0x11, 4, 2}));
    // The size is that of what Encode writes: the shortest form.
    Bytes out(16);
    EXPECT_EQ(list.EncodedSize(), list.Encode(out.data()));
    EXPECT_EQ(list.EncodedSize(), 7u);
}

TEST(NtfsRunList, RefusesBadArrays) {
    struct Bad {
        const char* what;
        Bytes pairs;
        uint64_t last;
    };
    const std::vector<Bad> cases = {
        {"one-byte length 0x80 is negative", {0x11, 0x80, 0x05, 0x00}, 0x7F},
        {"fifth byte 0x01", {0x51, 0x01, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00}, 0},
        {"lcn below 0", {0x11, 0x01, 0x05, 0x11, 0x01, 0xF0, 0x00}, 1},
        {"width 6", {0x61, 0x01, 0, 0, 0, 0, 0, 1, 0x00}, 0},
        {"no terminator", {0x11, 0x01, 0x05}, 0},
        {"fields past the end", {0x31, 0x01, 0x05}, 0},
        {"last vcn differs", {0x11, 0x04, 0x05, 0x00}, 4},
        {"empty without the no-cluster mark", {0x00}, 0},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodeOf(c.pairs, 0, c.last), 0x4000du);
    }
}

TEST(NtfsRunList, FiveByteValueWithOnlyTheSignByteIsMinusTwoToThe32) {
    const Bytes minus{0x00, 0x00, 0x00, 0x00, 0xFF};
    uint64_t value = 0;
    EXPECT_EQ(RunList::ReadValue(minus.data(), 5, (uint64_t{1} << 32) + 5, value), 0u);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(RunList::ReadValue(minus.data(), 5, 5, value), 3u);  // below 0
    // The same as the offset of a run after one at LCN 0x10: refused, not a run at 0x10.
    EXPECT_EQ(CodeOf({0x11, 0x01, 0x10, 0x51, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00}, 0, 1),
              0x4000du);
}

TEST(NtfsRunList, AppendMergesOnlyContinuations) {
    RunList list;
    list.Append(ntfs::Run{90, 77, 10});
    EXPECT_EQ(list.runs()[0].vcn, 0u);
    (void)list.EncodedSize();
    list.Append(ntfs::Run{100, 0, 4});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.runs()[0], (ntfs::Run{90, 0, 14}));
    list.Append(ntfs::Run{-1, 0, 3});
    list.Append(ntfs::Run{-1, 0, 2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.runs()[1], (ntfs::Run{-1, 14, 5}));
    list.Append(ntfs::Run{19, 0, 1});  // continues nothing after a sparse run
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.runs()[2], (ntfs::Run{19, 19, 1}));
    Bytes out(32);
    EXPECT_EQ(list.EncodedSize(), list.Encode(out.data()));
}

TEST(NtfsRunList, FromExtentsKeepsEveryExtent) {
    RunList list = RunList::FromExtents({{1000, 8}, {1008, 8}}, 16);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.runs()[0], (ntfs::Run{1000, 16, 8}));
    EXPECT_EQ(list.runs()[1], (ntfs::Run{1008, 24, 8}));
}

TEST(NtfsRunList, SplitAtCutsRuns) {
    RunList list = RunList::FromExtents({{100, 10}}, 0);
    list.Append(ntfs::Run{-1, 0, 10});
    RunList none = list.SplitAt(20);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(list.size(), 2u);

    RunList copy = list;
    RunList atStart = copy.SplitAt(10);
    EXPECT_EQ(copy.size(), 1u);
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_EQ(atStart.runs()[0], (ntfs::Run{-1, 10, 10}));

    RunList inSparse = list.SplitAt(15);
    EXPECT_EQ(list.Last(), (ntfs::Run{-1, 10, 5}));
    EXPECT_EQ(inSparse.runs()[0], (ntfs::Run{-1, 15, 5}));

    RunList inData = list.SplitAt(4);
    EXPECT_EQ(list.runs()[0], (ntfs::Run{100, 0, 4}));
    EXPECT_EQ(inData.runs()[0], (ntfs::Run{104, 4, 6}));
    EXPECT_EQ(inData.runs()[1], (ntfs::Run{-1, 10, 5}));
}

TEST(NtfsRunList, FindAndContains) {
    RunList list = RunList::FromExtents({{100, 4}, {200, 4}}, 8);
    EXPECT_FALSE(list.Contains(7));
    EXPECT_FALSE(list.Contains(16));
    EXPECT_EQ(list.Find(16), list.end());
    EXPECT_EQ(list.Find(11)->lcn, 100);
    EXPECT_EQ(list.Find(12)->lcn, 200);
}

}  // namespace CORVALEN_UNIT
}  // namespace
