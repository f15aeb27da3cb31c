// Writes by record number checked by the ntfs-3g tools: stream bytes, the gap above an
// initialized size, resident values, new attributes, clusters and records taken and given
// back; a device refusing writes; "DMNT" on the exit path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "file/testing/counting_disk.h"
#include "file/volume_driver_cache.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

class NtfsWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("ntfsfallocate");
        image = std::make_unique<NtfsImage>(32 << 20, "-c 4096");
        std::string out;
        ASSERT_EQ(image->Fill("head -c 30000 /dev/urandom > data\n"
                              "printf 'tiny value' > tiny\n"
                              "touch gap\n"
                              "stat -c %i data tiny gap\n",
                              &out),
                  0)
            << out;
        std::istringstream in(out);
        in >> dataRecord >> tinyRecord >> gapRecord;
        ASSERT_EQ(
            TestSupport::Shell("ntfsfallocate -l 65536 '" + image->path() + "' gap 2>&1", &out), 0)
            << out;
    }

    std::string Cat(uint64_t record, const std::string& name = {}) {
        std::string bytes;
        EXPECT_TRUE(image->Cat(record, ntfs::kData, name, bytes));
        return bytes;
    }
    void ExpectConsistent() { NtfsTesting::ExpectConsistent(*image); }

    std::unique_ptr<NtfsImage> image;
    uint64_t dataRecord = 0, tinyRecord = 0, gapRecord = 0;
};

TEST_F(NtfsWriteTest, StreamAndResidentBytesReachTheVolume) {
    std::string data = Cat(dataRecord);
    std::string tiny = Cat(tinyRecord);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        const std::string patch(5000, 'P');
        ASSERT_EQ(stream->Write(4000, 5000, patch.data()), 5000u);  // crosses clusters
        data.replace(4000, 5000, patch);
        ASSERT_EQ(stream->Write(0, 10, nullptr), 10u);
        data.replace(0, 10, std::string(10, '\0'));

        ntfs::FileRecordHandle small = driver->OpenFileRecord(tinyRecord);
        ntfs::AttributeHandle value(small->FindAttribute(ntfs::kData, 0, {}), true, small.get());
        ASSERT_EQ(value->Write(5, 3, "XYZ"), 3u);
        tiny.replace(5, 3, "XYZ");
        // Growing a resident value where its record has room.
        ASSERT_EQ(value->Write(tiny.size() + 4, 6, "grown!"), 6u);
        tiny += std::string(4, '\0') + "grown!";
    }
    EXPECT_TRUE(Cat(dataRecord) == data);
    EXPECT_EQ(Cat(tinyRecord), tiny);
    ExpectConsistent();
}

TEST_F(NtfsWriteTest, BytesAboveTheInitializedSizeReadAsZeros) {
    std::string want(65536, '\0');
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(gapRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        auto* plain = static_cast<ntfs::NonresAttribute*>(stream.get());
        ASSERT_EQ(plain->GetInitializedSize(), 0u);
        ASSERT_EQ(stream->Write(20000, 100, std::string(100, 'g').data()), 100u);
        want.replace(20000, 100, std::string(100, 'g'));
        EXPECT_EQ(plain->GetInitializedSize(), 20100u);
        std::string read(65536, 'x');
        EXPECT_EQ(stream->Read(0, 65536, read.data()), 65536u);
        EXPECT_TRUE(read == want);
    }
    EXPECT_TRUE(Cat(gapRecord) == want);
    ExpectConsistent();
}

TEST_F(NtfsWriteTest, AWriteTouchingARunWithoutClustersIsRefusedWhole) {
    // The data stream's mapping pairs rewritten on disk: its first six clusters where they
    // were, the last two without clusters (an unallocated run; the attribute is not marked
    // sparse).
    const std::string data = Cat(dataRecord);
    ASSERT_EQ(data.size(), 30000u);
    uint64_t pairsAt = 0;
    int64_t lcn = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        const uint8_t* header = stream->GetRecordHeader();
        const auto& runs = static_cast<ntfs::NonresAttribute*>(stream.get())->runs();
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs.runs()[0].length, 8u);
        lcn = runs.runs()[0].lcn;
        ASSERT_LT(lcn, 0x8000);
        const uint16_t pairs = ntfs::Get<uint16_t>(header, ntfs::attr::kPairsOffset);
        ASSERT_GE(ntfs::Get<uint32_t>(header, ntfs::attr::kLength) - pairs, 7u);
        const uint64_t inRecord = static_cast<uint64_t>(header - file->GetRecordData()) + pairs;
        ASSERT_LT(inRecord % 512 + 7, 510u);  // clear of the stride's update-sequence bytes
        pairsAt = driver->mft_cluster() * driver->bytes_per_cluster() +
                  dataRecord * driver->bytes_per_record() + inRecord;
    }
    image->Patch(pairsAt, std::string{'\x21', '\x06', static_cast<char>(lcn & 0xFF),
                                      static_cast<char>(lcn >> 8), '\x01', '\x02', '\x00'});
    std::string expected = data.substr(0, 6 * 4096) + std::string(30000 - 6 * 4096, '\0');
    ASSERT_TRUE(Cat(dataRecord) == expected) << "the patch missed the mapping pairs";
    struct Case {
        uint64_t offset;
        uint32_t count;
        bool refused;
    };
    // A write reaching into the run without clusters changes nothing, not even its part in
    // the clusters before it.
    for (const Case& c : {Case{0, 4, false}, Case{20000, 300, false}, Case{24000, 1000, true},
                          Case{25000, 100, true}, Case{29000, 1000, true}}) {
        SCOPED_TRACE("write " + std::to_string(c.offset) + " + " + std::to_string(c.count));
        const std::string before = image->Bytes();
        {
            auto device = image->OpenDevice();
            auto driver = NtfsImage::Mount(*device);
            ASSERT_NE(driver, nullptr);
            ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
            ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
            const std::string bytes(c.count, 'w');
            uint32_t written = 0;
            EXPECT_EQ(CodeOf([&] { written = stream->Write(c.offset, c.count, bytes.data()); }),
                      c.refused ? 0x4000du : 0u);
            if (!c.refused) {
                EXPECT_EQ(written, c.count);
                expected.replace(c.offset, c.count, bytes);
            }
        }
        if (c.refused) {
            EXPECT_TRUE(image->Bytes() == before);
        }
        EXPECT_TRUE(Cat(dataRecord) == expected);
    }
}

TEST_F(NtfsWriteTest, NewResidentAttributeWhereTheRecordHasRoom) {
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(tinyRecord);
        ntfs::AttributeHandle added(file->CreateAttribute(ntfs::kData, u"side", true), true,
                                    file.get());
        ASSERT_TRUE(added);
        ASSERT_EQ(added->Write(0, 5, "hello"), 5u);
        // A type without a definition is refused.
        EXPECT_EQ(CodeOf([&] { (void)file->CreateAttribute(0x1234, {}, true); }), 0x4000eu);
    }
    EXPECT_EQ(Cat(tinyRecord, "side"), "hello");
    ExpectConsistent();
}

TEST_F(NtfsWriteTest, ClustersAndRecordsTakenAndGivenBack) {
    std::string clusterBitmap = Cat(ntfs::kBitmapRecord);
    std::string mftBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        uint64_t capacity = 0, freeBefore = 0, available = 0;
        driver->GetSpace(capacity, freeBefore, available);
        uint32_t obtained = 0;
        const std::vector<ntfs::Extent> extents = driver->AllocateClusters(40, &obtained);
        EXPECT_EQ(obtained, 40u);
        uint64_t freeDuring = 0;
        driver->GetSpace(capacity, freeDuring, available);
        EXPECT_EQ(freeDuring, freeBefore - 40 * driver->bytes_per_cluster());
        driver->cluster_allocator().FreeExtents(extents);
        ntfs::MftReference reference;
        {
            ntfs::BaseFileRecordImpl& created = driver->records().CreateRecord(reference);
            EXPECT_GE(reference.number(), 24u);
            EXPECT_TRUE(driver->mft().has_spare());
            driver->ReleaseFileRecord(created);  // no link: the record goes back at once
        }
    }
    EXPECT_TRUE(Cat(ntfs::kBitmapRecord) == clusterBitmap);
    std::string after;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, after));
    EXPECT_EQ(after, mftBitmap);
    ExpectConsistent();
}

TEST_F(NtfsWriteTest, ABitmapThatCallsRecordsInUseFreeYieldsNoRecord) {
    ASSERT_EQ(dataRecord, 64u);
    ASSERT_EQ(tinyRecord, 65u);
    // Records 24 to 63 marked taken, the three files' records marked free.
    uint64_t bitmapCluster = 0;
    for (const NtfsTesting::DumpedAttribute& a : image->Attributes(0)) {
        if (a.type == ntfs::kBitmap) {
            bitmapCluster = static_cast<uint64_t>(a.runs.at(0).lcn);
        }
    }
    ASSERT_NE(bitmapCluster, 0u);
    std::string bits;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, bits));
    bits.replace(3, 5, std::string(5, '\xFF'));
    bits[8] = static_cast<char>(bits[8] & ~0x07);
    image->Patch(bitmapCluster * 4096, bits.substr(0, 9));
    const std::string data = Cat(dataRecord);
    const std::string tiny = Cat(tinyRecord);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::MftReference reference;
        // The spare would be record 64 and the new record 65: both hold files.
        EXPECT_EQ(CodeOf([&] { (void)driver->records().CreateRecord(reference); }), 0x40004u);
        EXPECT_FALSE(driver->mft().has_spare());
    }
    EXPECT_TRUE(Cat(dataRecord) == data);
    EXPECT_EQ(Cat(tinyRecord), tiny);
}

TEST_F(NtfsWriteTest, DmntRetiresTheSpareBeforeItsFlush) {
    std::string mftBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ntfs::MftReference reference;
    driver->ReleaseFileRecord(driver->records().CreateRecord(reference));
    ASSERT_TRUE(driver->mft().has_spare());
    dmnt_request dmnt;
    driver->Control(&dmnt);
    EXPECT_FALSE(driver->mft().has_spare());
    // The driver is left alive, as the exit path leaves it: the device already holds a volume
    // the tools accept.
    std::string after;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, after));
    EXPECT_EQ(after, mftBitmap);
    ExpectConsistent();
}

TEST_F(NtfsWriteTest, TheExitFlushOfTheDriverCacheLeavesAVolumeTheToolsAccept) {
    std::string mftBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    std::string data = Cat(dataRecord);
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    {
        // Changes held in the block cache only: stream bytes and a spare record.
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        ASSERT_EQ(stream->Write(100, 4, "exit"), 4u);
        data.replace(100, 4, "exit");
        ntfs::MftReference reference;
        driver->ReleaseFileRecord(driver->records().CreateRecord(reference));
    }
    ASSERT_TRUE(driver->mft().has_spare());
    // The opener's cache owns the driver now; program exit flushes it and deletes nothing.
    constexpr uint32_t kHandle = 0x4E5446;
    ntfs::NTFSDriver* cached = driver.release();
    ASSERT_TRUE(VolumeDriverCache::Insert(kHandle, *cached));
    FileSystemDriver* found = VolumeDriverCache::Find(kHandle);
    ASSERT_EQ(found, cached);
    VolumeDriverCache::FlushAll();
    EXPECT_FALSE(cached->mft().has_spare());
    EXPECT_TRUE(Cat(dataRecord) == data);
    std::string after;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, after));
    EXPECT_EQ(after, mftBitmap);
    ExpectConsistent();
    // Still alive after the flush: its last release removes it from the cache and deletes it.
    found->Release();
    EXPECT_EQ(VolumeDriverCache::Find(kHandle), nullptr);
}

TEST_F(NtfsWriteTest, ADeviceRefusingWritesFailsAtTheFirstChange) {
    const std::string before = image->Bytes();
    auto image_device = image->OpenDevice();
    FileTesting::CountingDisk device(*image_device);
    device.FailRange(Fdisk::SimpleDisk::kWrite, 0, device.GetLastSector() + 1);
    {
        auto driver = NtfsImage::Mount(device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        EXPECT_EQ(CodeOf([&] { (void)stream->Write(0, 4, "abcd"); }), 0x4000cu);
    }
    EXPECT_TRUE(image->Bytes() == before);
}

TEST_F(NtfsWriteTest, ALogThatNeedsAResetIsNotWrittenOver) {
    // A restart page at the start of $LogFile: the volume was not closed cleanly.
    std::string log = Cat(ntfs::kLogFileRecord);
    ASSERT_GT(log.size(), 4096u);
    std::string out;
    ASSERT_EQ(TestSupport::Shell("ntfsinfo -i 2 -v '" + image->path() +
                                     "' | grep -A1 Runlist "
                                     "| tail -n 1",
                                 &out),
              0);
    std::istringstream in(out);
    std::string vcn, lcn;
    in >> vcn >> lcn;
    image->Patch(std::stoull(lcn, nullptr, 0) * 4096, "RSTR");
    const std::string before = image->Bytes();
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(dataRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        EXPECT_EQ(CodeOf([&] { (void)stream->Write(0, 4, "abcd"); }), 0x4000cu);
    }
    EXPECT_TRUE(image->Bytes() == before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
