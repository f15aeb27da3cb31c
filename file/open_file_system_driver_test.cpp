// Recognising a volume's file system, the drivers cached for disk-administration volumes, and
// what a driver does with its device when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "common/file/posix_dir.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/open_file_system_driver.h"
#include "file/testing/bare_driver.h"
#include "file/testing/counting_disk.h"
#include "file/testing/image_device.h"
#include "file/testing/reporting_disk.h"
#include "file/testing/test_driver.h"
#include "file/volume_driver_cache.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using FileTesting::BareDriver;
using FileTesting::CountingDisk;

// Recognition entries that record the order they were asked in and answer as told.
std::vector<std::string> gAsked;
enum class Answer { kNull, kCommonError, kOtherException, kDriver };
Answer gAnswers[3];

template <int Slot>
FileSystemDriver* Recorder(Fdisk::SimpleDisk* device, uint64_t first, uint64_t count,
                           const void* bootSector, Common::Error*) {
    static const char* const names[] = {"fat", "ntfs", "ext2"};
    gAsked.push_back(names[Slot]);
    EXPECT_NE(bootSector, nullptr);
    switch (gAnswers[Slot]) {
        case Answer::kNull:
            return nullptr;
        case Answer::kCommonError:
            throw Common::Error(0x4654455300000200ull, file_error::corrupted);
        case Answer::kOtherException:
            throw std::runtime_error("not a file-system error");
        case Answer::kDriver:
            return new BareDriver(device, first, count);
    }
    return nullptr;
}

class OpenFileSystemDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        image = FileTesting::MakeImageDevice(box, "disk.img", 1 << 20);
        ASSERT_NE(image, nullptr);
        device = std::make_unique<CountingDisk>(*image);
        gAsked.clear();
        for (Answer& answer : gAnswers) {
            answer = Answer::kNull;
        }
    }

    TestSupport::Sandbox box;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
    std::unique_ptr<CountingDisk> device;
    ScopedRecognitionEntry fat{RecognitionSlot::kFat, &Recorder<0>};
    ScopedRecognitionEntry ntfs{RecognitionSlot::kNtfs, &Recorder<1>};
    ScopedRecognitionEntry ext2{RecognitionSlot::kExt2, &Recorder<2>};
};

TEST_F(OpenFileSystemDriverTest, TheDriversAreAskedInOrderUntilOneRecognisesTheVolume) {
    struct Case {
        Answer answers[3];
        std::vector<std::string> asked;
        bool driver;
    };
    const Case cases[] = {
        {{Answer::kNull, Answer::kNull, Answer::kNull}, {"fat", "ntfs", "ext2"}, false},
        {{Answer::kDriver, Answer::kDriver, Answer::kDriver}, {"fat"}, true},
        {{Answer::kNull, Answer::kDriver, Answer::kDriver}, {"fat", "ntfs"}, true},
        {{Answer::kCommonError, Answer::kCommonError, Answer::kDriver},
         {"fat", "ntfs", "ext2"},
         true},
    };
    for (const Case& c : cases) {
        gAsked.clear();
        std::copy(std::begin(c.answers), std::end(c.answers), gAnswers);
        FileSystemDriver* driver = OpenFileSystemDriver(device.get(), 16, 100);
        EXPECT_EQ(gAsked, c.asked);
        EXPECT_EQ(driver != nullptr, c.driver);
        if (driver != nullptr) {
            EXPECT_EQ(driver->GetCount(), 0u);
            EXPECT_EQ(driver->first_sector(), 16u);
            EXPECT_EQ(driver->sector_count(), 100u);
            DriverHold hold(*driver);
        }
    }
    gAnswers[0] = Answer::kOtherException;
    EXPECT_THROW((void)OpenFileSystemDriver(device.get(), 0, 100), std::runtime_error);
}

TEST_F(OpenFileSystemDriverTest, TheFirstSectorIsReadOnceUnlessItIsGiven) {
    gAnswers[2] = Answer::kDriver;
    DriverHold read(*OpenFileSystemDriver(device.get(), 8, 100));
    ASSERT_EQ(device->Requests().size(), 1u);
    EXPECT_EQ(device->Requests()[0].first, 8u);
    EXPECT_EQ(device->Requests()[0].count, 1u);
    device->ResetCounts();
    const uint8_t sector[512] = {};
    DriverHold given(*OpenFileSystemDriver(device.get(), 8, 100, sector));
    EXPECT_EQ(device->Reads(), 0u);
}

TEST_F(OpenFileSystemDriverTest, AnUnreadableFirstSectorGivesNoDriverAndAsksNone) {
    gAnswers[0] = Answer::kDriver;
    device->FailRange(Fdisk::SimpleDisk::kRead, 40, 1);
    EXPECT_EQ(OpenFileSystemDriver(device.get(), 40, 100), nullptr);
    EXPECT_TRUE(gAsked.empty());
}

TEST_F(OpenFileSystemDriverTest, TheReasonsOfTheRefusalsAreKeptBySlot) {
    gAnswers[0] = Answer::kCommonError;
    VolumeRefusals refusals;
    EXPECT_EQ(OpenFileSystemDriver(device.get(), 0, 100, nullptr, &refusals), nullptr);
    EXPECT_EQ(refusals.of(RecognitionSlot::kFat).GetTag(), 0x4654455300000200ull);
    EXPECT_TRUE(refusals.of(RecognitionSlot::kNtfs).IsEmpty());
    EXPECT_TRUE(refusals.of(RecognitionSlot::kExt2).IsEmpty());
    EXPECT_TRUE(refusals.firstSector.IsEmpty());

    device->FailRange(Fdisk::SimpleDisk::kRead, 40, 1);
    EXPECT_EQ(OpenFileSystemDriver(device.get(), 40, 100, nullptr, &refusals), nullptr);
    EXPECT_FALSE(refusals.firstSector.IsEmpty());
    EXPECT_TRUE(refusals.of(RecognitionSlot::kFat).IsEmpty());
}

TEST_F(OpenFileSystemDriverTest, ADeviceWithoutAUsableSectorSizeGivesNoDriver) {
    gAnswers[0] = Answer::kDriver;
    for (const uint32_t size : {0u, 3u, 520u, 0x80000001u}) {
        device->SetSectorSize(size);
        EXPECT_EQ(OpenFileSystemDriver(device.get(), 0, 100), nullptr) << size;
        try {
            BareDriver driver(device.get(), 0, 100);
            ADD_FAILURE() << "a driver was made on sectors of " << size << " bytes";
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), file_error::not_supported);
        }
    }
    EXPECT_TRUE(gAsked.empty());
    EXPECT_EQ(device->Reads(), 0u);
    EXPECT_EQ(OpenFileSystemDriver(nullptr, 0, 100), nullptr);
}

TEST(OpenFileSystemDriverDefaults, NoDriverOfTheProgramTakesATestVolume) {
    TestSupport::Sandbox box;
    auto image = FileTesting::MakeImageDevice(box, "disk.img", 1 << 20);
    ASSERT_FALSE(FileTesting::FormatTestVolume(*image, 0, 8, FileTesting::Syntax::kPosix, "v"));
    EXPECT_EQ(OpenFileSystemDriver(image.get(), 0, 2048), nullptr);
    ScopedRecognitionEntry entry(RecognitionSlot::kExt2, &FileTesting::RecognizeTestVolume);
    FileSystemDriver* driver = OpenFileSystemDriver(image.get(), 0, 2048);
    ASSERT_NE(driver, nullptr);
    DriverHold hold(*driver);
    EXPECT_NE(FileTesting::VolumeOf(driver), nullptr);
}

TEST(VolumeDriverCache, CachedDriversAreFoundAgainAndGoWithTheirLastRelease) {
    TestSupport::Sandbox box;
    auto image = FileTesting::MakeImageDevice(box, "disk.img", 1 << 20);
    auto* driver = new BareDriver(image.get(), 0, 2048);
    gsyp_request handle;
    driver->Control(&handle);
    EXPECT_EQ(handle.volume, 0u);
    ASSERT_TRUE(VolumeDriverCache::Insert(4711, *driver));
    EXPECT_FALSE(VolumeDriverCache::Insert(4711, *driver));
    EXPECT_FALSE(VolumeDriverCache::Insert(0, *driver));
    driver->Control(&handle);
    EXPECT_EQ(handle.volume, 4711u);

    FileSystemDriver* found = VolumeDriverCache::Find(4711);
    ASSERT_EQ(found, driver);
    EXPECT_EQ(driver->GetCount(), 1u);
    {
        const FileSystemDriver::BlockRef block = driver->GetBlock(3, 1);
        block.Data()[0] = 0x5C;
        block.SetDirty();
    }
    VolumeDriverCache::FlushAll();
    EXPECT_FALSE(driver->GetBlock(3, 1).IsDirty()) << "written by the flush at exit";
    found->Release();
    EXPECT_EQ(VolumeDriverCache::Find(4711), nullptr) << "deleted with its last release";
    EXPECT_EQ(FileSystemDriver::CacheTotal(), 0u);
}

TEST(DriverDevice, AModifiedVolumeIsReportedAndAnOwnedDeviceDeleted) {
    TestSupport::Sandbox box;
    auto image = FileTesting::MakeImageDevice(box, "disk.img", 1 << 20);
    struct Case {
        uint32_t flags;
        bool write;
        bool reported;
    };
    const Case cases[] = {
        {FileSystemDriver::kReportChange, true, true},
        {FileSystemDriver::kReportChange, false, false},
        {0, true, false},
        {FileSystemDriver::kReportChange | FileSystemDriver::kOwnsDevice, true, true}};
    for (const Case& c : cases) {
        FileTesting::ReportingDisk::Record record;
        const bool owned = (c.flags & FileSystemDriver::kOwnsDevice) != 0;
        auto* disk = new FileTesting::ReportingDisk(*image, record);
        {
            auto* driver = new BareDriver(disk, 100, 500);
            driver->device_flags = c.flags;
            DriverHold hold(*driver);
            if (c.write) {
                const FileSystemDriver::BlockRef block = driver->GetBlock(0, 1);
                block.SetDirty();
            }
        }
        EXPECT_EQ(record.reports.size(), c.reported ? 1u : 0u) << c.flags;
        if (!record.reports.empty()) {
            EXPECT_EQ(record.reports[0], std::make_pair(uint64_t{100}, uint64_t{500}));
        }
        EXPECT_EQ(record.deleted, owned) << c.flags;
        if (!owned) {
            delete disk;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
