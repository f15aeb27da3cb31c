// Streams growing and shrinking by clusters on a volume whose free space is fragmented (ntfs-3g
// filled it, then every other file went): the bytes ntfs-3g reads, the runs ntfsinfo dumps,
// and the ntfs-3g checkers, after each sequence of size changes and writes by record number.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

std::vector<std::string> Described(const std::vector<NtfsTesting::DumpedAttribute>& all) {
    std::vector<std::string> out;
    for (const NtfsTesting::DumpedAttribute& a : all) {
        out.push_back(NtfsTesting::Describe(a));
    }
    return out;
}

// One step on the stream: a size change (count 0 and no write) or a write of `count` bytes of
// `fill` at `offset`.
struct Step {
    bool write;
    uint64_t offset;  // the new size for a size change
    uint32_t count;
    char fill;
};

struct GrowthCase {
    const char* name;
    std::vector<Step> steps;
    size_t minimumRuns;  // runs the stream must have at the end (fragmented free space)
};

class NtfsGrowthTest : public ::testing::TestWithParam<GrowthCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(16 << 20, "-c 4096");
        std::string out;
        // One-cluster files, the rest of the volume filled, then every other small file
        // deleted: the free space comes in holes of one cluster.
        ASSERT_EQ(image->Fill("head -c 30000 /dev/urandom > data\n"
                              "for i in $(seq 1 300); do head -c 4000 /dev/zero > f$i; done\n"
                              "head -c 100000000 /dev/zero > filler 2>/dev/null || true\n"
                              "for i in $(seq 1 2 300); do rm f$i; done\n"
                              "stat -c %i data\n",
                              &out),
                  0)
            << out;
        std::istringstream in(out);
        in >> dataRecord;
        ASSERT_GT(dataRecord, 0u) << out;
    }

    std::string Cat(uint64_t record) {
        std::string bytes;
        EXPECT_TRUE(image->Cat(record, ntfs::kData, {}, bytes));
        return bytes;
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t dataRecord = 0;
};

TEST_P(NtfsGrowthTest, TheBytesAndRunsAreAsWrittenAndTheVolumeStaysClean) {
    std::string expected = Cat(dataRecord);
    ASSERT_EQ(expected.size(), 30000u);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        ASSERT_TRUE(stream);
        for (const Step& step : GetParam().steps) {
            if (step.write) {
                const std::string bytes(step.count, step.fill);
                ASSERT_EQ(stream->Write(step.offset, step.count, bytes.data()), step.count);
                if (expected.size() < step.offset + step.count) {
                    expected.resize(step.offset + step.count, '\0');
                }
                expected.replace(step.offset, step.count, bytes);
            } else {
                ASSERT_EQ(stream->SetSize(step.offset, true), step.offset);
                // Bytes a shrink dropped never come back: a later growth reads zeros.
                expected.resize(step.offset, '\0');
            }
            EXPECT_EQ(stream->GetDataSize(), expected.size());
        }
    }
    const std::string got = Cat(dataRecord);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "ntfscat differs";
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(Described(NtfsTesting::DriverAttributes(*driver, dataRecord)),
                  Described(image->Attributes(dataRecord)));
    }
    size_t runs = 0;
    for (const NtfsTesting::DumpedAttribute& a : image->Attributes(dataRecord)) {
        if (a.type == ntfs::kData) {
            runs += a.runs.size();
            EXPECT_EQ(a.allocatedSize, (expected.size() + 4095) / 4096 * 4096);
            EXPECT_LE(a.initializedSize, a.dataSize);
        }
    }
    EXPECT_GE(runs, GetParam().minimumRuns);
    NtfsTesting::ExpectConsistent(*image);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, NtfsGrowthTest,
    ::testing::Values(
        GrowthCase{"GrowThenWritePastTheEnd",
                   {{false, 200000, 0, 0}, {true, 300000, 5000, 'w'}},
                   5},
        GrowthCase{"ShrinkThenGrowReadsZerosWhereDataWas",
                   {{false, 4097, 0, 0}, {false, 90000, 0, 0}},
                   2},
        GrowthCase{"ShrinkToNothingThenWrite",
                   {{false, 0, 0, 0}, {true, 10000, 3000, 'z'}},
                   1},
        GrowthCase{"ShrinkWithinACluster", {{false, 29000, 0, 0}}, 1},
        GrowthCase{"WriteGrowsThenShrinkDropsRuns",
                   {{true, 30000, 150000, 'a'}, {false, 50000, 0, 0}},
                   2}),
    [](const ::testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.name); });

class NtfsFullVolumeTest : public ::testing::Test {};

TEST_F(NtfsFullVolumeTest, GrowthStopsWhereTheClustersRunOut) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    NtfsImage image(8 << 20, "-c 4096");
    std::string out;
    ASSERT_EQ(image.Fill("head -c 5000 /dev/urandom > data\n"
                         "head -c 100000000 /dev/zero > filler 2>/dev/null || true\n"
                         "stat -c %i data\n",
                         &out),
              0)
        << out;
    uint64_t record = 0;
    std::istringstream(out) >> record;
    ASSERT_GT(record, 0u);
    std::string before;
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, before));
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        uint64_t capacity = 0, free = 0, available = 0;
        driver->GetSpace(capacity, free, available);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        const uint64_t reached = stream->SetSize(uint64_t{1} << 30, true);
        EXPECT_LT(reached, uint64_t{1} << 30);
        EXPECT_EQ(reached, 8192 + free);
        driver->GetSpace(capacity, free, available);
        EXPECT_EQ(free, 0u);
    }
    std::string after;
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, after));
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.find_first_not_of('\0', before.size()), std::string::npos);
    // ntfsresize refuses to check a full volume; ntfsfix does.
    EXPECT_EQ(image.Fix(&out), 0) << out;
    {
        // Shrinking on the full volume gives every added cluster back.
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        EXPECT_EQ(stream->SetSize(before.size(), true), before.size());
    }
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, after));
    EXPECT_TRUE(after == before);
    EXPECT_EQ(image.Fix(&out), 0) << out;
    // With the filler gone ntfsresize checks the cluster accounting too.
    ASSERT_EQ(image.Fill("rm filler\n", &out), 0) << out;
    NtfsTesting::ExpectConsistent(image);
}

}  // namespace
