// The MFT record store on mkntfs images: which bytes a record write reaches ($MFTMirr for
// records 0 to 3 only), records that are never freed, retirement at the last release, sequence
// numbers across a retirement, the spare record, and a record number given back when the MFT
// cannot hold the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_mft.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

constexpr uint32_t kCluster = 4096;
constexpr uint32_t kRecord = 1024;
constexpr uint64_t kFirstFree = 27;

class NtfsMftTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfsfix");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(16 << 20, "-c 4096");
        // mkntfs fills the MFT's data up to record 26 ($Extend's files at 24 to 26); a file
        // made and removed through ntfs-3g leaves it grown to record 64, records 27 on free.
        std::string out;
        ASSERT_EQ(image->Fill("touch a && rm a", &out), 0) << out;
        const std::string boot = image->Bytes().substr(0, 512);
        mftOffset = ntfs::Get<uint64_t>(reinterpret_cast<const uint8_t*>(boot.data()),
                                        ntfs::boot::kMftCluster) *
                    kCluster;
        mirrorOffset = ntfs::Get<uint64_t>(reinterpret_cast<const uint8_t*>(boot.data()),
                                           ntfs::boot::kMftMirrCluster) *
                       kCluster;
    }

    // The byte ranges in which two images differ, as [first, last] pairs of 512-byte sectors.
    static std::vector<std::pair<uint64_t, uint64_t>> ChangedSectors(const std::string& a,
                                                                     const std::string& b) {
        std::vector<std::pair<uint64_t, uint64_t>> changed;
        for (uint64_t s = 0; s * 512 < a.size(); ++s) {
            if (a.compare(s * 512, 512, b, s * 512, 512) == 0) {
                continue;
            }
            if (!changed.empty() && changed.back().second + 1 == s) {
                changed.back().second = s;
            } else {
                changed.emplace_back(s, s);
            }
        }
        return changed;
    }

    // The record-bitmap bit of a record, read through the MFT's allocator.
    static bool Taken(ntfs::NTFSDriver& driver, uint64_t number) {
        uint8_t byte = 0;
        EXPECT_EQ(driver.mft().allocator().GetAttribute().Read(number / 8, 1, &byte), 1u);
        return (byte >> (number % 8) & 1) != 0;
    }

    // Frees a record held once: it is retired at once.
    static void Retire(ntfs::Mft& mft, const ntfs::MftReference& reference) {
        mft.FreeRecord(reference);
        mft.ReleaseRecordBuffer(reference);
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t mftOffset = 0;
    uint64_t mirrorOffset = 0;
};

TEST_F(NtfsMftTest, ARecordWriteReachesTheMirrorOnlyForTheFirstFour) {
    struct Case {
        uint64_t record;
        bool mirrored;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, false},
                         Case{5, false}}) {
        SCOPED_TRACE("record " + std::to_string(c.record));
        const std::string before = image->Bytes();
        {
            auto device = image->OpenDevice();
            auto driver = NtfsImage::Mount(*device);
            ASSERT_NE(driver, nullptr);
            (void)driver->GetRawRecord(c.record);
            driver->WriteFileRecord(c.record);
            driver->ReleaseRawRecord(ntfs::MftReference{static_cast<uint32_t>(c.record), 0, 0});
        }
        const std::string after = image->Bytes();
        // The update sequence number moved on, so the record's sectors differ; the mirror's
        // copy is the record as written.
        const uint64_t slot = mftOffset + c.record * kRecord;
        std::vector<std::pair<uint64_t, uint64_t>> expected = {
            {slot / 512, (slot + kRecord) / 512 - 1}};
        if (c.mirrored) {
            const uint64_t copy = mirrorOffset + c.record * kRecord;
            EXPECT_EQ(after.compare(copy, kRecord, after, slot, kRecord), 0);
            expected.emplace_back(copy / 512, (copy + kRecord) / 512 - 1);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(ChangedSectors(before, after), expected);
        NtfsTesting::ExpectConsistent(*image);
    }
}

TEST_F(NtfsMftTest, TheFirstSixteenRecordsAreNeverFreed) {
    const std::string before = image->Bytes();
    for (const uint32_t number : {0u, 3u, 5u, 12u, 15u}) {
        SCOPED_TRACE("record " + std::to_string(number));
        {
            auto device = image->OpenDevice();
            auto driver = NtfsImage::Mount(*device);
            ASSERT_NE(driver, nullptr);
            // Held (record 5 through the cache) or not: neither the record nor the bitmap moves.
            if (number == 5) {
                ntfs::FileRecordHandle root = driver->OpenFileRecord(number);
                driver->FreeFileRecord(root->GetReference());
            } else {
                driver->FreeFileRecord(ntfs::MftReference{number, 0, 0});
            }
            EXPECT_TRUE(Taken(*driver, number));
        }
        EXPECT_TRUE(image->Bytes() == before);
    }
}

TEST_F(NtfsMftTest, AHeldRecordIsRetiredAtItsLastRelease) {
    uint64_t number = 0;
    uint16_t sequence = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::Mft& mft = driver->mft();
        ntfs::MftReference reference;
        uint8_t* raw = mft.AllocateRecord(reference);
        ASSERT_NE(raw, nullptr);
        number = reference.number();
        sequence = reference.sequence;
        EXPECT_EQ(number, kFirstFree);
        EXPECT_EQ(driver->GetRawRecord(number), raw);  // a second holder
        mft.FreeRecord(reference);
        mft.ReleaseRecordBuffer(reference);
        // Still held: in use, its number taken.
        EXPECT_NE(ntfs::Get<uint16_t>(raw, ntfs::record::kFlags) & ntfs::record::kInUse, 0);
        EXPECT_TRUE(Taken(*driver, number));
        mft.ReleaseRecordBuffer(reference);
        EXPECT_FALSE(Taken(*driver, number));
        const uint8_t* again = driver->GetRawRecord(number);
        EXPECT_EQ(ntfs::Get<uint16_t>(again, ntfs::record::kFlags) & ntfs::record::kInUse, 0);
        EXPECT_EQ(ntfs::Get<uint16_t>(again, ntfs::record::kSequence),
                  static_cast<uint16_t>(sequence + 1));
        driver->ReleaseRawRecord(reference);
    }
    NtfsTesting::ExpectConsistent(*image);
}

TEST_F(NtfsMftTest, SequenceNumbersWrapToZeroThenStartAtOne) {
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::Mft& mft = driver->mft();
        ntfs::MftReference reference;
        uint8_t* raw = mft.AllocateRecord(reference);
        ASSERT_NE(raw, nullptr);
        const uint64_t number = reference.number();
        ntfs::Put<uint16_t>(raw, ntfs::record::kSequence, 0xFFFF);
        mft.FlushRecord(number);
        Retire(mft, reference);
        const uint8_t* retired = driver->GetRawRecord(number);
        EXPECT_EQ(ntfs::Get<uint16_t>(retired, ntfs::record::kSequence), 0);
        driver->ReleaseRawRecord(reference);
        // The number freed first is the next one taken; a new header turns sequence 0 into 1.
        ntfs::MftReference next;
        uint8_t* reused = mft.AllocateRecord(next);
        ASSERT_NE(reused, nullptr);
        EXPECT_EQ(next.number(), number);
        EXPECT_EQ(next.sequence, 1);
        EXPECT_EQ(ntfs::Get<uint16_t>(reused, ntfs::record::kSequence), 1);
        Retire(mft, next);
    }
    NtfsTesting::ExpectConsistent(*image);
}

TEST_F(NtfsMftTest, TheFirstNewRecordAlsoTakesTheSpare) {
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ntfs::Mft& mft = driver->mft();
    ASSERT_FALSE(mft.has_spare());
    ntfs::MftReference reference;
    uint8_t* raw = mft.NewRecord(reference, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(mft.has_spare());
    // The spare was made first: the record handed out lies after it; both numbers are taken.
    EXPECT_EQ(reference.number(), kFirstFree + 1);
    EXPECT_TRUE(Taken(*driver, kFirstFree));
    EXPECT_TRUE(Taken(*driver, kFirstFree + 1));
    // The MFT's own request gets the spare, which is made again at the next request.
    ntfs::MftReference forMft;
    uint8_t* spare = mft.NewRecord(forMft, &mft.base());
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(forMft.number(), kFirstFree);
    EXPECT_FALSE(mft.has_spare());
    for (const ntfs::MftReference& r : {reference, forMft}) {
        Retire(mft, r);
    }
    EXPECT_FALSE(Taken(*driver, kFirstFree));
    EXPECT_FALSE(Taken(*driver, kFirstFree + 1));
}

TEST_F(NtfsMftTest, ARecordBeyondTheMftsDataGrowsIt) {
    // Every free record inside the MFT's data taken; the next one grows the data by clusters,
    // and giving every record back leaves the bitmap as it was.
    std::string bitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, bitmap));
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::Mft& mft = driver->mft();
        uint64_t records = 0;
        {
            ntfs::AttributeHandle data(mft.base().FindAttribute(ntfs::kData, 0, {}), true,
                                       &mft.base());
            ASSERT_TRUE(data);
            records = data->GetDataSize() / kRecord;
        }
        ASSERT_GT(records, kFirstFree + 8);
        std::vector<ntfs::MftReference> taken;
        for (uint64_t n = kFirstFree; n < records; ++n) {
            ntfs::MftReference r;
            ASSERT_NE(mft.AllocateRecord(r), nullptr);
            EXPECT_EQ(r.number(), n);
            taken.push_back(r);
        }
        ntfs::MftReference beyond;
        ASSERT_NE(mft.AllocateRecord(beyond), nullptr);
        EXPECT_EQ(beyond.number(), records);
        EXPECT_TRUE(Taken(*driver, records));
        {
            ntfs::AttributeHandle data(mft.base().FindAttribute(ntfs::kData, 0, {}), true,
                                       &mft.base());
            EXPECT_GT(data->GetDataSize(), records * kRecord);
        }
        taken.push_back(beyond);
        for (const ntfs::MftReference& r : taken) {
            Retire(mft, r);
        }
    }
    std::string after;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, after));
    EXPECT_EQ(after, bitmap);
    NtfsTesting::ExpectConsistent(*image);
}

}  // namespace CORVALEN_UNIT
}  // namespace
