// Streams growing and shrinking by clusters on a volume whose free space is fragmented (ntfs-3g
// filled it, then every other file went): the bytes ntfs-3g reads, the runs ntfsinfo dumps,
// and the ntfs-3g checkers, after each sequence of size changes and writes by record number.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "file/driver_hold.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

// Gives one string per attribute in the order of the dump, so two lists compare element by element
// and a mismatch prints as text. The same attributes in another order count as a difference.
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
    // Selects which fields are read: a size change uses offset alone, so the cases give 0 for its
    // count and fill.
    bool write;
    uint64_t offset;  // the new size for a size change
    uint32_t count;
    char fill;
};

struct GrowthCase {
    // Becomes the last part of the gtest name through the lambda below, so it must be unique in
    // the suite and hold only letters, digits and underscores.
    const char* name;
    std::vector<Step> steps;
    size_t minimumRuns;  // runs the stream must have at the end (fragmented free space)
};

// Each case gets its own freshly filled image, because SetUp runs before every test; the size
// changes of one case cannot alter the free space that another starts from.
class NtfsGrowthTest : public ::testing::TestWithParam<GrowthCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        // 16 MiB in clusters of 4096 bytes is 4096 clusters. The data file of 30000 bytes takes 8
        // of them, and a small file of 4000 bytes takes one, so removing the odd-numbered files
        // leaves 150 one-cluster holes.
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
        // The script's standard output should be the record number that stat prints last. If no
        // number can be read, dataRecord ends up 0 and the assertion below shows the output.
        std::istringstream in(out);
        in >> dataRecord;
        ASSERT_GT(dataRecord, 0u) << out;
    }

    // Reads the unnamed $DATA stream through the image helper. It returns a value, so it cannot
    // use a fatal assertion: a failed read is recorded and the caller goes on with whatever bytes
    // it got.
    std::string Cat(uint64_t record) {
        std::string bytes;
        EXPECT_TRUE(image->Cat(record, ntfs::kData, {}, bytes));
        return bytes;
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t dataRecord = 0;
};

// Keeps the string expected as a model of the stream and applies each step to both. The volume is
// then examined from three sides: the bytes, the attribute lists as two readers see them, and the
// consistency check.
TEST_P(NtfsGrowthTest, TheBytesAndRunsAreAsWrittenAndTheVolumeStaysClean) {
    std::string expected = Cat(dataRecord);
    ASSERT_EQ(expected.size(), 30000u);
    {
        // Declaration order matters in this block: the stream handle is destroyed first, then the
        // file record, the driver and the device. The volume is therefore closed before Cat reads
        // the image below.
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        ASSERT_TRUE(stream);
        for (const Step& step : GetParam().steps) {
            if (step.write) {
                const std::string bytes(step.count, step.fill);
                // A short write would leave the model and the stream apart and make the later
                // checks meaningless, so anything but the full count ends the test.
                ASSERT_EQ(stream->Write(step.offset, step.count, bytes.data()), step.count);
                // A write that starts past the end leaves a gap that must read as zeros. With size
                // 200000 and 5000 bytes written at 300000, the model becomes 305000 bytes, with
                // zeros from 200000 to 299999.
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
    // The comparison sits inside EXPECT_TRUE so that a mismatch prints the short message and not
    // two strings of many thousand bytes.
    EXPECT_TRUE(got == expected) << "ntfscat differs";
    {
        // A second mount makes the driver's list come from what is on the disk, not from state
        // that the first mount held in memory.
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
            // The allocation must be the size rounded up to whole clusters, with none left over
            // from a shrink: 305000 bytes need 75 clusters, which is 307200 bytes, and 29000 bytes
            // need 8, which is 32768.
            EXPECT_EQ(a.allocatedSize, (expected.size() + 4095) / 4096 * 4096);
            EXPECT_LE(a.initializedSize, a.dataSize);
        }
    }
    EXPECT_GE(runs, GetParam().minimumRuns);
    NtfsTesting::ExpectConsistent(*image);
}

// Shrinking to 4097 leaves one live byte in the second cluster, so the growth to 90000 shows
// whether the rest of that cluster reads as zeros. Shrinking from 30000 to 29000 frees nothing,
// since both sizes take 8 clusters. Writing 3000 bytes at 10000 into an empty stream gives 13000
// bytes in 4 clusters. The last case grows to 180000 bytes, 44 clusters, and drops back to 13.
INSTANTIATE_TEST_SUITE_P(
    Sequences, NtfsGrowthTest,
    ::testing::Values(
        GrowthCase{
            "GrowThenWritePastTheEnd", {{false, 200000, 0, 0}, {true, 300000, 5000, 'w'}}, 5},
        GrowthCase{
            "ShrinkThenGrowReadsZerosWhereDataWas", {{false, 4097, 0, 0}, {false, 90000, 0, 0}}, 2},
        GrowthCase{"ShrinkToNothingThenWrite", {{false, 0, 0, 0}, {true, 10000, 3000, 'z'}}, 1},
        GrowthCase{"ShrinkWithinACluster", {{false, 29000, 0, 0}}, 1},
        GrowthCase{"WriteGrowsThenShrinkDropsRuns",
                   {{true, 30000, 150000, 'a'}, {false, 50000, 0, 0}},
                   2}),
    [](const ::testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.name); });

class NtfsFullVolumeTest : public ::testing::Test {
protected:
    // ntfs-3g writes a file of 5000 bytes, then, with fillRest, a filler that takes the rest of
    // the volume; the file's record number and bytes are kept.
    void MakeDataFile(NtfsImage& image, bool fillRest) {
        std::string out;
        // The filler asks for far more than the 8 MiB volumes used here, so head fails when the
        // space runs out; "|| true" lets the script go on to stat. The data file is written first
        // and so has its clusters already.
        ASSERT_EQ(image.Fill(std::string("head -c 5000 /dev/urandom > data\n") +
                                 (fillRest ? "head -c 100000000 /dev/zero > filler 2>/dev/null "
                                             "|| true\n"
                                           : "") +
                                 "stat -c %i data\n",
                             &out),
                  0)
            << out;
        std::istringstream(out) >> record;
        ASSERT_GT(record, 0u);
        ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, before));
    }

    uint64_t record = 0;
    std::string before;
};

// Asks for 1 GiB on an 8 MiB volume. The growth is expected to stop short and report the size
// reached, and to leave the volume with no free cluster.
TEST_F(NtfsFullVolumeTest, GrowthStopsWhereTheClustersRunOut) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    NtfsImage image(8 << 20, "-c 4096");
    ASSERT_NO_FATAL_FAILURE(MakeDataFile(image, true));
    std::string out;
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        uint64_t capacity = 0, free = 0, available = 0;
        // Free space has to be read before the growth, because the size reached is checked against
        // it.
        driver->GetSpace(capacity, free, available);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        const uint64_t reached = stream->SetSize(uint64_t{1} << 30, true);
        EXPECT_LT(reached, uint64_t{1} << 30);
        // The 5000 bytes already own two clusters, 8192 bytes, so the stream can reach that much
        // plus all that was free.
        EXPECT_EQ(reached, 8192 + free);
        driver->GetSpace(capacity, free, available);
        EXPECT_EQ(free, 0u);
    }
    std::string after;
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, after));
    EXPECT_EQ(after.substr(0, before.size()), before);
    // The part added by the growth must hold zeros and nothing that was in those clusters earlier;
    // npos means that no other byte was found after the original data.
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

// Goes through the general file interface, where a size that cannot be had is an error on the file
// object and the old size stays. The test above, which calls SetSize on the attribute, expects a
// partial growth.
TEST_F(NtfsFullVolumeTest, ASizeTheVolumeHasNoRoomForIsRefusedAndTheFileKeepsItsSize) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    NtfsImage image(8 << 20, "-c 4096");
    ASSERT_NO_FATAL_FAILURE(MakeDataFile(image, false));
    {
        auto device = image.OpenDevice();
        Common::Error refusal;
        // Sectors are numbered from 0, so the last sector plus one is the number of sectors on the
        // device.
        FileSystemDriver* driver = ntfs::NTFSDriver::TryOpen(
            device.get(), 0, device->GetLastSector() + 1, nullptr, &refusal);
        ASSERT_NE(driver, nullptr) << std::hex << refusal.GetCode();
        // Declared before root and file, so it outlives both of them.
        DriverHold hold(*driver);
        std::unique_ptr<rio_dir> root(driver->OpenRoot());
        ASSERT_NE(root, nullptr);
        std::unique_ptr<rio_file> file(root->open_read_write(u"data"));
        ASSERT_NE(file, nullptr);
        file->truncate(int64_t{1} << 30);
        EXPECT_EQ(file->last_error().GetCode(), file_error::disk_full);
        file->clear_error();
        EXPECT_EQ(file->size(), static_cast<int64_t>(before.size()));
        // The file goes before its directory, and both go before hold ends with the block. The
        // image is read again after that.
        file.reset();
        root.reset();
    }
    std::string after;
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, after));
    EXPECT_TRUE(after == before);
    NtfsTesting::ExpectConsistent(image);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Starts from a file of 13 bytes, small enough to be stored inside its file record. printf adds no
// newline, so the value is exactly the text given.
class NtfsConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(8 << 20, "-c 4096");
        std::string out;
        ASSERT_EQ(image->Fill("printf 'a small value' > tiny\nstat -c %i tiny\n", &out), 0) << out;
        std::istringstream(out) >> tinyRecord;
        ASSERT_GT(tinyRecord, 0u);
    }
    std::unique_ptr<NtfsImage> image;
    uint64_t tinyRecord = 0;
};

// Writes 6000 bytes at 9000 into the 13-byte value. The result of 15000 bytes cannot stay in the
// record, and the gap from byte 13 to 8999 must read as zeros.
TEST_F(NtfsConversionTest, AResidentValueWrittenPastItsRecordMovesToClusters) {
    std::string expected = "a small value";
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(tinyRecord);
        ntfs::AttributeHandle value(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        ASSERT_TRUE(value && value->IsResident());
        const std::string tail(6000, 'T');
        ASSERT_EQ(value->Write(9000, 6000, tail.data()), 6000u);
        expected.resize(9000, '\0');
        expected += tail;
        EXPECT_FALSE(value->IsResident());
        EXPECT_EQ(value->GetDataSize(), expected.size());
    }
    std::string got;
    ASSERT_TRUE(image->Cat(tinyRecord, ntfs::kData, {}, got));
    EXPECT_TRUE(got == expected);
    for (const NtfsTesting::DumpedAttribute& a : image->Attributes(tinyRecord)) {
        if (a.type == ntfs::kData) {
            EXPECT_FALSE(a.resident);
            // 15000 bytes round up to four clusters of 4096.
            EXPECT_EQ(a.allocatedSize, 16384u);
        }
    }
    NtfsTesting::ExpectConsistent(*image);
}

// A resident record of type $DATA with the name and value given.
std::vector<uint8_t> ResidentRecord(const std::u16string& name, const std::string& value) {
    // The name follows the 24-byte header and the value follows the name with no padding; the
    // total alone is rounded up to 8. For "x" and "one" the value starts at 26 and ends at 29, so
    // the record has 32 bytes.
    const uint32_t valueOffset = 24 + 2 * static_cast<uint32_t>(name.size());
    std::vector<uint8_t> h((valueOffset + value.size() + 7) & ~size_t{7}, 0);
    ntfs::Put<uint32_t>(h.data(), ntfs::attr::kType, ntfs::kData);
    ntfs::Put<uint32_t>(h.data(), ntfs::attr::kLength, static_cast<uint32_t>(h.size()));
    h[ntfs::attr::kNameLength] = static_cast<uint8_t>(name.size());
    ntfs::Put<uint16_t>(h.data(), ntfs::attr::kNameOffset, 24);
    // A number other than zero, so the test can tell that the converted record carries it over.
    ntfs::Put<uint16_t>(h.data(), ntfs::attr::kInstance, 7);
    std::memcpy(h.data() + 24, name.data(), 2 * name.size());
    ntfs::Put<uint32_t>(h.data(), ntfs::attr::kValueLength, static_cast<uint32_t>(value.size()));
    ntfs::Put<uint16_t>(h.data(), ntfs::attr::kValueOffset, static_cast<uint16_t>(valueOffset));
    std::memcpy(h.data() + valueOffset, value.data(), value.size());
    return h;
}

// The cases pin down the layout. The run list starts after the name, rounded up to 4: "abc" ends
// at 70 and gives 72, "x" ends at 66 and gives 68. The highest VCN is the cluster count less one,
// so 5000 bytes in two clusters give 1, and an empty value with no clusters gives all ones.
TEST_F(NtfsConversionTest, TheNonResidentFormOfAResidentRecord) {
    struct Case {
        std::u16string name;
        std::string value;
        uint32_t pairsOffset;
        uint64_t highestVcn;
        uint64_t allocated;
    };
    const Case cases[] = {
        {u"", "", 64, ~uint64_t{0}, 0},
        {u"abc", "", 72, ~uint64_t{0}, 0},
        {u"abc", std::string(5000, 'v'), 72, 1, 8192},
        {u"x", "one", 68, 0, 4096},
    };
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.size());
        const std::vector<uint8_t> h = ResidentRecord(c.name, c.value);
        // For a value that is not empty this takes clusters from the volume, though no file record
        // refers to them; they are given back at the end of the loop.
        std::vector<uint8_t> r = driver->MakeNonResidentRecord(h.data());
        const uint8_t* p = r.data();
        ASSERT_EQ(r.size() % 8, 0u);
        EXPECT_EQ(ntfs::Get<uint32_t>(p, ntfs::attr::kLength), r.size());
        EXPECT_EQ(p[ntfs::attr::kNonResident], 1);
        EXPECT_EQ(ntfs::Get<uint16_t>(p, ntfs::attr::kNameOffset), 64);
        EXPECT_EQ(ntfs::Get<uint16_t>(p, ntfs::attr::kInstance), 7);
        EXPECT_EQ(ntfs::Get<uint16_t>(p, ntfs::attr::kPairsOffset), c.pairsOffset);
        EXPECT_EQ(ntfs::Get<uint64_t>(p, ntfs::attr::kHighestVcn), c.highestVcn);
        EXPECT_EQ(ntfs::Get<uint64_t>(p, ntfs::attr::kAllocatedSize), c.allocated);
        EXPECT_EQ(ntfs::Get<uint64_t>(p, ntfs::attr::kDataSize), c.value.size());
        EXPECT_EQ(ntfs::Get<uint64_t>(p, ntfs::attr::kInitializedSize), c.value.size());
        EXPECT_EQ(std::memcmp(p + 64, c.name.data(), 2 * c.name.size()), 0);
        for (uint32_t i = 35; i < 40; ++i) {
            EXPECT_EQ(p[i], 0) << i;
        }
        // Padding between the name and the run list: bytes 70 and 71 for "abc", 66 and 67 for "x",
        // and none for the empty name.
        for (uint32_t i = 64 + 2 * static_cast<uint32_t>(c.name.size()); i < c.pairsOffset; ++i) {
            EXPECT_EQ(p[i], 0) << i;
        }
        const uint32_t pairs = c.pairsOffset;
        ntfs::RunList runs = ntfs::RunList::Decode(
            p + pairs, static_cast<uint32_t>(r.size()) - pairs, 0, c.highestVcn);
        // What follows the encoded runs, up to the record's length rounded to 8, is padding too
        // and must not carry stray bytes.
        for (size_t i = pairs + runs.EncodedSize(); i < r.size(); ++i) {
            EXPECT_EQ(p[i], 0) << i;
        }
        // Hands back the clusters that the conversion took, so the next case starts with the same
        // free space.
        runs.FreeClusters(*driver);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

TEST(NtfsRecordFullTest, GrowthBeyondWhatTheRecordHoldsGivesTheClustersBack) {
    // 600 holes of one cluster: more runs than one file record holds, and a growth that may
    // not make room by moving attributes out.
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    NtfsImage image(16 << 20, "-c 1024");
    const uint64_t record = NtfsTesting::FillFragmented(image, 3000, 1200, 1000);
    ASSERT_GT(record, 0u);
    std::string out;
    std::string before;
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, before));
    uint32_t code = 0;
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        // The code is kept outside the block and checked after the driver is gone, so the file can
        // be read back even when the growth fails in an unexpected way.
        code = CodeOf([&] { (void)stream->SetSize(uint64_t{8} << 20, false); });
    }
    std::string after;
    ASSERT_TRUE(image.Cat(record, ntfs::kData, {}, after));
    EXPECT_EQ(code, 0x40004u);
    // The runs that did fit stay; no cluster is marked in use without a record using it
    // (ntfsresize's accounting below).
    EXPECT_EQ(after.substr(0, before.size()), before);
    // Whatever length the stream was left with, the bytes beyond the original data must be zeros.
    EXPECT_EQ(after.find_first_not_of('\0', before.size()), std::string::npos);
    EXPECT_EQ(image.Fix(&out), 0) << out;
    ASSERT_EQ(image.Fill("rm filler\n", &out), 0) << out;
    NtfsTesting::ExpectConsistent(image);
}

}  // namespace CORVALEN_UNIT
}  // namespace
